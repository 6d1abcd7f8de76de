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
// "^" and "$" match at every line break; "." does not match CR or LF. A match
// is never empty. With whole words, the expression is wrapped in the same
// edge test as a fragment.
//
// A pattern is compiled once and then used from any number of threads.
#pragma once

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
    // previous hit. False (with a message in `error`) when the expression
    // engine gave up on this text (a match or memory limit), the hits found
    // before that kept.
    bool FindAll(std::string_view text, std::vector<TextMatch>& out, std::string* error = nullptr) const;

    // PCRE2's limits per text: backtracking steps and memory.
    static constexpr uint32_t kMatchLimit = 20'000'000;
    static constexpr uint32_t kHeapLimitKiB = 64 * 1024;

private:
    void FindPlain(std::string_view text, std::vector<TextMatch>& out) const;
    bool FindRegex(std::string_view text, std::vector<TextMatch>& out, std::string* error) const;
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
