// The text view of the window: a QPlainTextEdit that speaks the positions of
// the module texts and schemas, where a line break (CR LF) counts as two
// characters, and holds code page 1251 text.
//
// Every other part of the program passes and receives only such positions;
// the conversion to Qt's own (a line break counts as one) happens here:
// position = Qt position + number of line breaks before it. Text crosses the
// boundary one byte to one UTF-16 unit (platform/Cp1251.h), so positions
// survive conversion.
//
// Colour runs are shown as layout formats laid on each block
// (QTextLayout::setFormats) when the block is first painted or asked about,
// so showing a schema costs about as much as its plain text even on 300,000
// lines; they are not part of the document's own character formats, so
// rich-text export and printing read the runs, not the document.
#pragma once

#include "markup/SchemaPalette.h"

#include <QPlainTextEdit>
#include <QTextCharFormat>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesta {

class TextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TextView(QWidget* parent = nullptr);

    // The whole text, code page 1251 with CR LF (or lone LF / CR) breaks. The
    // view shows it up to the first zero byte; colour runs are dropped.
    void SetText(std::string_view cp1251);
    // The whole text as code page 1251 with CR LF breaks, where byte offsets
    // are positions. Kept until the text changes: the reference is valid
    // until then.
    const std::string& Text() const;
    void ClearText();

    // Shows the text with colour runs (the palette's styled kinds coloured,
    // kind 0 in the view's own font). `progress`, when given, is called with
    // 1..10. The runs are positions of `cp1251` (CR LF = 2) in non-decreasing order;
    // each lasts to the next one, the last to the end of the text. The view's
    // default text colour becomes black.
    void SetSchema(std::string_view cp1251, const std::vector<ColorPos>& runs,
                   const SchemaPalette& runPalette, const std::function<void(int)>& progress = {});

    int SelStart() const;
    int SelLength() const;
    void SetSelection(int start, int length); // scrolls nothing
    std::string SelectedText() const;         // code page 1251, CR LF

    // Line index (from 0) of a position; -1 for the caret's line.
    int LineFromChar(int position) const;
    // Position of the first character of a line index; -1 past the last line.
    int LineIndex(int line) const;
    // A line's text without its break; empty past the last line.
    std::string Line(int line) const;
    int LineCount() const;
    // Length of the text in positions.
    int TextLength() const;
    void ScrollCaret();

    // Qt position of a position and back (clamped to the text).
    int ToQtPosition(int position) const;
    int FromQtPosition(int qtPosition) const;

    // The view keeps its selection drawn when it loses the focus unless told
    // to hide it.
    void SetHideSelection(bool hide);

    // Colour (0x00BBGGRR) of the text at a position and whether it is bold,
    // as shown (layout formats included). For tests and printing.
    int32_t ColourAt(int position) const;
    bool BoldAt(int position) const;

    // The colour runs of the schema shown by SetSchema, whether or not laid
    // on their blocks yet: spans [start, end) in positions (CR LF = 2), in
    // text order, with their colour (0x00BBGGRR) and weight. Text outside
    // every span has the view's own font and text colour. Empty for a plain
    // text and once the text has been changed.
    struct ColourSpan {
        int start, end;
        int32_t colour;
        bool bold;
    };
    std::vector<ColourSpan> ColourSpans() const;
    // The same runs as the schema's kinds: every styled stretch starts with
    // its kind's run and is followed by a kCode run unless another styled run
    // starts where it ends; empty-length runs are dropped. Rendered with the
    // palette given to SetSchema this shows the same as the schema's own runs.
    std::vector<ColorPos> Runs() const;
    // The palette given to the last SetSchema.
    const SchemaPalette& Palette() const;

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QTextCharFormat> ShownFormatAt(int position, int property) const;
    struct Impl;
    std::shared_ptr<Impl> impl;
};

} // namespace kesta
