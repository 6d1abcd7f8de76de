#include "shell/SchemaPane.h"

#include "markup/BlockHeader.h"
#include "navigation/BookM.h"
#include "navigation/BookmarkComboBox.h"
#include "platform/qt/Colours.h"
#include "platform/qt/Cp1251Text.h"
#include "platform/qt/UserMessages.h"
#include "shell/FormControls.h"
#include "shell/Options.h"
#include "shell/SchemaView.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace kesta {
namespace {

// The markup and the colouring block the window: the progress bar is the only
// sign of life, so it is painted as soon as it moves.
void MoveBar(QProgressBar* bar, int value) {
    bar->setValue(value);
    bar->repaint();
}

} // namespace

SchemaPane::SchemaPane(Kind kind, SchemaPaneHost& host) : kind(kind), host(host) {
    page = Named(new QWidget, kind == Kind::Global ? u"TabSheet2" : u"TabSheet5");
    SetBackground(page, colour::kWindow);
    page->setFont(FormFont(11, true));
}

void SchemaPane::Build() {
    if (Built()) return;
    const bool global = kind == Kind::Global;
    auto* contents = new QWidget;
    SetBackground(contents, colour::kWindow);
    contents->setFont(FormFont(11, true));

    header = BlockHeaderMemo(contents, global ? u"Memo1" : u"Memo2", !global);
    bookmarks = Named(new BookmarkComboBox(contents), global ? u"ComboBox5" : u"ComboBox3");
    bookmarks->SetSorted(true);
    bookmarks->setToolTip(QStringLiteral("Закладки"));
    bookmarks->setFont(FormFont(11, true));
    SetTextColour(bookmarks, colour::kMaroon);
    removeAll = SmallButton(contents, global ? u"BitBtn5" : u"BitBtn4", QStyle::SP_DialogDiscardButton,
                            QStringLiteral("Удалить все закладки"));
    removeOne = SmallButton(contents, global ? u"BitBtn6" : u"BitBtn7", QStyle::SP_TrashIcon,
                            QStringLiteral("Удалить текущую закладку"));

    view = Named(new SchemaView(contents), global ? u"RichEdit1" : u"RichEdit5");
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(FormFont(13, true));
    view->setTabChangesFocus(true);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    SetBackground(view, global ? colour::kGlobalSchema : colour::kSelectedSchema);
    SetTextColour(view, colour::kBlack);

    sort = Named(new QCheckBox(QStringLiteral("Сорт"), contents), global ? u"CheckBox3" : u"CheckBox4");
    procedures = Named(new BookmarkComboBox(contents), global ? u"ComboBox1" : u"ComboBox2");
    procedures->setToolTip(QStringLiteral("Процедуры и функции"));
    procedures->setMaxVisibleItems(24);
    if (!global) {
        QFont font = FormFont(11, true);
        font.setUnderline(true);
        procedures->setFont(font);
        SetTextColour(procedures, colour::kNavy);
    }
    find = SmallButton(contents, global ? u"BitBtn20" : u"BitBtn19", QStyle::SP_FileDialogContentsView,
                       QStringLiteral("Найти"));
    print = SmallButton(contents, global ? u"BitBtn14" : u"BitBtn12", QStyle::SP_DriveFDIcon,
                        QStringLiteral("Печать"));
    save = SmallButton(contents, global ? u"BitBtn15" : u"BitBtn11", QStyle::SP_DialogSaveButton,
                       QStringLiteral("Сохранить в RTF"));
    back = SmallButton(contents, global ? u"BitBtn24" : u"BitBtn23", QStyle::SP_ArrowBack,
                       QStringLiteral("Выбор"));

    auto* top = new QHBoxLayout;
    top->addWidget(bookmarks, 1);
    top->addWidget(removeAll);
    top->addWidget(removeOne);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(sort);
    bottom->addWidget(procedures, 1);
    for (QPushButton* b : {find, print, save, back}) bottom->addWidget(b);
    auto* layout = new QVBoxLayout(contents);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    layout->addWidget(header);
    layout->addLayout(top);
    layout->addWidget(view, 1);
    layout->addLayout(bottom);
    PlaceContents(page, contents);
    host.PaneBuilt(*this);
}

