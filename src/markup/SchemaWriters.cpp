/*
 * Renders a schema to a stream in one of five formats. Apart from the raw code page 1251 case, a
 * writer builds its output in the buffer of a Chunked sink, spills it as it grows, and leaves the
 * remainder to the sink's destructor. ForEachStretch turns the colour runs into consecutive
 * stretches of text for both coloured formats, which then deal with line breaks inside each
 * stretch. Rich text walks the stretches twice, because its colour table has to stand before the
 * text that refers to it.
 */
#include "markup/SchemaWriters.h"

#include "output/JsonString.h"
#include "platform/Cp1251.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace kesta {

namespace {

// Collects output and hands it to the stream whenever a chunk is full.
class Chunked {
public:
    explicit Chunked(std::ostream& stream) : out(stream) { buffer.reserve(kChunk + 4096); }
    // The writers do not flush at their end: the tail reaches the stream here, so the stream has
    // to outlive the sink.
    ~Chunked() { Flush(); }
    Chunked(const Chunked&) = delete;
    Chunked& operator=(const Chunked&) = delete;

    std::string& Buffer() { return buffer; }
    // Writes the buffer out once it has grown past a chunk.
    void Spill() {
        if (buffer.size() >= kChunk) Flush();
    }
    void Flush() {
        if (buffer.empty()) return;
        out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        buffer.clear();
    }

    static constexpr size_t kChunk = 64 * 1024;

private:
    std::ostream& out;
    std::string buffer;
};

// A long long takes at most 20 characters with its sign, so to_chars always has room and its error
// code is not looked at.
void AppendNumber(std::string& out, long long value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, static_cast<size_t>(end - digits));
}

// `text` in slices of at most a chunk: each is converted on its own.
template <typename F> void InSlices(std::string_view text, F&& f) {
    // Code page 1251 has one byte per character, so a cut never splits one. 150000 bytes give
    // slices of 65536, 65536 and 18928.
    for (size_t at = 0; at < text.size(); at += Chunked::kChunk) f(text.substr(at, Chunked::kChunk));
}

// `bytes` (code page 1251) as a JSON string in UTF-8, converted a chunk at a
// time.
void AppendCp1251Json(Chunked& sink, std::string_view bytes) {
    std::string& out = sink.Buffer();
    // The callback appends to the same buffer and may empty it halfway through the string, so no
    // offset into `out` taken before a callback holds after it.
    AppendJsonString(out, bytes, [&](std::string_view run) {
        InSlices(run, [&](std::string_view slice) {
            cp1251::AppendUtf8(out, slice);
            sink.Spill();
        });
    });
}

// How rich text writes each byte: as itself, with a backslash, as \tab or as
// an \'xx escape.
struct RtfCode {
    char bytes[8] = {};
    size_t length = 0;
};

// Built at compile time and indexed by the unsigned byte. The longest code, \tab with its closing
// blank, has five characters and so fits the eight; the blank keeps a following letter out of the
// control word. Byte 0xC0 becomes \'c0.
constexpr std::array<RtfCode, 256> kRtfCodes = [] {
    std::array<RtfCode, 256> t{};
    constexpr char hex[] = "0123456789abcdef";
    for (int c = 0; c < 256; ++c) {
        RtfCode& code = t[static_cast<size_t>(c)];
        const auto put = [&code](char ch) { code.bytes[code.length++] = ch; };
        if (c == '\\' || c == '{' || c == '}') {
            put('\\');
            put(static_cast<char>(c));
        } else if (c == '\t') {
            for (const char ch : {'\\', 't', 'a', 'b', ' '}) put(ch);
        } else if (c >= 0x20 && c < 0x80) {
            put(static_cast<char>(c));
        } else {
            put('\\');
            put('\'');
            put(hex[c >> 4]);
            put(hex[c & 0xF]);
        }
    }
    return t;
}();

