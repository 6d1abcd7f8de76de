#include "index/SearchPattern.h"

#include "markup/LineRule.h"
#include "platform/Cp1251.h"

#if KESTA_HAVE_PCRE2
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kesta {

namespace {

bool IsWord(unsigned char c) { return cp1251::IsWordChar(c); }

// The byte whose lower case is a given lower-case byte, other than itself;
// itself when there is none.
constexpr std::array<unsigned char, 256> MakeUpper() {
    std::array<unsigned char, 256> t{};
    for (size_t c = 0; c < 256; ++c) t[c] = static_cast<unsigned char>(c);
    return t;
}

const std::array<unsigned char, 256>& UpperOf() {
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t = MakeUpper();
        for (int c = 0; c < 256; ++c) {
            const unsigned char lower = cp1251::Lower(static_cast<unsigned char>(c));
            if (lower != c) t[lower] = static_cast<unsigned char>(c);
        }
        return t;
    }();
    return table;
}

const std::array<unsigned char, 256>& Identity() {
    static const std::array<unsigned char, 256> table = MakeUpper();
    return table;
}

#if KESTA_HAVE_PCRE2
// Converts into `out`, which then holds just the UTF-8 (its memory is kept).
void ToUtf8(std::string_view in, std::string& out) {
    if (out.size() < in.size() * 3 + 8) out.resize(in.size() * 3 + 8);
    out.resize(cp1251::Utf8Into(in, out.data()));
}

// A thread keeps its conversion buffer for the next text, unless a very
// large module made it large.
void ReleaseIfLarge(std::string& buffer) {
    if (buffer.capacity() > (size_t{16} << 20)) std::string().swap(buffer);
}

// What is wrong with an expression, in the user's words: the common
// mistakes by name, the rest in general terms (the library's own texts are
// English).
std::string PcreMessage(int code) {
    switch (code) {
    case PCRE2_ERROR_END_BACKSLASH: return "выражение кончается обратной косой чертой";
    case PCRE2_ERROR_BACKSLASH_C_CALLER_DISABLED:
        return "\\C (один байт) не поддерживается: ищите символ точкой";
    case PCRE2_ERROR_UNKNOWN_ESCAPE:
    case PCRE2_ERROR_UNSUPPORTED_ESCAPE_SEQUENCE: return "неизвестная последовательность после \\";
    case PCRE2_ERROR_QUANTIFIER_OUT_OF_ORDER: return "числа в {} идут не по порядку";
    case PCRE2_ERROR_QUANTIFIER_TOO_BIG: return "число в {} слишком велико";
    case PCRE2_ERROR_MISSING_SQUARE_BRACKET: return "не закрыта квадратная скобка";
    case PCRE2_ERROR_CLASS_RANGE_ORDER: return "границы диапазона в [] идут не по порядку";
    case PCRE2_ERROR_QUANTIFIER_INVALID: return "повторять нечего: перед *, + или ? ничего нет";
    case PCRE2_ERROR_INVALID_AFTER_PARENS_QUERY: return "непонятное продолжение после (?";
    case PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS: return "не закрыта круглая скобка";
    case PCRE2_ERROR_UNMATCHED_CLOSING_PARENTHESIS: return "лишняя закрывающая круглая скобка";
    case PCRE2_ERROR_BAD_SUBPATTERN_REFERENCE: return "ссылка на несуществующую группу";
    case PCRE2_ERROR_MISSING_COMMENT_CLOSING: return "не закрыт комментарий (?#";
    case PCRE2_ERROR_PARENTHESES_NEST_TOO_DEEP:
    case PCRE2_ERROR_PARENTHESES_STACK_CHECK: return "скобки вложены слишком глубоко";
    case PCRE2_ERROR_PATTERN_TOO_LARGE: return "выражение слишком велико";
    case PCRE2_ERROR_LOOKBEHIND_NOT_FIXED_LENGTH:
        return "проверка назад (?<= или (?<! должна быть постоянной длины";
    case PCRE2_ERROR_UNKNOWN_POSIX_CLASS: return "неизвестный класс [:...:]";
    case PCRE2_ERROR_MISSING_NAME_TERMINATOR: return "не закончено имя группы";
    case PCRE2_ERROR_DUPLICATE_SUBPATTERN_NAME: return "две группы с одним именем";
    default: break;
    }
    return "выражение составлено неверно (код ошибки " + std::to_string(code) + ")";
}

// Characters (code points) in the first `bytes` bytes of UTF-8 text.
size_t CodePoints(std::string_view utf8, size_t bytes) {
    size_t n = 0;
    for (size_t i = 0; i < bytes && i < utf8.size(); ++i)
        n += (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
    return n;
}

} // namespace

struct SearchPattern::Regex {
    pcre2_code* code = nullptr;
    ~Regex() { pcre2_code_free(code); }
};

namespace {

// One thread's matching state: it may not be shared between threads.
struct RegexScratch {
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* stack = nullptr;
    pcre2_match_data* data = nullptr;
    std::string utf8;
    RegexScratch() {
        context = pcre2_match_context_create(nullptr);
        stack = pcre2_jit_stack_create(32 * 1024, 4 * 1024 * 1024, nullptr);
        data = pcre2_match_data_create(1, nullptr);
        if (context) {
            pcre2_set_match_limit(context, SearchPattern::kMatchLimit);
            pcre2_set_depth_limit(context, SearchPattern::kDepthLimit);
            pcre2_set_heap_limit(context, SearchPattern::kHeapLimitKiB);
            if (stack) pcre2_jit_stack_assign(context, nullptr, stack);
        }
    }
    ~RegexScratch() {
        pcre2_match_data_free(data);
        pcre2_jit_stack_free(stack);
        pcre2_match_context_free(context);
    }
    RegexScratch(const RegexScratch&) = delete;
    RegexScratch& operator=(const RegexScratch&) = delete;
};

pcre2_code* Compile(const std::string& utf8, bool caseless, int& errorCode, size_t& errorOffset) {
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    if (!context) throw std::bad_alloc();
    pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
    // Each call is given one line: "^" and "$" are its bounds.
    // "\C" would match one byte of a letter's two in UTF-8: a hit with no
    // byte of the module's own text under it.
    uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_NEVER_BACKSLASH_C;
    if (caseless) flags |= PCRE2_CASELESS;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8.data()), utf8.size(), flags,
                                     &errorCode, &offset, context);
    pcre2_compile_context_free(context);
    errorOffset = offset;
    return code;
}

