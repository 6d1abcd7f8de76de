// The dialog of a form: the stream "Dialog Stream" beside the form's module
// stream (in the object's WorkBook storage; at the root of an external
// report). Its data is a brace list of quoted values in code page 1251, like
// the metadata text, after a few bytes of header; in a configuration the
// stream may be packed as a module stream is.
//
// The layout a control record is read by (one rule, for every form):
//   { "Type", "Caption", "Style", "Formula", left, top, width, height, ...,
//     "Identifier", ... }
// - a record is a brace list whose first value is a word of Latin letters
//   (the control's type: "Button", "Static", "Table", "Column" ...) and
//   that holds at least four values; the list that holds the form's own
//   properties comes first and is not a control;
// - the formula is the fourth value: a piece of 7.7 code run when the
//   control is used ("ПоКнопкеПечать()", "Выбрать(""Склад"", Склад)") or an
//   action that starts with '#' ("#Закрыть"); doubled quotes inside it stand
//   for one;
// - the identifier is the first value after the fourth that is a name of the
//   language (a letter or '_' first, then letters, digits and '_');
// - records inside a control's record are its columns (a table part's):
//   their parent is that control.
// A stream that does not hold a brace list, or whose list is cut off, gives
// what could be read and a problem; nothing is ever read past the stream.
//
// The header: when the stream starts with a length prefix that declares the
// rest of it (one byte below 0xFF; 0xFF and two bytes little-endian; three
// 0xFF and four bytes), the brace text starts at the first '{' after the
// prefix; otherwise at the first '{' of the stream. What follows the list's
// closing '}' is not read. A record still open where the stream ends counts
// with the values read so far.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kesta {

struct DialogControl {
    std::string type;       // "Button" ...
    std::string caption;    // code page 1251
    std::string identifier; // empty when the record has none
    std::string formula;    // as the control runs it (quotes undoubled); empty when none
    bool action = false;    // the formula starts with '#'
    int32_t parent = -1;    // a column's table control: an index into Dialog::controls
    uint32_t record = 0;    // the record's place in the stream: its '{' as an offset of the brace text
};

struct Dialog {
    std::vector<DialogControl> controls; // in the order of the stream
    std::string problem;    // why the stream could not be read whole (Russian, UTF-8); empty when it could
    uint32_t textStart = 0; // where the brace text starts in the stream's bytes

    // Bounds no real form comes near; past them the rest is not read.
    static constexpr size_t kMaxDepth = 256;
    static constexpr size_t kMaxRecords = size_t{1} << 20;

    size_t MemoryBytes() const;
};

// The stream's name, beside a form's module stream.
inline constexpr char16_t kDialogStreamName[] = u"Dialog Stream";

// Reads a dialog from the stream's bytes (already unpacked).
Dialog ReadDialog(std::string_view bytes);

// The bytes of a dialog stream as stored: inflated when they are raw deflate
// data that ends whole (within kMaxDialogSize); otherwise as they stand.
std::string UnpackDialog(std::string_view stored);
inline constexpr size_t kMaxDialogSize = size_t{64} << 20;

} // namespace kesta