QString SchemaPane::Tag() const { return IsGlobal() ? QStringLiteral("gl") : QStringLiteral("lc"); }

const Schema& SchemaPane::CurrentSchema() const {
    static const Schema none;
    return schema ? schema->Get() : none;
}

void SchemaPane::Analyse(std::string_view moduleText, const Options& options, const ShownModule& module) {
    Build();
    QProgressBar* bar = host.MarkupProgress();
    const bool global = IsGlobal();
    if (global) {
        view->ClearText();
        host.SetStatusText(2, QStringLiteral("подождите: идет анализ программы"));
        QApplication::setOverrideCursor(Qt::WaitCursor);
        host.RepaintStatusBar();
    }
    view->SetHideSelection(true);
    if (!global) view->ClearText();
    MoveBar(bar, bar->minimum() + 1);
    view->ClearText();
    // The view writes every break as CR LF; the schema is made of that text,
    // so that its positions are the view's.
    schema.reset();
    marked.text = ToViewText(moduleText);
    marked.lineStarts = LineStarts(marked.text);
    schema = std::make_unique<ModuleSchema>(marked, options.gap);
    complexity.reset();
    shown = module;
    Render(global ? options.highlightGlobal : options.highlightSelected);
    ListProcedures();
    if (global) {
        host.SetStatusText(2, QStringLiteral("готово..."));
        QApplication::restoreOverrideCursor();
        host.ShowPage(page);
        current = true;
        view->SetHideSelection(false);
    } else {
        view->SetHideSelection(false);
        host.ShowPage(page);
        current = true;
    }
    TellIfCut();
}

void SchemaPane::TellIfCut() {
    // A schema cut at its limit is said in the status bar and in a box, in
    // the command line's words; nothing for a whole one.
    const std::string cut = IncompleteSchemaMessage(CurrentSchema());
    if (cut.empty()) return;
    QString message = QString::fromUtf8(cut.data(), static_cast<qsizetype>(cut.size()));
    message[0] = message[0].toUpper();
    host.SetStatusText(2, message);
    ShowMessage(view->window(), MessageKind::Information, message);
}

void SchemaPane::Render(bool highlight) {
    QProgressBar* bar = host.MarkupProgress();
    const int low = bar->minimum();
    const int high = bar->maximum();
    if (highlight) {
        MoveBar(bar, low + 3);
        // The view lays the runs on in one pass and reports the notch (1 to 10)
        // it has reached.
        view->SetSchema(CurrentSchema().text, CurrentSchema().runs, SchemaPalette{}, [&](int notch) {
            const int value = std::min(high, low + notch);
            if (value != bar->value()) MoveBar(bar, value);
        });
        MoveBar(bar, high);
    } else {
        view->SetText(CurrentSchema().text);
    }
    MoveBar(bar, low);
}

void SchemaPane::ListProcedures() {
    procedures->ClearBookmarks();
    const QSignalBlocker quiet(procedures);
    for (const BkMk& entry : Procedures()) procedures->AddBookmark(std::make_unique<BookM>(entry, view));
    procedures->setCurrentIndex(-1);
}

void SchemaPane::ShowStatus(int position) {
    Build();
    // The line map is read one past the view's line index, as it was kept.
    const int line = view->LineFromChar(position) + 1;
    const std::vector<int>& lineMap = LineMap();
    int source = 0;
    if (line >= 0 && static_cast<size_t>(line) < lineMap.size()) source = lineMap[static_cast<size_t>(line)];
    QString figures;
    if (source > 0) {
        if (!complexity) complexity = MeasureComplexityOnly(marked.text);
        if (const ProcedureMetrics* p = complexity->ProcedureAt(source))
            figures = QStringLiteral("Сложность %1, когнитивная %2")
                          .arg(p->figures.cyclomatic)
                          .arg(p->figures.cognitive);
    }
    host.SetProcedureFigures(figures);
    // The module's own line: a marker line heading the text is none of them.
    const int marker = static_cast<int>(shown.MarkerLines());
    source = source > marker ? source - marker : 0;
    QString name;
    for (const BkMk& entry : Procedures()) {
        if (entry.position > position) break;
        name = FromCp1251(entry.name);
    }
    host.SetStatusText(2, name);
    host.SetStatusText(1, QStringLiteral("стр.") + QString::number(source));
}

