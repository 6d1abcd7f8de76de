// The renderers of a schema: its text as UTF-8, as the exact code page 1251
// bytes, as UTF-8 coloured with ANSI escapes, as JSON (text, runs, procedure
// index, line map) and as rich text (RTF 1.x). Each writes to a stream as it
// goes, through a buffer of a fixed size, so no whole copy of the schema is
// made whatever its size.
//
// `text` is code page 1251 with CR LF breaks; `runs` are positions of it in
// non-decreasing order, each lasting to the next (the last to the end of the
// text), as Schema holds them. A run past the text is clamped to its end.
// The stream's state tells whether writing failed; nothing throws except
// std::bad_alloc.
#pragma once

#include "markup/Schema.h"
#include "markup/SchemaPalette.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace kesta {

enum class SchemaFormat { Utf8, Ansi, Cp1251, Json, Rtf };

// The font a rich-text file asks for.
struct RtfFont {
    std::string family = "MS Sans Serif"; // code page 1251
    int halfPoints = 20;                  // \fs: the size in half points
    bool bold = true;
    int32_t colour = 0; // 0x00BBGGRR of the text outside the styled runs
};

// Any format; rich text in the default font (that of the window's schema views).
void WriteSchema(std::ostream& out, const Schema& schema, SchemaFormat format,
                 const SchemaPalette& palette = {});

void WriteUtf8(std::ostream& out, std::string_view text);
// Colour stops at every line end, so that a pager or a cut line keeps the
// terminal's own colours; lines end in LF alone.
void WriteAnsi(std::ostream& out, std::string_view text, const std::vector<ColorPos>& runs);
// One object and a line break: {"schema":..., "runs":[[position,kind],...],
// "procedures":[[position,name],...], "lineMap":[...], "complete":bool}.
void WriteJson(std::ostream& out, const Schema& schema);
// Rich text under \ansicpg1251: every byte above 0x7F is written as an \'xx
// escape, so the file itself is plain ASCII; each line break is a paragraph.
// The colour table holds the font's colour first, then the styled runs'
// colours in order of first use.
void WriteRtf(std::ostream& out, std::string_view text, const std::vector<ColorPos>& runs,
              const RtfFont& font = {}, const SchemaPalette& palette = {});

} // namespace kesta
