// What "Поиск во всех текстах" looks for in one text: a fragment or a regular
// expression, with the options whole words and letter case.
//
// Texts and the pattern are code page 1251. Letter case is folded with the
// code page's own table (Cyrillic and Ё included), and word characters are
// those of cp1251::IsWordChar. A whole-word hit is rejected only where a word
// character at its edge meets a word character right outside it (as the
// overview's search does): "Сумма" is not found in "СуммаДок" nor "_Сумма".
//
// Regular expressions are PCRE2's (Perl syntax). PCRE2 reads bytes with the
// C library's character tables, which know nothing of code page 1251 unless
// a CP1251 locale is installed (on Linux it rarely is), and a hand-made table
// would depend on a layout that PCRE2 keeps internal. So each text is
// converted to UTF-8 (one code point per byte) and matched in PCRE2's
// Unicode mode: case folding is Unicode's (Я/я, Ё/ё), and \w, \b and \d see
// Cyrillic letters as word characters. Offsets are converted back to bytes.
// An expression matches within one line (markup/LineRule.h), as an editor's
// search does: "^" and "$" are the line's bounds and nothing, \s included,
// takes a line break. A match is never empty. With whole words, the
// expression is wrapped in the same edge test as a fragment.
//
// A regular expression may take time without bound on a hostile line. Each
// call of the engine is held by PCRE2's match, depth and heap limits, and a
// whole search - every text, every thread - by a SearchBudget of time spent
// matching, checked between calls; either stops the search, saying where.
//
// A pattern is compiled once and then used from any number of threads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kesta {

struct SearchOptions {
    bool wholeWord = false;
    bool matchCase = false;
    bool regex = false;
};

struct TextMatch {
    uint32_t offset = 0; // bytes of the text
    uint32_t length = 0; // never 0
};

// The time one search may spend in the regular-expression engine, over all
// its texts and threads. Safe to share between threads.
class SearchBudget {
public:
    static constexpr std::chrono::milliseconds kDefaultTime{30'000};
    explicit SearchBudget(std::chrono::milliseconds time = kDefaultTime)
        : time_(time), left_(std::chrono::duration_cast<std::chrono::nanoseconds>(time).count()) {}
    SearchBudget(const SearchBudget&) = delete;
    SearchBudget& operator=(const SearchBudget&) = delete;

    // Takes `spent` from what is left; false once nothing is left.
    bool Spend(std::chrono::nanoseconds spent) {
        return left_.fetch_sub(spent.count(), std::memory_order_relaxed) - spent.count() > 0;
    }
    bool Exhausted() const { return left_.load(std::memory_order_relaxed) <= 0; }
    std::chrono::milliseconds Time() const { return time_; }

private:
    std::chrono::milliseconds time_;
    std::atomic<int64_t> left_;
};

// Why a search of a text ended before the text did.
enum class SearchStop {
    None,
    TooComplex, // the engine gave up on a line (its match, depth or heap limit)
    OutOfTime,  // the search's budget is spent
};

struct FindResult {
    SearchStop stop = SearchStop::None;
    uint32_t offset = 0; // when stopped: where the line being matched starts
};

class SearchPattern {
public:
    SearchPattern(std::string_view pattern, SearchOptions options);
    ~SearchPattern();
    SearchPattern(const SearchPattern&) = delete;
    SearchPattern& operator=(const SearchPattern&) = delete;

    // False when the regular expression does not compile; Error() tells why.
    bool Valid() const { return error_.empty(); }
    // An empty pattern is valid and finds nothing.
    bool Empty() const { return pattern_.empty(); }
    // UTF-8, Russian, with PCRE2's own explanation.
    const std::string& Error() const { return error_; }
    // 0-based character of the pattern where the error was seen; -1 with none.
    int ErrorPosition() const { return errorPosition_; }
    const SearchOptions& Options() const { return options_; }

    // Appends every hit in `text`, in order, each search starting behind the
    // previous hit. A regular expression spends `budget` (none: no bound of
    // time); when it stops, the hits found before are kept and the result
    // says why and where.
    FindResult Find(std::string_view text, std::vector<TextMatch>& out, SearchBudget* budget = nullptr) const;
    // The same with a budget of its own; false (with the reason, UTF-8, in
    // `error`) when the pattern is invalid or the search stopped.
    bool FindAll(std::string_view text, std::vector<TextMatch>& out, std::string* error = nullptr) const;

    // Why a search stopped, in Russian (UTF-8, a small letter first).
    static std::string StopReason(SearchStop stop, const SearchBudget* budget = nullptr);

    // PCRE2's limits per call (one line, or a part of a long one):
    // backtracking steps, nesting and memory.
    static constexpr uint32_t kMatchLimit = 20'000'000;
    static constexpr uint32_t kDepthLimit = 1'000'000;
    static constexpr uint32_t kHeapLimitKiB = 64 * 1024;

private:
    void FindPlain(std::string_view text, std::vector<TextMatch>& out) const;
    FindResult FindRegex(std::string_view text, std::vector<TextMatch>& out, SearchBudget* budget) const;
    bool WholeAt(std::string_view text, size_t at, size_t length) const;

    std::string pattern_; // as given; lower-cased when letter case is ignored
    SearchOptions options_;
    std::string error_;
    int errorPosition_ = -1;
    bool wordAtStart_ = false, wordAtEnd_ = false;
    struct Regex;
    std::unique_ptr<Regex> regex_;
};

} // namespace kesta
