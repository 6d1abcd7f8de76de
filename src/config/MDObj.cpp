#include "config/MDObj.h"

#include <algorithm>
#include <cstring>

namespace kesta {

void MDObj::SetKey(std::string_view value) {
    const size_t n = std::min(value.size(), kKeySize);
    std::memcpy(key, value.data(), n);
    key[n] = '\0';
}

void MDObj::SetName(std::string_view value) {
    const size_t n = std::min(value.size(), kNameSize);
    std::memcpy(name, value.data(), n);
    name[n] = '\0';
}

} // namespace kesta
