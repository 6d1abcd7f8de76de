#include "SchemaOutput.h"

#include "platform/Cp1251.h"

namespace kesta::cli {

namespace {

const char* AnsiFor(int kind) {
    switch (kind) {
    case kLabels: return "\x1b[1;31m";
    case kHeader: return "\x1b[1;34m";
    case kComment: return "\x1b[36m";
    default: return nullptr;
    }
}

void WriteAnsi(std::ostream& out, const Schema& schema) {
    const std::string_view text = schema.text;
    std::string buffer;
    buffer.reserve(text.size() * 2 + schema.runs.size() * 8);
    size_t at = 0;
    const char* open = nullptr;
    auto flush = [&](size_t to) {
        to = std::min(to, text.size());
        if (to <= at) return;
        // Colour stops at line ends so that a pager or a cut line keeps the
        // terminal's own colours.
        while (at < to) {
            size_t eol = text.find('\r', at);
            size_t end = std::min(eol == std::string_view::npos ? to : eol, to);
            if (end > at) {
                if (open) buffer += open;
                cp1251::AppendUtf8(buffer, text.substr(at, end - at));
                if (open) buffer += "\x1b[0m";
            }
            size_t next = end;
            while (next < to && (text[next] == '\r' || text[next] == '\n')) {
                if (text[next] == '\n') buffer += '\n';
                ++next;
            }
            at = next;
        }
    };
    for (const ColorPos& run : schema.runs) {
        flush(static_cast<size_t>(run.position));
        open = AnsiFor(run.kind);
    }
    flush(text.size());
    out << buffer;
}

void JsonString(std::string& out, std::string_view bytes) {
    out += '"';
    std::string utf8 = cp1251::ToUtf8(bytes);
    for (char c : utf8) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\u%04x", c);
                out += hex;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void WriteJson(std::ostream& out, const Schema& schema) {
    std::string s;
    s.reserve(schema.text.size() * 2 + schema.runs.size() * 12 + schema.lineMap.size() * 6);
    s += "{\"schema\":";
    JsonString(s, schema.text);
    s += ",\"runs\":[";
    for (size_t i = 0; i < schema.runs.size(); ++i) {
        if (i) s += ',';
        s += '[' + std::to_string(schema.runs[i].position) + ',' +
             std::to_string(schema.runs[i].kind) + ']';
    }
    s += "],\"procedures\":[";
    for (size_t i = 0; i < schema.procedures.size(); ++i) {
        if (i) s += ',';
        s += '[' + std::to_string(schema.procedures[i].position) + ',';
        JsonString(s, schema.procedures[i].name);
        s += ']';
    }
    s += "],\"lineMap\":[";
    for (size_t i = 0; i < schema.lineMap.size(); ++i) {
        if (i) s += ',';
        s += std::to_string(schema.lineMap[i]);
    }
    s += "],\"complete\":";
    s += schema.complete ? "true" : "false";
    s += "}\n";
    out << s;
}

} // namespace

void WriteSchema(std::ostream& out, const Schema& schema, SchemaFormat format) {
    switch (format) {
    case SchemaFormat::Cp1251: out << schema.text; break;
    case SchemaFormat::Utf8: out << cp1251::ToUtf8(schema.text); break;
    case SchemaFormat::Ansi: WriteAnsi(out, schema); break;
    case SchemaFormat::Json: WriteJson(out, schema); break;
    }
}

} // namespace kesta::cli
