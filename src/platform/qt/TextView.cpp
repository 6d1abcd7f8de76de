#include "platform/qt/TextView.h"

#include "markup/LineRule.h"
#include "platform/Cp1251.h"

#include <QFocusEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <memory>

namespace kesta {

namespace {

// Byte of every UTF-16 unit that the code page has; '?' for the others.
const std::array<unsigned char, 65536>& FromUnicode() {
    static const auto table = [] {
        auto t = std::make_unique<std::array<unsigned char, 65536>>();
        t->fill(static_cast<unsigned char>('?'));
        for (int b = 0; b < 256; ++b) (*t)[cp1251::kToUnicode[b]] = static_cast<unsigned char>(b);
        return t;
    }();
    return *table;
}

QColor ToQColor(int32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

int32_t FromQColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

void AppendBytes(std::string& out, QStringView text) {
    const auto& table = FromUnicode();
    for (QChar c : text) out += static_cast<char>(table[c.unicode()]);
}

} // namespace

namespace {

struct Span {
    int start, end, kind;
};

} // namespace

struct TextView::Impl {
    // Position (CR LF = 2) of the first character of every line. Valid while
    // `stale` is false; any change of the document marks it stale and the next
    // question rebuilds it from the blocks.
    std::vector<int> lineStarts{0};
    int length = 0; // the whole text in positions
    bool stale = false;
    // The text as bytes (Text()); rebuilt after any change of the document.
    std::string bytes;
    bool bytesStale = false;

    // Colour runs not yet laid on their blocks: a block gets its formats when
    // it is first painted or asked about (Apply), never again.
    std::vector<Span> spans;
    std::vector<bool> applied; // by line
    size_t pending = 0;
    QTextCharFormat kinds[4];
    SchemaPalette palette;
    bool Apply(const QTextBlock& block, int line);
    void Drop();

    bool hideSelection = false;
    bool savedSelectionBrushes = false;
    QBrush inactiveHighlight, inactiveHighlightedText;
};

TextView::TextView(QWidget* parent) : QPlainTextEdit(parent), impl(std::make_shared<Impl>()) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // A weak pointer: the document may outlive the view and still signal.
    std::weak_ptr<Impl> weak = impl;
    connect(document(), &QTextDocument::contentsChange, this, [weak](int, int, int) {
        if (auto p = weak.lock()) {
            p->stale = true;
            p->bytesStale = true;
            p->Drop(); // the runs' positions no longer hold
        }
    });
}

namespace {

// The text as the document takes it: cut at the first zero byte, every break
// of the line rule (markup/LineRule.h) one '\n'. Fills the line starts in positions of
// the CR LF form and `crlf` with the bytes in that form.
QString ToDocumentText(std::string_view bytes, std::vector<int>& lineStarts, int& length, std::string& crlf) {
    const size_t zero = bytes.find('\0');
    if (zero != std::string_view::npos) bytes = bytes.substr(0, zero);
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    qsizetype n = 0;
    lineStarts.assign(1, 0);
    crlf.clear();
    crlf.reserve(bytes.size());
    int position = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (const size_t breakLength = LineBreakAt(bytes, i)) {
            i += breakLength - 1;
            out[n++] = QLatin1Char('\n');
            crlf += "\r\n";
            position += 2;
            lineStarts.push_back(position);
        } else {
            out[n++] = QChar(cp1251::kToUnicode[c]);
            crlf += static_cast<char>(c);
            ++position;
        }
    }
    text.truncate(n);
    length = position;
    return text;
}

} // namespace

void TextView::SetText(std::string_view cp1251) {
    std::vector<int> starts;
    int length = 0;
    std::string crlf;
    const QString text = ToDocumentText(cp1251, starts, length, crlf);
    setPlainText(text);
    impl->Drop();
    impl->lineStarts = std::move(starts);
    impl->length = length;
    impl->stale = false;
    impl->bytes = std::move(crlf);
    impl->bytesStale = false;
}

