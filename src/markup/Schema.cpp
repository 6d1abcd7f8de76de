#include "markup/Schema.h"

namespace kesta {

Schema MarkUpModule(std::string_view moduleText, int gapWidth) {
    CodCursor cursor(moduleText, gapWidth);
    cursor.MarkUp();
    Schema schema;
    schema.text = std::move(cursor.output);
    schema.runs = std::move(cursor.colourRuns);
    schema.procedures = std::move(cursor.procedures);
    schema.lineMap = std::move(cursor.lineMap);
    schema.complete = cursor.complete;
    return schema;
}

std::string ToViewText(std::string_view bytes) {
    const size_t zero = bytes.find('\0');
    if (zero != std::string_view::npos) bytes = bytes.substr(0, zero);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace kesta
