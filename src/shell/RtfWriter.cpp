#include "shell/RtfWriter.h"

#include "shell/Cp1251Text.h"

#include <algorithm>

namespace kesta {

namespace {

void AppendEscaped(std::string& out, std::string_view bytes) {
    static const char hex[] = "0123456789abcdef";
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += ch;
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c >= 0x20 && c < 0x80) {
            out += ch;
        } else {
            out += "\\'";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
}

struct Format {
    int colour = 1; // index into the colour table
    bool bold = false;
    bool operator==(const Format&) const = default;
};

void AppendFormat(std::string& out, const Format& f) {
    out += "\\cf" + std::to_string(f.colour);
    out += f.bold ? "\\b " : "\\b0 ";
}

} // namespace

std::string RtfWriter::Write(std::string_view text, const std::vector<TextView::ColourSpan>& spans,
                             const Font& font) {
    // Colour 1 is the text's own; the runs' colours follow in order of use.
    std::vector<int32_t> colours{font.colour};
    const auto indexOf = [&](int32_t c) {
        auto it = std::find(colours.begin(), colours.end(), c);
        if (it == colours.end()) it = colours.insert(colours.end(), c);
        return static_cast<int>(it - colours.begin()) + 1;
    };
    for (const auto& s : spans) indexOf(s.colour);

    std::string out = "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fnil\\fcharset204 ";
    AppendEscaped(out, ToCp1251(font.family));
    out += ";}}\r\n{\\colortbl ;";
    for (const int32_t c : colours) {
        const auto v = static_cast<uint32_t>(c);
        out += "\\red" + std::to_string(v & 0xFF) + "\\green" + std::to_string((v >> 8) & 0xFF) +
               "\\blue" + std::to_string((v >> 16) & 0xFF) + ";";
    }
    out += "}\r\n\\viewkind4\\uc1\\pard\\f0\\fs" + std::to_string(font.halfPoints);

    const Format plain{1, font.bold};
    Format current = plain;
    AppendFormat(out, current);
    const int length = static_cast<int>(text.size());
    size_t next = 0; // the first span not yet passed
    int position = 0;
    while (position < length) {
        while (next < spans.size() && spans[next].end <= position) ++next;
        // The stretch up to the next change of format.
        Format wanted = plain;
        int until = length;
        if (next < spans.size() && spans[next].start <= position) {
            wanted = {indexOf(spans[next].colour), spans[next].bold};
            until = std::min(spans[next].end, length);
        } else if (next < spans.size()) {
            until = std::min(spans[next].start, length);
        }
        if (!(wanted == current)) {
            AppendFormat(out, wanted);
            current = wanted;
        }
        // Line breaks inside the stretch become paragraphs.
        std::string_view piece = text.substr(static_cast<size_t>(position), static_cast<size_t>(until - position));
        size_t from = 0;
        for (size_t i = 0; i < piece.size(); ++i) {
            if (piece[i] != '\r' && piece[i] != '\n') continue;
            AppendEscaped(out, piece.substr(from, i - from));
            if (piece[i] == '\r' && i + 1 < piece.size() && piece[i + 1] == '\n') ++i;
            // A CR LF split by a run boundary is one break: its LF is skipped.
            else if (piece[i] == '\n' && i == 0 && position > 0 && text[static_cast<size_t>(position) - 1] == '\r') {
                from = i + 1;
                continue;
            }
            out += "\\par\r\n";
            from = i + 1;
        }
        AppendEscaped(out, piece.substr(from));
        position = until;
    }
    out += "}\r\n";
    return out;
}

} // namespace kesta