void AppendRtfEscaped(std::string& out, std::string_view bytes) {
    size_t length = 0;
    for (const char byte : bytes) length += kRtfCodes[static_cast<unsigned char>(byte)].length;
    // Each code is copied whole (eight bytes), so seven bytes of slack
    // follow the result until it is cut to its length.
    const size_t start = out.size();
    out.resize(start + length + 7);
    char* p = out.data() + start;
    for (const char byte : bytes) {
        const RtfCode& code = kRtfCodes[static_cast<unsigned char>(byte)];
        // The next code overwrites the surplus bytes. The shortest code is one byte, so the last
        // copy starts at length - 1 at the latest and ends at length + 7, the end of the slack.
        std::memcpy(p, code.bytes, sizeof code.bytes);
        p += code.length;
    }
    out.resize(start + length);
}

// Calls f(from, to, kind) for every stretch of the text in order: the text
// before the first run as kCode, then each run up to the next; empty
// stretches are skipped.
template <typename F> void ForEachStretch(size_t length, const std::vector<ColorPos>& runs, F&& f) {
    // Negatives go to 0 before the cast, which would otherwise turn them into huge sizes and so
    // into the text's end.
    const auto clamp = [length](int position) {
        return std::min(static_cast<size_t>(std::max(position, 0)), length);
    };
    size_t position = runs.empty() ? length : clamp(runs.front().position);
    if (position > 0) f(size_t{0}, position, static_cast<int>(kCode));
    for (size_t i = 0; i < runs.size(); ++i) {
        // Taking the maximum keeps the stretches in order and free of overlap even if a position
        // steps back. With length 10 and runs at 3, 3 and 7 the calls are 0-3 as kCode, 3-7 with
        // the second run's kind and 7-10 with the third's.
        const size_t start = std::max(position, clamp(runs[i].position));
        const size_t end = std::max(start, i + 1 < runs.size() ? clamp(runs[i + 1].position) : length);
        if (start < end) f(start, end, runs[i].kind);
        position = end;
    }
}

} // namespace

void WriteUtf8(std::ostream& out, std::string_view text) {
    Chunked sink(out);
    InSlices(text, [&](std::string_view slice) {
        cp1251::AppendUtf8(sink.Buffer(), slice);
        sink.Spill();
    });
}

void WriteAnsi(std::ostream& out, std::string_view text, const std::vector<ColorPos>& runs) {
    Chunked sink(out);
    std::string& buffer = sink.Buffer();
    ForEachStretch(text.size(), runs, [&](size_t at, size_t to, int kind) {
        const char* open = SchemaPalette::Ansi(kind);
        while (at < to) {
            // Cutting the view at `to` confines the search to the stretch while offsets stay those
            // of the whole text.
            const size_t eol = text.substr(0, to).find('\r', at);
            const size_t end = eol == std::string_view::npos ? to : eol;
            if (end > at) {
                if (open) buffer += open;
                cp1251::AppendUtf8(buffer, text.substr(at, end - at));
                if (open) buffer += "\x1b[0m";
            }
            size_t next = end;
            // CRs are dropped and LFs kept, so two CR LF in a row come out as two LFs. When `end`
            // equals `at`, a CR stands there, so this loop still moves forward.
            while (next < to && (text[next] == '\r' || text[next] == '\n')) {
                if (text[next] == '\n') buffer += '\n';
                ++next;
            }
            at = next;
            sink.Spill();
        }
    });
}

void WriteJson(std::ostream& out, const Schema& schema) {
    Chunked sink(out);
    std::string& s = sink.Buffer();
    s += "{\"schema\":";
    AppendCp1251Json(sink, schema.text);
    s += ",\"runs\":[";
    for (size_t i = 0; i < schema.runs.size(); ++i) {
        if (i) s += ',';
        s += '[';
        AppendNumber(s, schema.runs[i].position);
        s += ',';
        AppendNumber(s, schema.runs[i].kind);
        s += ']';
        sink.Spill();
    }
    s += "],\"procedures\":[";
    for (size_t i = 0; i < schema.procedures.size(); ++i) {
        if (i) s += ',';
        s += '[';
        AppendNumber(s, schema.procedures[i].position);
        s += ',';
        AppendCp1251Json(sink, schema.procedures[i].name);
        s += ']';
        sink.Spill();
    }
    s += "],\"lineMap\":[";
    for (size_t i = 0; i < schema.lineMap.size(); ++i) {
        if (i) s += ',';
        AppendNumber(s, schema.lineMap[i]);
        sink.Spill();
    }
    s += "],\"complete\":";
    // Only the flag is written; stoppedAtLine, moduleLines and limit do not reach the JSON.
    s += schema.complete ? "true" : "false";
    s += "}\n";
}

