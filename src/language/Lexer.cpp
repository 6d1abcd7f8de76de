#include "language/Lexer.h"

#include "markup/LineRule.h"
#include "platform/Cp1251.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>

namespace kesta::language {

namespace {

constexpr unsigned char kLowerYo = 0xB8; // ё
constexpr unsigned char kLowerYe = 0xE5; // е

unsigned char FoldedByte(unsigned char c) {
    c = cp1251::Lower(c);
    return c == kLowerYo ? kLowerYe : c;
}

// Lower case with ё as е, the form keywords are compared in.
std::string Folded(std::string_view word) {
    std::string out(word.size(), '\0');
    for (size_t i = 0; i < word.size(); ++i)
        out[i] = static_cast<char>(FoldedByte(static_cast<unsigned char>(word[i])));
    return out;
}

struct KeywordEntry {
    std::string folded;
    Keyword keyword;
};

const std::vector<KeywordEntry>& KeywordTable() {
    static const std::vector<KeywordEntry> table = [] {
        // Source text is UTF-8; the table holds the code page's bytes.
        const std::pair<const char*, Keyword> spellings[] = {
            {"Процедура", Keyword::Procedure},
            {"Procedure", Keyword::Procedure},
            {"Функция", Keyword::Function},
            {"Function", Keyword::Function},
            {"Перем", Keyword::Var},
            {"Var", Keyword::Var},
            {"Знач", Keyword::Val},
            {"Val", Keyword::Val},
            {"Экспорт", Keyword::Export},
            {"Export", Keyword::Export},
            {"Далее", Keyword::Forward},
            {"Forward", Keyword::Forward},
            {"Если", Keyword::If},
            {"If", Keyword::If},
            {"Тогда", Keyword::Then},
            {"Then", Keyword::Then},
            {"ИначеЕсли", Keyword::ElsIf},
            {"ElsIf", Keyword::ElsIf},
            {"Иначе", Keyword::Else},
            {"Else", Keyword::Else},
            {"КонецЕсли", Keyword::EndIf},
            {"EndIf", Keyword::EndIf},
            {"Пока", Keyword::While},
            {"While", Keyword::While},
            {"Для", Keyword::For},
            {"For", Keyword::For},
            {"По", Keyword::To},
            {"To", Keyword::To},
            {"Цикл", Keyword::Do},
            {"Do", Keyword::Do},
            {"КонецЦикла", Keyword::EndDo},
            {"EndDo", Keyword::EndDo},
            {"Попытка", Keyword::Try},
            {"Try", Keyword::Try},
            {"Исключение", Keyword::Except},
            {"Except", Keyword::Except},
            {"КонецПопытки", Keyword::EndTry},
            {"EndTry", Keyword::EndTry},
            {"Возврат", Keyword::Return},
            {"Return", Keyword::Return},
            {"Прервать", Keyword::Break},
            {"Break", Keyword::Break},
            {"Продолжить", Keyword::Continue},
            {"Continue", Keyword::Continue},
            {"Перейти", Keyword::Goto},
            {"Goto", Keyword::Goto},
            {"И", Keyword::And},
            {"And", Keyword::And},
            {"ИЛИ", Keyword::Or},
            {"Or", Keyword::Or},
            {"НЕ", Keyword::Not},
            {"Not", Keyword::Not},
            {"КонецПроцедуры", Keyword::EndProcedure},
            {"EndProcedure", Keyword::EndProcedure},
            {"КонецФункции", Keyword::EndFunction},
            {"EndFunction", Keyword::EndFunction},
            {"Контекст", Keyword::Context},
            {"Context", Keyword::Context},
        };
        std::vector<KeywordEntry> entries;
        for (const auto& [utf8, keyword] : spellings)
            entries.push_back({Folded(cp1251::FromUtf8(utf8)), keyword});
        return entries;
    }();
    return table;
}

constexpr size_t kLongestKeyword = 14; // КонецПроцедуры

// The keywords by their length and folded first byte: a word is compared
// only with the few of its own length and first letter, and most words with
// none.
struct KeywordBuckets {
    std::vector<KeywordEntry> entries; // sorted by length, then by first byte
    std::array<std::array<std::pair<uint8_t, uint8_t>, 256>, kLongestKeyword + 1> range{}; // [begin, end)
};

const KeywordBuckets& Buckets() {
    static const KeywordBuckets buckets = [] {
        KeywordBuckets b;
        b.entries = KeywordTable();
        auto key = [](const KeywordEntry& e) {
            return std::pair(e.folded.size(), static_cast<unsigned char>(e.folded[0]));
        };
        std::stable_sort(b.entries.begin(), b.entries.end(),
                         [&](const KeywordEntry& x, const KeywordEntry& y) { return key(x) < key(y); });
        for (size_t i = 0; i < b.entries.size(); ++i) {
            const auto [size, first] = key(b.entries[i]);
            auto& r = b.range[size][first];
            if (r.first == r.second) r.first = static_cast<uint8_t>(i);
            r.second = static_cast<uint8_t>(i + 1);
        }
        return b;
    }();
    return buckets;
}

// cp1251::IsWordChar as a table, for the lexer's inner loops.
const std::array<bool, 256>& WordChars() {
    static const std::array<bool, 256> table = [] {
        std::array<bool, 256> t{};
        for (int c = 0; c < 256; ++c)
            t[static_cast<size_t>(c)] = cp1251::IsWordChar(static_cast<unsigned char>(c));
        return t;
    }();
    return table;
}

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

unsigned char At(std::string_view text, size_t i) { return static_cast<unsigned char>(text[i]); }

size_t WordEnd(std::string_view text, size_t i, const std::array<bool, 256>& word) {
    while (i < text.size() && word[At(text, i)]) ++i;
    return i;
}

// The end of a string literal that opens at `at` (its quote), and whether it
// was closed. A line whose first non-blank byte is '|' continues it.
std::pair<size_t, bool> StringEnd(std::string_view text, size_t at) {
    size_t i = at + 1;
    while (true) {
        while (i < text.size() && text[i] != '"' && LineBreakAt(text, i) == 0) ++i;
        if (i == text.size()) return {i, false};
        if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
                i += 2;
                continue;
            }
            return {i + 1, true};
        }
        const size_t lineEnd = i;
        size_t next = i + LineBreakAt(text, i);
        while (next < text.size() && IsBlank(At(text, next))) ++next;
        if (next < text.size() && text[next] == '|') {
            i = next + 1;
            continue;
        }
        return {lineEnd, false};
    }
}