#endif

} // namespace

SearchPattern::SearchPattern(std::string_view pattern, SearchOptions options) : options_(options) {
    pattern_.assign(pattern);
    if (pattern_.empty()) return;
    if (!options_.regex) {
        if (!options_.matchCase)
            for (char& c : pattern_) c = static_cast<char>(cp1251::Lower(static_cast<unsigned char>(c)));
        wordAtStart_ = IsWord(static_cast<unsigned char>(pattern_.front()));
        wordAtEnd_ = IsWord(static_cast<unsigned char>(pattern_.back()));
        return;
    }
#if !KESTA_HAVE_PCRE2
    error_ = "регулярные выражения в этой сборке программы недоступны";
    errorPosition_ = 0;
#else
    std::string utf8;
    ToUtf8(pattern_, utf8);
    int code = 0;
    size_t offset = 0;
    regex_ = std::make_unique<Regex>();
    regex_->code = Compile(utf8, !options_.matchCase, code, offset);
    if (!regex_->code) {
        errorPosition_ = static_cast<int>(CodePoints(utf8, offset));
        error_ = "ошибка в регулярном выражении в позиции " + std::to_string(errorPosition_ + 1) + ": " +
                 PcreMessage(code);
        regex_.reset();
        return;
    }
    if (options_.wholeWord) {
        // A word character at either edge may not meet one right outside.
        const std::string edge = "(?:(?<!\\w)|(?!\\w))";
        pcre2_code_free(regex_->code);
        regex_->code =
            Compile(edge + "(?:" + utf8 + ")" + "(?:(?<!\\w)|(?!\\w))", !options_.matchCase, code, offset);
        if (!regex_->code) {
            errorPosition_ = 0;
            error_ = "регулярное выражение нельзя искать целыми словами: " + PcreMessage(code);
            regex_.reset();
            return;
        }
    }
    // Without the JIT (a platform that lacks it) the interpreter does the same.
    pcre2_jit_compile(regex_->code, PCRE2_JIT_COMPLETE);
#endif
}

SearchPattern::~SearchPattern() = default;

FindResult SearchPattern::Find(std::string_view text, std::vector<TextMatch>& out,
                               SearchBudget* budget) const {
    if (!Valid() || Empty() || text.empty()) return {};
    if (options_.regex) return FindRegex(text, out, budget);
    FindPlain(text, out);
    return {};
}

bool SearchPattern::FindAll(std::string_view text, std::vector<TextMatch>& out, std::string* error) const {
    if (!Valid()) {
        if (error) *error = error_;
        return false;
    }
    SearchBudget budget;
    const FindResult result = Find(text, out, &budget);
    if (result.stop == SearchStop::None) return true;
    if (error) *error = StopReason(result.stop, &budget);
    return false;
}

std::string SearchPattern::StopReason(SearchStop stop, const SearchBudget* budget) {
    switch (stop) {
    case SearchStop::None: return {};
    case SearchStop::TooComplex: return "регулярное выражение слишком сложно";
    case SearchStop::OutOfTime:
        return "регулярное выражение ищется дольше " +
               std::to_string(budget ? budget->Time().count() / 1000
                                     : SearchBudget::kDefaultTime.count() / 1000) +
               " с";
    }
    return {};
}

bool SearchPattern::WholeAt(std::string_view text, size_t at, size_t length) const {
    if (wordAtStart_ && at > 0 && IsWord(static_cast<unsigned char>(text[at - 1]))) return false;
    if (wordAtEnd_ && at + length < text.size() && IsWord(static_cast<unsigned char>(text[at + length])))
        return false;
    return true;
}