const std::string& TextView::Text() const {
    if (!impl->bytesStale) return impl->bytes;
    std::string& out = impl->bytes;
    out.clear();
    out.reserve(static_cast<size_t>(document()->characterCount()) + static_cast<size_t>(LineCount()));
    for (QTextBlock b = document()->firstBlock(); b.isValid(); b = b.next()) {
        if (b != document()->firstBlock()) out += "\r\n";
        AppendBytes(out, b.text());
    }
    impl->bytesStale = false;
    return out;
}

void TextView::ClearText() {
    clear();
    impl->Drop();
    impl->lineStarts.assign(1, 0);
    impl->length = 0;
    impl->stale = false;
    impl->bytes.clear();
    impl->bytesStale = false;
}

void TextView::SetSchema(std::string_view cp1251, const std::vector<ColorPos>& runs,
                         const SchemaPalette& runPalette, const std::function<void(int)>& progress) {
    auto report = [&](int step) {
        if (progress) progress(step);
    };
    report(1);
    QPalette pal = palette();
    pal.setColor(QPalette::Text, Qt::black);
    if (impl->hideSelection) pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    setPalette(pal);
    SetText(cp1251);
    report(3);

    Impl& d = *impl;
    d.palette = runPalette;
    for (int kind = kLabels; kind <= kComment; ++kind) {
        const RunStyle style = runPalette.Style(kind);
        d.kinds[kind].setForeground(ToQColor(style.colour));
        d.kinds[kind].setFontWeight(style.bold ? QFont::Bold : QFont::Normal);
    }

    // Coloured spans [start, end) in positions, each run up to the next one.
    d.spans.reserve(runs.size());
    const int length = d.length;
    for (size_t i = 0; i < runs.size(); ++i) {
        const int kind = runs[i].kind;
        if (!SchemaPalette::Styled(kind)) continue;
        const int start = std::clamp(runs[i].position, 0, length);
        const int end = std::clamp(i + 1 < runs.size() ? runs[i + 1].position : length, start, length);
        if (start < end) d.spans.push_back({start, end, kind});
        if (i % 4096 == 0) report(4 + static_cast<int>(5 * i / runs.size()));
    }
    if (!d.spans.empty()) {
        d.applied.assign(d.lineStarts.size(), false);
        d.pending = d.lineStarts.size();
    }
    viewport()->update();
    report(10);
}

bool TextView::Impl::Apply(const QTextBlock& block, int line) {
    if (pending == 0 || line < 0 || static_cast<size_t>(line) >= applied.size() ||
        applied[static_cast<size_t>(line)])
        return false;
    applied[static_cast<size_t>(line)] = true;
    --pending;
    const int lineStart = lineStarts[static_cast<size_t>(line)];
    const int lineEnd = lineStart + block.length() - 1;
    auto it =
        std::partition_point(spans.begin(), spans.end(), [&](const Span& s) { return s.end <= lineStart; });
    QList<QTextLayout::FormatRange> ranges;
    for (; it != spans.end() && it->start < lineEnd; ++it) {
        const int from = std::max(it->start, lineStart);
        const int to = std::min(it->end, lineEnd);
        if (from < to) ranges.push_back({from - lineStart, to - from, kinds[it->kind]});
    }
    if (ranges.isEmpty()) return false;
    // The layout keeps these through every later layout of the block; setting
    // them drops the block's lines, so it is laid out anew with them.
    block.layout()->setFormats(ranges);
    return true;
}

void TextView::Impl::Drop() {
    spans.clear();
    applied.clear();
    pending = 0;
}

void TextView::paintEvent(QPaintEvent* event) {
    // Runs are laid on the blocks about to be painted, before they are laid
    // out: a 300,000-line schema costs no more to show than its plain text.
    if (impl->pending > 0) {
        QTextBlock block = firstVisibleBlock();
        int line = block.blockNumber();
        QPointF offset = contentOffset();
        const qreal bottom = viewport()->height();
        for (; block.isValid() && offset.y() <= bottom; block = block.next(), ++line) {
            impl->Apply(block, line);
            offset.ry() += blockBoundingRect(block).height();
        }
    }
    QPlainTextEdit::paintEvent(event);
}