void WriteRtf(std::ostream& out, std::string_view text, const std::vector<ColorPos>& runs,
              const RtfFont& font, const SchemaPalette& palette) {
    // Colour 1 is the text's own; the styled runs' colours follow in order of use.
    std::vector<int32_t> colours{font.colour};
    // Gives the 1-based table index of a colour, adding it if it is new; equal colours share an
    // entry. During the second walk every colour is already there, so the indices still match the
    // table written in between.
    const auto indexOf = [&](int32_t c) {
        auto it = std::find(colours.begin(), colours.end(), c);
        if (it == colours.end()) it = colours.insert(colours.end(), c);
        return static_cast<int>(it - colours.begin()) + 1;
    };
    ForEachStretch(text.size(), runs, [&](size_t, size_t, int kind) {
        if (SchemaPalette::Styled(kind)) indexOf(palette.Style(kind).colour);
    });

    Chunked sink(out);
    std::string& s = sink.Buffer();
    s += "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fnil\\fcharset204 ";
    AppendRtfEscaped(s, font.family);
    // The lone semicolon is entry 0, the reader's automatic colour, which is why the indices start
    // at 1.
    s += ";}}\r\n{\\colortbl ;";
    for (const int32_t c : colours) {
        const auto v = static_cast<uint32_t>(c);
        s += "\\red" + std::to_string(v & 0xFF) + "\\green" + std::to_string((v >> 8) & 0xFF) + "\\blue" +
             std::to_string((v >> 16) & 0xFF) + ";";
    }
    s += "}\r\n\\viewkind4\\uc1\\pard\\f0\\fs" + std::to_string(font.halfPoints);

    struct Format {
        int colour = 1; // index into the colour table
        bool bold = false;
        bool operator==(const Format&) const = default;
    };
    const auto append = [&s](const Format& f) {
        s += "\\cf";
        AppendNumber(s, f.colour);
        // The blank ends the control word; a reader consumes it instead of showing it.
        s += f.bold ? "\\b " : "\\b0 ";
    };
    const Format plain{1, font.bold};
    Format current = plain;
    append(current);
    ForEachStretch(text.size(), runs, [&](size_t position, size_t until, int kind) {
        Format wanted = plain;
        if (SchemaPalette::Styled(kind)) {
            const RunStyle style = palette.Style(kind);
            wanted = {indexOf(style.colour), style.bold};
        }
        // Codes go out only when colour or weight changes, so neighbouring stretches of one format
        // share them.
        if (!(wanted == current)) {
            append(wanted);
            current = wanted;
        }
        // Line breaks inside the stretch become paragraphs.
        const std::string_view piece = text.substr(position, until - position);
        size_t from = 0;
        for (size_t i = 0; i < piece.size(); ++i) {
            if (piece[i] != '\r' && piece[i] != '\n') continue;
            AppendRtfEscaped(s, piece.substr(from, i - from));
            if (piece[i] == '\r' && i + 1 < piece.size() && piece[i + 1] == '\n') {
                ++i;
            } else if (piece[i] == '\n' && i == 0 && position > 0 && text[position - 1] == '\r') {
                // A CR LF split by a run boundary is one break: its LF is skipped.
                from = i + 1;
                continue;
            }
            s += "\\par\r\n";
            from = i + 1;
            sink.Spill();
        }
        AppendRtfEscaped(s, piece.substr(from));
        sink.Spill();
    });
    s += "}\r\n";
}

void WriteSchema(std::ostream& out, const Schema& schema, SchemaFormat format, const SchemaPalette& palette) {
    switch (format) {
    case SchemaFormat::Cp1251:
        out.write(schema.text.data(), static_cast<std::streamsize>(schema.text.size()));
        break;
    case SchemaFormat::Utf8: WriteUtf8(out, schema.text); break;
    case SchemaFormat::Ansi: WriteAnsi(out, schema.text, schema.runs); break;
    case SchemaFormat::Json: WriteJson(out, schema); break;
    case SchemaFormat::Rtf: WriteRtf(out, schema.text, schema.runs, RtfFont{}, palette); break;
    }
}

} // namespace kesta
