#include "index/ModuleSchema.h"

#include <algorithm>

namespace kesta {

ModuleSchema::ModuleSchema(const IndexedModule& module, int gapWidth)
    : schema_(MarkUpModule(module.text, gapWidth)),
      gapWidth_(std::clamp(gapWidth, CodCursor::kMinGap, CodCursor::kMaxGap)) {
    const std::string& text = schema_.text;
    lineStarts_.reserve(schema_.lineMap.size());
    for (size_t i = 0; i < text.size();) {
        lineStarts_.push_back(static_cast<int>(i));
        // Code never holds a CR (one ends every source line), though it may
        // hold a lone LF.
        const size_t cr = text.find('\r', i);
        if (cr == std::string::npos) break;
        i = cr + 2;
    }
    // Where each schema line's code stands in the module, as the markup
    // found it.
    pieceStarts_ = std::move(schema_.pieceOffsets);
    pieceStarts_.resize(lineStarts_.size());
}

std::pair<int, int> ModuleSchema::LinesOf(uint32_t line) const {
    // lineMap[k] is the source line of schema line k - 1; it never falls.
    const auto& map = schema_.lineMap;
    if (map.size() < 2) return {0, 0};
    const int value = static_cast<int>(line);
    const auto first = std::lower_bound(map.begin() + 1, map.end(), value);
    const auto last = std::upper_bound(first, map.end(), value);
    const int a = static_cast<int>(first - map.begin()) - 1;
    const int b = static_cast<int>(last - map.begin()) - 1;
    const int lines = static_cast<int>(lineStarts_.size());
    return {std::min(a, lines), std::min(b, lines)};
}

std::string_view ModuleSchema::LineText(int line) const {
    const size_t begin = static_cast<size_t>(lineStarts_[static_cast<size_t>(line)]);
    size_t end = static_cast<size_t>(line) + 1 < lineStarts_.size()
                     ? static_cast<size_t>(lineStarts_[static_cast<size_t>(line) + 1])
                     : schema_.text.size();
    if (end - begin >= 2 && schema_.text.compare(end - 2, 2, "\r\n") == 0) end -= 2;
    return std::string_view(schema_.text).substr(begin, end - begin);
}

size_t ModuleSchema::CodeStart(std::string_view schemaLine) const {
    // Labels hold no blank: the gap begins at the first one.
    const size_t gap = schemaLine.find(' ');
    if (gap == std::string_view::npos) return schemaLine.size();
    return std::min(schemaLine.size(), gap + static_cast<size_t>(gapWidth_));
}

ModuleSchema::Place ModuleSchema::PlaceOf(const IndexedModule& module, uint32_t offset) const {
    Place place;
    const uint32_t line = module.LineOf(offset);
    auto [first, last] = LinesOf(line);
    if (first >= last) {
        // No piece starts on the line: it lies inside the last piece that
        // starts before it (a lone LF the markup took for no break).
        const auto after = std::upper_bound(pieceStarts_.begin(), pieceStarts_.end(), offset);
        if (after == pieceStarts_.begin()) return place;
        last = static_cast<int>(after - pieceStarts_.begin());
        first = last - 1;
    }
    // The last piece of the line that starts at or before the offset; an
    // offset in the leading blanks belongs to the first piece.
    const auto begin = pieceStarts_.begin() + first, end = pieceStarts_.begin() + last;
    const auto after = std::upper_bound(begin, end, offset);
    const int s = after == begin ? first : static_cast<int>(after - pieceStarts_.begin()) - 1;
    const std::string_view schemaLine = LineText(s);
    const size_t code = CodeStart(schemaLine);
    const uint32_t start = pieceStarts_[static_cast<size_t>(s)];
    const size_t column = offset > start ? offset - start : 0;
    place.line = s;
    place.position =
        lineStarts_[static_cast<size_t>(s)] + static_cast<int>(std::min(code + column, schemaLine.size()));
    place.labels = schemaLine.substr(0, schemaLine.find(' '));
    return place;
}

std::optional<uint32_t> ModuleSchema::OffsetOf(const IndexedModule& module, int position) const {
    if (position < 0 || lineStarts_.empty() || static_cast<size_t>(position) > schema_.text.size())
        return std::nullopt;
    const size_t s = static_cast<size_t>(std::upper_bound(lineStarts_.begin(), lineStarts_.end(), position) -
                                         lineStarts_.begin() - 1);
    if (s + 1 >= schema_.lineMap.size()) return std::nullopt;
    const uint32_t line = static_cast<uint32_t>(schema_.lineMap[s + 1]);
    if (line == 0 || line > module.LineCount()) return std::nullopt;
    const std::string_view schemaLine = LineText(static_cast<int>(s));
    const size_t code = CodeStart(schemaLine);
    const int column = position - lineStarts_[s] - static_cast<int>(code);
    const size_t length = schemaLine.size() - code;
    return static_cast<uint32_t>(pieceStarts_[s] +
                                 std::min<size_t>(static_cast<size_t>(std::max(column, 0)), length));
}

size_t ModuleSchema::MemoryBytes() const {
    return sizeof *this + schema_.text.capacity() + schema_.runs.capacity() * sizeof(ColorPos) +
           schema_.procedures.capacity() * sizeof(BkMk) + schema_.lineMap.capacity() * sizeof(int) +
           lineStarts_.capacity() * sizeof(int) + pieceStarts_.capacity() * sizeof(uint32_t);
}

} // namespace kesta
