#include "config/DialogStream.h"
namespace kesta {
Dialog ReadDialog(std::string_view) { return {}; }
}
