// Checks of a configuration's code: faults that 7.7 refuses to compile or
// that make code do other than it says, found on the syntax tree and the
// resolved names of the index's model (index/CodeModel.h).
//
// Every check has a stable code ("K001" ...) and a row in one table
// (CheckRules): whether it is on by default, its severity, a short title and
// the name of its page in docs/checks/. One pass over each module feeds
// every check; modules are checked in parallel, and the exported procedures
// of the global module are checked last, against the calls of every module.
//
// A finding is silenced by a comment in the module: "// kesta: не проверять
// K010" (codes separated by blanks or commas; none at all: every code) on
// the finding's line, or on the procedure's header line or the line above
// it, for the whole procedure.
//
// Offsets are bytes of the module text; lines are 1-based and columns
// 1-based bytes of the line, counted by the line rule (markup/LineRule.h).
// Messages are Russian, UTF-8, and name the thing found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace kesta {

class ConfigIndex;

enum class CheckSeverity : uint8_t { Error, Warning };

struct CheckRule {
    const char* code; // "K001"
    bool onByDefault;
    CheckSeverity severity;
    const char* title; // Russian, UTF-8
    const char* page;  // docs/checks/<page>.md
};

// Every rule, by code.
std::span<const CheckRule> CheckRules();
// The rule of `code`; null for none.
const CheckRule* FindCheckRule(std::string_view code);
const char* SeverityName(CheckSeverity severity); // "error", "warning"

struct Finding {
    std::string code;
    CheckSeverity severity = CheckSeverity::Warning;
    size_t module = 0; // into ConfigIndex::Modules()
    uint32_t offset = 0;
    uint32_t line = 1, column = 1;
    std::string message;
};

// Which checks run: a flag per row of CheckRules.
class CheckSelection {
public:
    CheckSelection(); // the default: the rules on by default
    bool On(std::string_view code) const;
    void Set(std::string_view code, bool on);
    // Applies a list of codes ("K001,K005"): each on (or off). False, with
    // the unknown code in `error`, when one names no rule.
    bool Apply(std::string_view codes, bool on, std::string& error);
    // Applies a settings file (UTF-8): one "KОД = on|off" (or вкл/выкл) a line;
    // blank lines and lines from '#' are skipped. False with the first bad
    // line's message (Russian) in `error`; the good lines are applied.
    bool ApplySettings(std::string_view text, std::string& error);
    // Every rule on (or off).
    void SetAll(bool on);

private:
    std::vector<char> on_;
};

// The name of the settings file looked for beside the checked file.
inline constexpr const char* kCheckSettingsFile = ".kesta-checks";

// Runs the selected checks over `modules` of the modelled index (every
// module when empty) on `threads` threads (0: a number from the machine).
// Findings come sorted by module (in the index's order), offset and code.
// A stop request ends the run early with what was found. Throws bad_alloc
// (from whichever thread met it) when memory runs out. Throws bad_alloc
// (from whichever thread met it) when memory runs out.
std::vector<Finding> RunChecks(const ConfigIndex& index, const CheckSelection& selection,
                               const std::vector<size_t>& modules = {}, unsigned threads = 0,
                               std::stop_token stop = {});

} // namespace kesta