Punct ScanPunct(std::string_view text, size_t i, size_t& length) {
    length = 1;
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    switch (text[i]) {
    case '=': return Punct::Equal;
    case '<':
        if (next == '>' || next == '=') {
            length = 2;
            return next == '>' ? Punct::NotEqual : Punct::LessEqual;
        }
        return Punct::Less;
    case '>':
        if (next == '=') {
            length = 2;
            return Punct::GreaterEqual;
        }
        return Punct::Greater;
    case '+': return Punct::Plus;
    case '-': return Punct::Minus;
    case '*': return Punct::Star;
    case '/': return Punct::Slash;
    case '%': return Punct::Percent;
    case '(': return Punct::OpenParen;
    case ')': return Punct::CloseParen;
    case '[': return Punct::OpenBracket;
    case ']': return Punct::CloseBracket;
    case ',': return Punct::Comma;
    case ';': return Punct::Semicolon;
    case '.': return Punct::Dot;
    case '?': return Punct::Question;
    case ':': return Punct::Colon;
    default: return Punct::None;
    }
}

} // namespace

Keyword KeywordOf(std::string_view word) {
    if (word.empty() || word.size() > kLongestKeyword) return Keyword::None;
    const KeywordBuckets& buckets = Buckets();
    const auto [begin, end] = buckets.range[word.size()][FoldedByte(static_cast<unsigned char>(word[0]))];
    if (begin == end) return Keyword::None;
    char buffer[kLongestKeyword];
    for (size_t i = 0; i < word.size(); ++i)
        buffer[i] = static_cast<char>(FoldedByte(static_cast<unsigned char>(word[i])));
    const std::string_view folded(buffer, word.size());
    for (size_t i = begin; i < end; ++i)
        if (buckets.entries[i].folded == folded) return buckets.entries[i].keyword;
    return Keyword::None;
}

