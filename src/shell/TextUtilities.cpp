/*
 * Serves the text views' find, print and rich-text save. A find button records its view in
 * findTarget, and every later find-next from the shared dialog searches that view's bytes and
 * moves its selection, so the selection itself remembers how far the search has got. Printing and
 * saving both start from the view's text, colour runs, font and palette, but take separate paths:
 * one builds a QTextDocument for the printer, the other streams RTF into a file. Dialogs are
 * fetched through the window's callbacks, and the printer exists only once the print dialog has
 * been made.
 */
#include "shell/TextUtilities.h"

#include "platform/Cp1251.h"
#include "markup/SchemaWriters.h"
#include "platform/qt/TextView.h"
#include "platform/qt/Cp1251Text.h"
#include "shell/FindDialog.h"
#include "platform/qt/Colours.h"
#include "shell/TForm1.h"
#include "platform/qt/UserMessages.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <sstream>
#include <streambuf>
#include <string>

namespace kesta {

namespace {

// Counted in code page bytes, one per character, and applied only to text taken over from a
// selection.
constexpr size_t kMostFindText = 255;

// The search text in the code page; empty when a character has no byte in it
// (such a text cannot occur in the view).
std::string NeedleOf(const QString& text) {
    const auto bytes = cp1251::FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                             static_cast<size_t>(text.size())));
    return bytes ? *bytes : std::string();
}

// A stream buffer that hands what it is given straight to a device.
class DeviceBuffer : public std::streambuf {
public:
    explicit DeviceBuffer(QIODevice& device) : device(device) {}

protected:
    // A short write counts as nothing written, which makes the stream go bad; the caller therefore
    // needs to look at the stream's state just once, at the end.
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        return device.write(s, static_cast<qint64>(n)) == static_cast<qint64>(n) ? n : 0;
    }
    // No put area is ever set up, so single characters arrive here one at a time and nothing is
    // left to flush before the device is closed.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return device.putChar(ch) ? c : traits_type::eof();
    }

private:
    QIODevice& device;
};

} // namespace

TextUtilities::TextUtilities(QWidget& window, Dialogs dialogs)
    : window(window), dialogs(std::move(dialogs)) {}

FindDialog* TextUtilities::MakeFindDialog() {
    auto* dialog = new FindDialog(&window);
    // The lambda holds this object, while the connection ends only with the dialog or the window,
    // so this object has to last as long as the dialog can emit Find.
    QObject::connect(dialog, &FindDialog::Find, &window, [this] { dialogs.findNext(); });
    return dialog;
}

QPrintDialog* TextUtilities::MakePrintDialog() {
    // The dialog keeps a plain pointer to this printer, and Print uses the same one, so the
    // settings chosen in the dialog apply to the print job.
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    auto* dialog = new QPrintDialog(printer.get(), &window);
    dialog->setObjectName(QStringLiteral("PrintDialog1"));
    return dialog;
}

// Defined here because the header only declares QPrinter, and unique_ptr needs the complete type
// to delete it.
TextUtilities::~TextUtilities() = default;

// Compares byte by byte, so a hit is exactly as long as the needle. With text "abcABC" and needle
// "BC", from 1 gives 1 and from 2 gives 4. A start equal to the text's size is allowed and finds
// nothing; a start outside the text gives -1.
int TextUtilities::FindIgnoringCase(std::string_view text, std::string_view needle, int from) {
    if (needle.empty() || from < 0 || static_cast<size_t>(from) > text.size()) return -1;
    const auto same = [](char a, char b) {
        return cp1251::Lower(static_cast<unsigned char>(a)) == cp1251::Lower(static_cast<unsigned char>(b));
    };
    const auto it = std::search(text.begin() + from, text.end(), needle.begin(), needle.end(), same);
    return it == text.end() ? -1 : static_cast<int>(it - text.begin());
}

void TextUtilities::OpenFind(TextView* view) {
    findTarget = view;
    FindDialog* dialog = dialogs.find();
    if (!dialog->isVisible()) {
        std::string selected = view->SelectedText();
        // Cutting bytes cannot split a character here, as it could in UTF-8.
        if (selected.size() > kMostFindText) selected.resize(kMostFindText);
        dialog->SetFindText(FromCp1251(selected));
        dialog->show();
    }
    // Already open: it keeps its text, which now searches the new view.
    dialog->raise();
    dialog->activateWindow();
}

