#include "shell/ShownModule.h"

#include <algorithm>
#include <string_view>

namespace kesta {

ShownModule::ShownModule(const ModuleText& module) : address(module.address) {
    std::string_view text(module.text);
    text = text.substr(0, std::min(text.find('\0'), text.size()));
    const size_t marker = std::min<size_t>(module.markerBytes, text.size());
    markerLines = static_cast<uint32_t>(LineCount(text.substr(0, marker)) - 1);
    text.remove_prefix(marker);
    lineStarts = LineStarts(text);
    size = static_cast<uint32_t>(text.size());
}

std::optional<LineColumn> ShownModule::InView(const ModulePlace& place) const {
    // The offset decides: it is the place's byte whoever counted its line.
    if (!address || *address != place.address || place.offset > size) return std::nullopt;
    LineColumn at = LineColumnOf(lineStarts, place.offset);
    at.line += markerLines;
    return at;
}

std::optional<ModulePlace> ShownModule::AtView(LineColumn view, uint32_t length) const {
    if (!address || view.line <= markerLines || view.line - markerLines > lineStarts.size())
        return std::nullopt;
    ModulePlace place;
    place.address = *address;
    place.lineColumn = {view.line - markerLines, view.column};
    const size_t line = place.lineColumn.line;
    const uint32_t end = line < lineStarts.size() ? lineStarts[line] : size;
    place.offset = std::min(lineStarts[line - 1] + view.column, end);
    place.lineColumn.column = place.offset - lineStarts[line - 1];
    place.length = length;
    return place;
}

} // namespace kesta