namespace {

void Rebuild(const QTextDocument* doc, std::vector<int>& starts, int& length) {
    starts.clear();
    starts.reserve(static_cast<size_t>(doc->blockCount()));
    int position = 0;
    for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next()) {
        starts.push_back(position);
        position += b.length() + 1; // the block's break is one unit, CR LF two
    }
    length = position - 2;
}

} // namespace

int TextView::ToQtPosition(int position) const {
    if (impl->stale) {
        Rebuild(document(), impl->lineStarts, impl->length);
        impl->stale = false;
    }
    position = std::clamp(position, 0, impl->length);
    const auto& s = impl->lineStarts;
    const auto line = std::upper_bound(s.begin(), s.end(), position) - s.begin() - 1;
    return position - static_cast<int>(line);
}

int TextView::FromQtPosition(int qtPosition) const {
    if (impl->stale) {
        Rebuild(document(), impl->lineStarts, impl->length);
        impl->stale = false;
    }
    const auto& s = impl->lineStarts;
    // Qt start of line i is s[i] - i: also non-decreasing.
    size_t lo = 0, hi = s.size();
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        if (s[mid] - static_cast<int>(mid) <= qtPosition)
            lo = mid;
        else
            hi = mid;
    }
    return std::clamp(qtPosition + static_cast<int>(lo), 0, impl->length);
}

int TextView::SelStart() const { return FromQtPosition(textCursor().selectionStart()); }

int TextView::SelLength() const {
    const QTextCursor c = textCursor();
    return FromQtPosition(c.selectionEnd()) - FromQtPosition(c.selectionStart());
}

