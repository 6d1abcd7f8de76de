// The subcommands of kesta-cli. Each takes its own arguments (without the
// program and subcommand names), writes to stdout and stderr, and returns the
// process exit code.
#pragma once

#include "config/Damage.h"
#include "output/JsonString.h"

#include <string>
#include <string_view>
#include <vector>

namespace kesta::cli {

using Args = std::vector<std::string>;

int RunSchema(const Args& args);
int RunTree(const Args& args);
int RunModule(const Args& args);
int RunExport(const Args& args);
int RunSearch(const Args& args);
int RunProcs(const Args& args);
int RunUsages(const Args& args);
int RunRefs(const Args& args);
int RunSymbols(const Args& args);
int RunSyntax(const Args& args);
int RunMetrics(const Args& args);
int RunDiff(const Args& args);
int RunCheck(const Args& args);

// Exit codes, one table for every command: kOk - done, found, equal;
// kNotFound - nothing found, different; kError (kUsage) - wrong arguments or
// an error; kPartial - the output is what could be read of a damaged file,
// the list of what could not is on stderr. kPartial wins over the others but
// kError: a search that finds nothing in a damaged file is not "not found".
enum : int { kOk = 0, kNotFound = 1, kDifferent = 1, kError = 2, kUsage = 2, kPartial = 3 };

// Writes "kesta-cli: " + message to stderr; returns `code`.
int Fail(int code, const std::string& message);

// Writes each damage, sorted by place, and a closing count to stderr (nothing
// for an empty list); returns kPartial, or `code` for an empty list or when
// `code` is kError. With two files, `file` names the one damaged.
int TellDamage(std::vector<Damage> damage, int code = kOk, const std::string& file = {});

// Splits options (the words in `flags`) from positional arguments; false with
// a message in `error` on an option not in `flags`.
bool SplitArgs(const Args& args, const std::vector<std::string>& flags, std::vector<std::string>& positional,
               std::vector<std::string>& given, std::string& error);

// Reads a whole file; false with a message in `error` when it cannot.
bool ReadFile(const std::string& path, std::string& bytes, std::string& error);

} // namespace kesta::cli