void TextUtilities::FindNext() {
    TextView* view = findTarget;
    if (!view) return;
    const std::string needle = NeedleOf(dialogs.find()->FindText());
    // With no selection the search starts at the top wherever the caret is.
    const int from = view->SelLength() > 0 ? view->SelStart() + view->SelLength() : 0;
    // A selection at 10 of length 3 resumes the search at 13, so overlapping hits are passed over.
    // There is no wrap to the top: after the last hit the result is -1 and the selection stays
    // where it was.
    const int hit = FindIgnoringCase(view->Text(), needle, from);
    if (hit < 0) return;
    view->setFocus();
    view->SetSelection(hit, static_cast<int>(needle.size()));
    view->ScrollCaret();
}

std::unique_ptr<QTextDocument> TextUtilities::SchemaDocument(const TextView& view) {
    auto doc = std::make_unique<QTextDocument>();
    doc->setDefaultFont(view.font());
    const std::string& text = view.Text();
    QTextCharFormat plain;
    plain.setForeground(view.palette().color(QPalette::Text));
    plain.setFontWeight(view.font().bold() ? QFont::Bold : QFont::Normal);

    QTextCursor cursor(doc.get());
    cursor.beginEditBlock();
    const auto insert = [&](int from, int to, const QTextCharFormat& format) {
        if (from >= to) return;
        QString piece = FromCp1251(
            std::string_view(text).substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
        // A break is one character here, CR LF two in the schema.
        piece.remove(QLatin1Char('\r'));
        cursor.insertText(piece, format);
    };
    const SchemaPalette& palette = view.Palette();
    const std::vector<ColorPos> runs = view.Runs();
    const int length = static_cast<int>(text.size());
    // Text before the first run is plain, and without runs that is the whole text.
    int position = runs.empty() ? length : std::clamp(runs.front().position, 0, length);
    insert(0, position, plain);
    for (size_t i = 0; i < runs.size(); ++i) {
        // A run lasts until the next one starts: in 10 bytes, runs at 3 and 7 cover 3 to 7 and 7
        // to 10. Clamping to what is already inserted keeps each byte from appearing twice or
        // being lost even if positions are out of order: runs at 5 and 2 give an empty first run
        // and a second from 5 to 10.
        const int start = std::clamp(runs[i].position, position, length);
        const int end = std::clamp(i + 1 < runs.size() ? runs[i + 1].position : length, start, length);
        if (SchemaPalette::Styled(runs[i].kind)) {
            const RunStyle style = palette.Style(runs[i].kind);
            QTextCharFormat format;
            format.setForeground(ToQColor(style.colour));
            format.setFontWeight(style.bold ? QFont::Bold : QFont::Normal);
            insert(start, end, format);
        } else {
            insert(start, end, plain);
        }
        position = end;
    }
    cursor.endEditBlock();
    return doc;
}

void TextUtilities::WriteRichText(const TextView& view, std::ostream& out) {
    RtfFont font;
    const QFont f = view.font();
    font.family = ToCp1251(f.family());
    // The view's font is set in pixels; the file speaks points (96 per inch).
    const double points = f.pointSizeF() > 0 ? f.pointSizeF() : f.pixelSize() * 72.0 / 96.0;
    // RTF counts font sizes in half points: 16 pixels are 12 points, hence 24; 15 pixels are 11.25
    // points, and 22.5 rounds to 23. The floor is one point.
    font.halfPoints = std::max(2, static_cast<int>(points * 2 + 0.5));
    font.bold = f.bold();
    font.colour = FromQColor(view.palette().color(QPalette::Text));
    WriteRtf(out, view.Text(), view.Runs(), font, view.Palette());
}

std::string TextUtilities::RichText(const TextView& view) {
    std::ostringstream out;
    WriteRichText(view, out);
    return std::move(out).str();
}

void TextUtilities::Print(const TextView* view) {
    // Asking for the dialog comes first because making it also creates the printer used below.
    if (RunDialog(*dialogs.print()) != QDialog::Accepted) return;
    printer->setDocName(QStringLiteral("1C"));
    SchemaDocument(*view)->print(printer.get());
    if (printer->printerState() == QPrinter::Error)
        ShowMessage(&window, MessageKind::Error, QStringLiteral("Не удалось напечатать схему"));
}

void TextUtilities::SaveAsRichText(const TextView* view) {
    // The dialog asks before it lets an existing file be overwritten.
    QFileDialog* save = dialogs.save();
    if (RunDialog(*save) != QDialog::Accepted) return;
    QString path = save->selectedFiles().value(0);
    if (path.isEmpty()) return;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".rtf");
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failure halfway
    // leaves an existing file as it was.
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    if (written) {
        DeviceBuffer buffer(file);
        std::ostream out(&buffer);
        WriteRichText(*view, out);
        written = out.good() && file.commit();
    }
    if (!written)
        ShowMessage(&window, MessageKind::Error,
                    QStringLiteral("Не удалось записать файл %1: %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
}

} // namespace kesta
