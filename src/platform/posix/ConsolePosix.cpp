// Console.h on POSIX systems: arguments and streams carry bytes as they are.
#include "platform/Console.h"

#include <unistd.h>

namespace kesta::platform {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

void PrepareStandardStreams() {}

bool StdoutIsTerminal() { return ::isatty(STDOUT_FILENO) != 0; }

} // namespace kesta::platform