void TextView::SetSelection(int start, int length) {
    const int from = ToQtPosition(start);
    const int to = ToQtPosition(start + std::max(0, length));
    QTextCursor c(document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    // setTextCursor scrolls the caret into sight; the caller decides that.
    const int h = horizontalScrollBar()->value();
    const int v = verticalScrollBar()->value();
    setTextCursor(c);
    horizontalScrollBar()->setValue(h);
    verticalScrollBar()->setValue(v);
}

std::string TextView::SelectedText() const {
    const QTextCursor c = textCursor();
    std::string out;
    for (QChar ch : c.selectedText()) {
        if (ch == QChar::ParagraphSeparator)
            out += "\r\n";
        else
            AppendBytes(out, QStringView(&ch, 1));
    }
    return out;
}

int TextView::LineFromChar(int position) const {
    if (position == -1) position = SelStart();
    ToQtPosition(0); // brings the table up to date
    const auto& s = impl->lineStarts;
    position = std::clamp(position, 0, impl->length);
    return static_cast<int>(std::upper_bound(s.begin(), s.end(), position) - s.begin() - 1);
}

int TextView::LineIndex(int line) const {
    ToQtPosition(0);
    if (line < 0 || line >= static_cast<int>(impl->lineStarts.size())) return -1;
    return impl->lineStarts[static_cast<size_t>(line)];
}

std::string TextView::Line(int line) const {
    // From the kept bytes: asking the document for a block by its number
    // walks its block map, which an overview of thousands of hits feels.
    const std::string& bytes = Text();
    ToQtPosition(0);
    const auto& s = impl->lineStarts;
    if (line < 0 || line >= static_cast<int>(s.size())) return {};
    const auto index = static_cast<size_t>(line);
    const int start = s[index];
    const int end = index + 1 < s.size() ? s[index + 1] - 2 : impl->length;
    if (start < 0 || end < start || static_cast<size_t>(end) > bytes.size()) return {};
    return bytes.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

int TextView::LineCount() const { return document()->blockCount(); }

int TextView::TextLength() const {
    ToQtPosition(0);
    return impl->length;
}

void TextView::ScrollCaret() { ensureCursorVisible(); }

void TextView::SetHideSelection(bool hide) {
    impl->hideSelection = hide;
    QPalette pal = palette();
    if (hide) {
        if (!impl->savedSelectionBrushes) {
            impl->inactiveHighlight = pal.brush(QPalette::Inactive, QPalette::Highlight);
            impl->inactiveHighlightedText = pal.brush(QPalette::Inactive, QPalette::HighlightedText);
            impl->savedSelectionBrushes = true;
        }
        // Without the focus the control paints the selection in the inactive
        // group: no background, and the text in the plain text colour.
        pal.setColor(QPalette::Inactive, QPalette::Highlight, Qt::transparent);
        pal.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                     pal.brush(QPalette::Inactive, QPalette::Text));
    } else if (impl->savedSelectionBrushes) {
        pal.setBrush(QPalette::Inactive, QPalette::Highlight, impl->inactiveHighlight);
        pal.setBrush(QPalette::Inactive, QPalette::HighlightedText, impl->inactiveHighlightedText);
        impl->savedSelectionBrushes = false;
    }
    setPalette(pal);
    viewport()->update();
}

void TextView::focusOutEvent(QFocusEvent* event) {
    // The palette may have been replaced since (background colour, text
    // colour): lay the hidden selection on it again.
    if (impl->hideSelection) {
        QPalette pal = palette();
        if (pal.color(QPalette::Inactive, QPalette::Highlight) != QColor(Qt::transparent) ||
            pal.brush(QPalette::Inactive, QPalette::HighlightedText) !=
                pal.brush(QPalette::Inactive, QPalette::Text)) {
            impl->savedSelectionBrushes = false;
            SetHideSelection(true);
        }
    }
    QPlainTextEdit::focusOutEvent(event);
}

// The layout format that sets `property` at a position, as shown (colour runs
// of a block are laid on it here if painting has not done so yet); null when
// the view's own format holds there.
std::optional<QTextCharFormat> TextView::ShownFormatAt(int position, int property) const {
    const int q = ToQtPosition(position);
    const QTextBlock b = document()->findBlock(q);
    const int offset = q - b.position();
    impl->Apply(b, b.blockNumber());
    if (!b.isValid() || !b.layout()) return std::nullopt;
    for (const auto& r : b.layout()->formats())
        if (offset >= r.start && offset < r.start + r.length && r.format.hasProperty(property))
            return r.format;
    return std::nullopt;
}

int32_t TextView::ColourAt(int position) const {
    const auto format = ShownFormatAt(position, QTextFormat::ForegroundBrush);
    return FromQColor(format ? format->foreground().color() : palette().color(QPalette::Text));
}

std::vector<TextView::ColourSpan> TextView::ColourSpans() const {
    std::vector<ColourSpan> out;
    out.reserve(impl->spans.size());
    for (const Span& s : impl->spans) {
        const QTextCharFormat& f = impl->kinds[s.kind];
        out.push_back(
            {s.start, s.end, FromQColor(f.foreground().color()), f.fontWeight() >= QFont::DemiBold});
    }
    return out;
}

std::vector<ColorPos> TextView::Runs() const {
    std::vector<ColorPos> out;
    out.reserve(impl->spans.size() * 2);
    for (size_t i = 0; i < impl->spans.size(); ++i) {
        const Span& s = impl->spans[i];
        out.push_back({s.start, s.kind});
        const bool joined = i + 1 < impl->spans.size() && impl->spans[i + 1].start == s.end;
        if (!joined && s.end < impl->length) out.push_back({s.end, kCode});
    }
    return out;
}

const SchemaPalette& TextView::Palette() const { return impl->palette; }

bool TextView::BoldAt(int position) const {
    const auto format = ShownFormatAt(position, QTextFormat::FontWeight);
    return format ? format->fontWeight() >= QFont::DemiBold : document()->defaultFont().bold();
}

} // namespace kesta
