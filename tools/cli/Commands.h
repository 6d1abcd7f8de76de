// The subcommands of kesta-cli. Each takes its own arguments (without the
// program and subcommand names), writes to stdout and stderr, and returns the
// process exit code.
#pragma once

#include <string>
#include <vector>

namespace kesta::cli {

using Args = std::vector<std::string>;

int RunSchema(const Args& args);
int RunTree(const Args& args);
int RunModule(const Args& args);
int RunExport(const Args& args);
int RunMetrics(const Args& args);
int RunDiff(const Args& args);

// Exit codes.
enum : int { kOk = 0, kFailure = 1, kUsage = 2 };

// Writes "kesta-cli: " + message to stderr; returns `code`.
int Fail(int code, const std::string& message);

// Reads a whole file; false with a message in `error` when it cannot.
bool ReadFile(const std::string& path, std::string& bytes, std::string& error);

} // namespace kesta::cli