void SchemaPane::GoTo(int start, int length) {
    Build();
    if (start != -1) view->SetSelection(start, length);
    view->ScrollCaret();
    host.ShowPage(page);
    ShowStatus(start);
}

int SchemaPane::PositionOf(int line, int column) const {
    if (!view) return 0; // nothing shown yet
    const int lines = view->LineCount();
    if (lines <= 0) return 0;
    line = std::clamp(line, 0, lines - 1);
    const int begin = view->LineIndex(line);
    const int width = static_cast<int>(view->Line(line).size());
    return begin + std::clamp(column, 0, width);
}

void SchemaPane::ShowBlockHeader() {
    Build();
    header->clear();
    const int line = view->LineFromChar(-1);
    const int column = view->SelStart() - view->LineIndex(line);
    const BlockHeaderLines found =
        FindBlockHeader([this](int index) { return view->Line(index); }, line, column);
    if (!found.onLabels) {
        header->setPlainText(QStringLiteral("\nДля показа условий кликните в тексте на символе "
                                            "разметки (Xi_Yc_...)"));
    } else {
        header->setPlainText(FromCp1251(found.lines[0]) + u'\n' + FromCp1251(found.lines[1]) + u'\n' +
                             FromCp1251(found.lines[2]));
        header->moveCursor(QTextCursor::Start);
        header->ensureCursorVisible();
    }
    ShowStatus(view->SelStart());
}

void SchemaPane::JumpToProcedure() {
    Build();
    const BookM* bookmark = procedures->Bookmark(procedures->currentIndex());
    if (!bookmark) return;
    const int line = view->LineFromChar(bookmark->position);
    const int begin = view->LineIndex(line) + 1;
    const int next = view->LineIndex(line + 1) + 1;
    view->SetSelection(begin, next - begin - 1);
    view->setFocus();
    view->ScrollCaret();
}

void SchemaPane::SortProcedures() {
    Build();
    procedures->SetSorted(sort->isChecked());
    if (sort->isChecked()) return;
    ListProcedures();
}

bool SchemaPane::ShowPlace(const ModulePlace& place) {
    const std::optional<LineColumn> at = shown.InView(place);
    if (!at || !schema) return false;
    const size_t offset = OffsetOf(marked.text, marked.lineStarts, *at);
    const ModuleSchema::Place begin = schema->PlaceOf(marked, static_cast<uint32_t>(offset));
    if (begin.line < 0) return false;
    int length = 0;
    if (place.length > 0) {
        // Within the line, up to and with the place's last byte: an end at
        // the start of the line's next piece would take that piece's labels.
        const size_t end = std::min(offset + place.length, LineEnd(marked.text, offset));
        if (end > offset) {
            const ModuleSchema::Place last = schema->PlaceOf(marked, static_cast<uint32_t>(end - 1));
            if (last.line >= 0 && last.position >= begin.position)
                length = last.position + 1 - begin.position;
        }
    }
    GoTo(begin.position, length);
    return true;
}

int SchemaPane::LineOf(const ModulePlace& place) const {
    const std::optional<LineColumn> at = shown.InView(place);
    if (!at || !schema) return -1;
    return schema->PlaceOf(marked, static_cast<uint32_t>(OffsetOf(marked.text, marked.lineStarts, *at))).line;
}

std::optional<ModulePlace> SchemaPane::Here() const {
    if (!view || !schema) return std::nullopt;
    const std::optional<uint32_t> offset = schema->OffsetOf(marked, view->SelStart());
    if (!offset) return std::nullopt;
    const LineColumn at = LineColumnOf(marked.lineStarts, *offset);
    return shown.AtView(at, static_cast<uint32_t>(std::max(0, view->SelLength())));
}

} // namespace kesta