namespace {

// Calls push(token) for each token of `text`, in order.
template <class Push> void Scan(std::string_view text, Push&& push) {
    const std::array<bool, 256>& word = WordChars();
    size_t i = 0;
    while (i < text.size()) {
        Token t;
        t.offset = static_cast<uint32_t>(i);
        const unsigned char c = At(text, i);
        size_t end = i + 1;
        if (const size_t br = LineBreakAt(text, i); br != 0) {
            t.kind = TokenKind::LineBreak;
            end = i + br;
        } else if (IsBlank(c)) {
            t.kind = TokenKind::Blank;
            while (end < text.size() && IsBlank(At(text, end))) ++end;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            t.kind = TokenKind::Comment;
            end = LineEnd(text, i);
        } else if (word[c] && !IsDigit(c)) {
            end = WordEnd(text, i, word);
            t.keyword = KeywordOf(text.substr(i, end - i));
            t.kind = t.keyword == Keyword::None ? TokenKind::Identifier : TokenKind::Keyword;
        } else if (IsDigit(c)) {
            t.kind = TokenKind::Number;
            while (end < text.size() && IsDigit(At(text, end))) ++end;
            if (end + 1 < text.size() && text[end] == '.' && IsDigit(At(text, end + 1))) {
                end += 2;
                while (end < text.size() && IsDigit(At(text, end))) ++end;
            }
        } else if (c == '"') {
            const auto [stringEnd, closed] = StringEnd(text, i);
            end = stringEnd;
            t.kind = closed ? TokenKind::String : TokenKind::UnterminatedString;
        } else if (c == '\'') {
            const size_t lineEnd = LineEnd(text, i);
            const size_t quote = text.substr(0, lineEnd).find('\'', i + 1);
            t.kind = quote == std::string_view::npos ? TokenKind::UnterminatedDate : TokenKind::Date;
            end = quote == std::string_view::npos ? lineEnd : quote + 1;
        } else if (c == '~' && i + 1 < text.size() && word[At(text, i + 1)]) {
            t.kind = TokenKind::Label;
            end = WordEnd(text, i + 1, word);
        } else if (c == '#') {
            t.kind = TokenKind::Directive;
            end = LineEnd(text, i);
        } else {
            size_t length = 1;
            t.punct = ScanPunct(text, i, length);
            t.kind = t.punct == Punct::None ? TokenKind::BadByte : TokenKind::Punct;
            end = i + length;
        }
        push(t);
        i = end;
    }
}

} // namespace

std::vector<Token> Lex(std::string_view text) {
    const TokenList list = TokenList::Of(text);
    return {list.begin(), list.end()};
}

static_assert(static_cast<int>(TokenKind::BadByte) < 16 && static_cast<int>(Keyword::Context) < 64 - 16 &&
                  static_cast<int>(Punct::Colon) < 256 - 64,
              "a token's code holds its kind, keyword or punctuation");

TokenList TokenList::Of(std::string_view text) {
    // Every token takes a byte at least: the text's size bounds their count.
    // The buffers are filled unset and copied to their size at the end.
    const std::unique_ptr<uint8_t[]> codes = std::make_unique_for_overwrite<uint8_t[]>(text.size());
    const std::unique_ptr<uint16_t[]> low = std::make_unique_for_overwrite<uint16_t[]>(text.size());
    TokenList list;
    size_t n = 0;
    uint32_t high = 0;
    Scan(text, [&](const Token& t) {
        if (t.offset >> 16 != high) {
            high = t.offset >> 16;
            list.high_.emplace_back(static_cast<uint32_t>(n), high);
        }
        codes[n] = t.kind == TokenKind::Keyword
                       ? static_cast<uint8_t>(kKeywordCodes + static_cast<uint8_t>(t.keyword))
                   : t.kind == TokenKind::Punct
                       ? static_cast<uint8_t>(kPunctCodes + static_cast<uint8_t>(t.punct))
                       : static_cast<uint8_t>(t.kind);
        low[n] = static_cast<uint16_t>(t.offset);
        ++n;
    });
    list.codes_.assign(codes.get(), codes.get() + n);
    list.low_.assign(low.get(), low.get() + n);
    list.high_.shrink_to_fit();
    return list;
}

uint32_t TokenList::Offset(size_t i) const {
    uint32_t high = 0;
    if (!high_.empty()) {
        const auto after =
            std::upper_bound(high_.begin(), high_.end(), i,
                             [](size_t token, const auto& entry) { return token < entry.first; });
        if (after != high_.begin()) high = std::prev(after)->second;
    }
    return high << 16 | low_[i];
}

size_t TokenList::MemoryBytes() const {
    return codes_.capacity() + low_.capacity() * sizeof(uint16_t) +
           high_.capacity() * sizeof(std::pair<uint32_t, uint32_t>);
}

} // namespace kesta::language
