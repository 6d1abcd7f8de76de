/*
 * Runs the markup engine over a module and packs its results into a Schema, words the message for
 * a schema cut short, and prepares text for the views. MarkUpModule moves the engine's buffers out
 * and then corrects line numbers where the engine and the line rule count differently.
 * MakeViewText rewrites breaks in place so that positions in the text agree with a view that uses
 * CR LF.
 */
#include "markup/Schema.h"

#include "markup/LineRule.h"

#include <cstring>

namespace kesta {

namespace {

// Whether every line break of `text` is a CR LF.
bool OnlyCrLf(std::string_view text) {
    const size_t n = text.size();
    // The step of 2 is right because the loop goes on only after a two-byte break.
    for (size_t i = 0; (i = LineEnd(text, i)) < n; i += 2)
        if (LineBreakAt(text, i) != 2) return false;
    return true;
}

} // namespace

Schema MarkUpModule(std::string_view moduleText, int gapWidth) {
    CodCursor cursor(moduleText, gapWidth);
    cursor.MarkUp();
    Schema schema;
    schema.text = std::move(cursor.output);
    schema.runs = std::move(cursor.colourRuns);
    schema.procedures = std::move(cursor.procedures);
    schema.lineMap = std::move(cursor.lineMap);
    schema.pieceOffsets = std::move(cursor.pieceOffsets);
    schema.complete = cursor.complete;
    schema.stoppedAtLine = cursor.stoppedAtLine;
    schema.moduleLines = cursor.moduleLines;
    schema.limit = cursor.schemaLimit;
    // The engine's lines are the rule's unless a break is a lone CR or LF:
    // then each schema line is numbered by where its code stands.
    const std::string_view text = moduleText.substr(0, static_cast<size_t>(cursor.textLength));
    if (!OnlyCrLf(text)) {
        const std::vector<uint32_t> starts = LineStarts(text);
        for (size_t k = 0; k < schema.pieceOffsets.size() && k + 1 < schema.lineMap.size(); ++k)
            schema.lineMap[k + 1] = static_cast<int>(LineColumnOf(starts, schema.pieceOffsets[k]).line);
        schema.moduleLines = static_cast<int>(starts.size());
        if (!schema.complete)
            schema.stoppedAtLine = static_cast<int>(LineColumnOf(starts, cursor.stoppedAtOffset).line);
    }
    return schema;
}

namespace {

std::string LimitMessage(bool complete, int stoppedAt, int lines, size_t limit) {
    if (complete) return {};
    // The size is rounded down to whole units: 268435456 bytes read as 256 МБ, 65536 as 64 КБ.
    return "схема модуля слишком велика: разметка остановлена на строке " + std::to_string(stoppedAt) +
           " из " + std::to_string(lines) + ", дальше схема превысила бы предел в " +
           (limit >= (size_t{1} << 20) ? std::to_string(limit >> 20) + " МБ"
                                       : std::to_string(limit >> 10) + " КБ") +
           " для модуля такого размера";
}

} // namespace

std::string IncompleteSchemaMessage(const Schema& schema) {
    return LimitMessage(schema.complete, schema.stoppedAtLine, schema.moduleLines, schema.limit);
}

std::string IncompleteSchemaMessage(const CodCursor& engine) {
    return LimitMessage(engine.complete, engine.stoppedAtLine, engine.moduleLines, engine.schemaLimit);
}

void MakeViewText(std::string& bytes) {
    // The cut comes first, so breaks behind a zero byte neither count nor make the text grow.
    if (const void* zero = std::memchr(bytes.data(), 0, bytes.size()))
        bytes.resize(static_cast<size_t>(static_cast<const char*>(zero) - bytes.data()));
    const size_t n = bytes.size();
    size_t lone = 0; // breaks other than CR LF, each one byte short
    for (size_t i = 0; (i = LineEnd(bytes, i)) < n;) {
        const size_t length = LineBreakAt(bytes, i);
        lone += length == 1;
        i += length;
    }
    if (lone == 0) return;
    bytes.resize(n + lone);
    char* q = bytes.data();
    // From the back, so that every byte is read before it is overwritten.
    size_t to = n + lone;
    // The gap between `to` and `from` equals the lone breaks still ahead, so writing never
    // overtakes reading. "a\nb\r" grows from 4 to 6 bytes: the last CR fills places 4 and 5, "b"
    // goes to 3, the LF fills 1 and 2.
    for (size_t from = n; from > 0;) {
        const char c = q[--from];
        if (c == '\n' || c == '\r') {
            // The CR of a pair is consumed with its LF; otherwise it would be written out as a
            // second break and overrun the counted size.
            if (c == '\n' && from > 0 && q[from - 1] == '\r') --from;
            q[--to] = '\n';
            q[--to] = '\r';
        } else {
            q[--to] = c;
        }
    }
}

std::string ToViewText(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    std::string out;
    // The spare sixteenth lets MakeViewText widen up to one lone break per 16 bytes without a
    // second allocation.
    out.reserve(bytes.size() + bytes.size() / 16);
    out.assign(bytes);
    MakeViewText(out);
    return out;
}

} // namespace kesta
