/*
 * Splits text into lines and converts between offsets and line positions. NextBreak finds a CR or
 * LF and LineBreakAt tells how many bytes to skip, so a CR LF pair counts once. The table of line
 * starts is built in one pass; the conversions then work from it and need the table of the same
 * text.
 */
#include "markup/LineRule.h"

#include "markup/ByteSearch.h"

#include <algorithm>
#include <array>

namespace kesta {

namespace {

constexpr std::array<bool, 256> kBreaks = [] {
    std::array<bool, 256> t{};
    t['\r'] = t['\n'] = true;
    return t;
}();

size_t NextBreak(std::string_view text, size_t from) {
    return FindAny(text.data(), from, text.size(), "\r\n", kBreaks);
}

} // namespace

size_t LineEnd(std::string_view text, size_t from) { return NextBreak(text, std::min(from, text.size())); }

size_t NextLineStart(std::string_view text, size_t from) {
    const size_t end = LineEnd(text, from);
    return end + LineBreakAt(text, end);
}

std::vector<uint32_t> LineStarts(std::string_view text) {
    std::vector<uint32_t> starts;
    // A guess of one line per 32 bytes; a text with shorter lines just makes the vector grow.
    starts.reserve(text.size() / 32 + 1);
    LineStartsInto(text, starts);
    return starts;
}

void LineStartsInto(std::string_view text, std::vector<uint32_t>& starts) {
    starts.clear();
    starts.push_back(0);
    // A start is stored after each break even at the text's end, so "a\r\nb\r\n" gives 0, 3, 6 and
    // the last line is empty.
    for (size_t i = NextBreak(text, 0); i < text.size(); i = NextBreak(text, i)) {
        i += LineBreakAt(text, i);
        starts.push_back(static_cast<uint32_t>(i));
    }
}

size_t LineCount(std::string_view text) {
    size_t count = 1;
    for (size_t i = NextBreak(text, 0); i < text.size(); i = NextBreak(text, i)) {
        i += LineBreakAt(text, i);
        ++count;
    }
    return count;
}

std::string_view LineText(std::string_view text, const std::vector<uint32_t>& starts, size_t line) {
    if (line == 0 || line > starts.size()) return {};
    const size_t begin = std::min<size_t>(starts[line - 1], text.size());
    return text.substr(begin, LineEnd(text, begin) - begin);
}

LineColumn LineColumnOf(const std::vector<uint32_t>& starts, size_t offset) {
    if (starts.empty()) return {};
    const auto it = std::upper_bound(starts.begin(), starts.end(), offset);
    const size_t index = static_cast<size_t>(std::max<ptrdiff_t>(1, it - starts.begin())) - 1;
    return {static_cast<uint32_t>(index + 1), static_cast<uint32_t>(offset - starts[index])};
}

size_t OffsetOf(std::string_view text, const std::vector<uint32_t>& starts, LineColumn place) {
    if (starts.empty()) return 0;
    const size_t line = std::clamp<size_t>(place.line, 1, starts.size());
    const size_t begin = std::min<size_t>(starts[line - 1], text.size());
    const size_t end = LineEnd(text, begin);
    return std::min(begin + place.column, end);
}

} // namespace kesta