void SearchPattern::FindPlain(std::string_view text, std::vector<TextMatch>& out) const {
    const size_t n = pattern_.size();
    if (n > text.size()) return;
    const auto& fold = options_.matchCase ? Identity() : cp1251::kLower;
    const auto& upper = options_.matchCase ? Identity() : UpperOf();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* w = reinterpret_cast<const unsigned char*>(pattern_.data());
    const size_t last = text.size() - n; // the last possible start
    const size_t b = n - 1;              // the second anchor: the last byte

    auto verify = [&](size_t at) {
        for (size_t k = 0; k < n; ++k)
            if (fold[p[at + k]] != w[k]) return false;
        return true;
    };
    size_t i = 0;
    auto accept = [&](size_t at) {
        if (!verify(at) || (options_.wholeWord && !WholeAt(text, at, n))) return false;
        out.push_back({static_cast<uint32_t>(at), static_cast<uint32_t>(n)});
        return true;
    };

#if defined(__SSE2__)
    // Candidates are where both the first and the last byte of the pattern
    // stand, in either letter case; only they are compared whole.
    const __m128i a1 = _mm_set1_epi8(static_cast<char>(w[0]));
    const __m128i a2 = _mm_set1_epi8(static_cast<char>(upper[w[0]]));
    const __m128i b1 = _mm_set1_epi8(static_cast<char>(w[b]));
    const __m128i b2 = _mm_set1_epi8(static_cast<char>(upper[w[b]]));
    while (i + 16 <= last + 1) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i end = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + b));
        const __m128i hit = _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(first, a1), _mm_cmpeq_epi8(first, a2)),
                                          _mm_or_si128(_mm_cmpeq_epi8(end, b1), _mm_cmpeq_epi8(end, b2)));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        size_t next = i + 16;
        while (mask) {
            const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
            mask &= mask - 1;
            if (accept(at)) {
                // The next search starts behind this hit.
                next = at + n;
                break;
            }
        }
        i = next;
    }
#else
    (void)upper;
#endif
    while (i <= last) {
        if (accept(i))
            i += n;
        else
            ++i;
    }
}

#if !KESTA_HAVE_PCRE2
struct SearchPattern::Regex {};

FindResult SearchPattern::FindRegex(std::string_view, std::vector<TextMatch>&, SearchBudget*) const {
    return {SearchStop::TooComplex, 0};
}
#else
FindResult SearchPattern::FindRegex(std::string_view text, std::vector<TextMatch>& out,
                                    SearchBudget* budget) const {
    thread_local RegexScratch scratch;
    if (!scratch.context || !scratch.data) throw std::bad_alloc();
    std::string& utf8 = scratch.utf8;
    ToUtf8(text, utf8);
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(utf8.data());
    // Byte offsets of the text follow the UTF-8 offsets forward: count the
    // characters between the last place mapped and the next.
    size_t mappedUtf8 = 0, mappedByte = 0;
    auto toByte = [&](size_t at) {
        for (; mappedUtf8 < at; ++mappedUtf8)
            mappedByte += (static_cast<unsigned char>(utf8[mappedUtf8]) & 0xC0) != 0x80;
        return mappedByte;
    };
    using Clock = std::chrono::steady_clock;
    // The clock is read every few calls (each is held by the match limit):
    // read at every call, it costs more than the calls on short lines.
    constexpr unsigned kCallsPerReading = 64;
    unsigned calls = 0;
    Clock::time_point since = budget ? Clock::now() : Clock::time_point{};
    auto spend = [&] {
        const Clock::time_point now = Clock::now();
        budget->Spend(now - since);
        since = now;
    };
    FindResult result;
    // Line by line: the breaks are the same bytes in UTF-8.
    for (size_t line = 0; line < utf8.size();) {
        const size_t end = LineEnd(utf8, line);
        for (size_t start = 0; line + start < end;) {
            if (budget && ++calls % kCallsPerReading == 0) spend();
            if (budget && budget->Exhausted()) {
                result = {SearchStop::OutOfTime, static_cast<uint32_t>(toByte(line))};
                break;
            }
            const int rc = pcre2_match(regex_->code, subject + line, end - line, start,
                                       PCRE2_NOTEMPTY | PCRE2_NO_UTF_CHECK, scratch.data, scratch.context);
            if (rc == PCRE2_ERROR_NOMATCH) break;
            if (rc < 0) {
                result = {SearchStop::TooComplex, static_cast<uint32_t>(toByte(line))};
                break;
            }
            const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(scratch.data);
            const size_t begin = ovector[0], stop = ovector[1];
            if (stop <= begin) break; // cannot happen with NOTEMPTY; never loop
            const size_t from = toByte(line + begin);
            const size_t to = toByte(line + stop);
            out.push_back({static_cast<uint32_t>(from), static_cast<uint32_t>(to - from)});
            start = stop;
        }
        if (result.stop != SearchStop::None) break;
        line = end + LineBreakAt(utf8, end);
        if (end >= utf8.size()) break;
    }
    if (budget) spend();
    ReleaseIfLarge(utf8);
    return result;
}
#endif

} // namespace kesta
