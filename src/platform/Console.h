// The command line's side of the operating system: its arguments as UTF-8 and
// standard streams that carry bytes as they are.
#pragma once

#include <string>
#include <vector>

namespace kesta::platform {

// The program's arguments after its own name, in UTF-8. On Windows they are
// read from the wide command line, so that names outside the ANSI code page
// arrive intact; elsewhere they are `argv` as given.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Makes the standard streams binary (no line-end translation) and, on
// Windows, sets the console to UTF-8 with terminal colours on.
void PrepareStandardStreams();

// True when standard output is a terminal.
bool StdoutIsTerminal();

} // namespace kesta::platform
