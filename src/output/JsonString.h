// The one JSON string writer of every output: quotes and backslashes
// escaped, \n \r \t as such, other control characters as \u00XX, everything
// else as it stands.
#pragma once

#include <string>
#include <string_view>

namespace kesta {

// Appends `text` as a JSON string to `out`; `plain(run)` appends each run
// with nothing to escape (a writer of code page 1251 text converts it there).
template <class Plain> void AppendJsonString(std::string& out, std::string_view text, Plain&& plain) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        if (i > from) plain(text.substr(from, i - from));
        from = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    if (text.size() > from) plain(text.substr(from));
    out += '"';
}

// The same for UTF-8 text.
inline void AppendJsonString(std::string& out, std::string_view utf8) {
    AppendJsonString(out, utf8, [&out](std::string_view run) { out += run; });
}

} // namespace kesta
