/*
 * Runs the comparison page: it asks for a second file, compares it with the open one on a worker
 * thread and shows the differences beside the tree. CompareWith starts a job, Finished takes its
 * diff over on the window's thread and builds the marks, and the Show methods then fill the text
 * panes from that diff. Side A is the other file and side B the open one. Widgets are made late,
 * by Build, so code that can run earlier checks for them or calls Build first. Diff, marks and the
 * model's provider depend on each other and are taken down in the reverse order.
 */
#include "shell/ComparisonView.h"

#include "shell/FormControls.h"

#include "config/CaptionTree.h"
#include "config/MDObTree.h"
#include "config/MDObj.h"
#include "shell/AnalysisHost.h"
#include "shell/CaptionTreeModel.h"
#include "shell/ComparisonMarks.h"
#include "shell/ConfigurationBrowser.h"
#include "platform/qt/Cp1251Text.h"
#include "shell/ErrorTexts.h"
#include "shell/UnnamedCaption.h"
#include "platform/qt/UserMessages.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBlock>
#include <QThread>
#include <QTreeView>
#include <QVBoxLayout>

#include <exception>
#include <new>
#include <vector>

namespace kesta {

// Shared by the page and the worker through a shared_ptr, so it lives as long as either needs it.
// The paths are set before the thread starts and not changed afterwards, so no lock is needed.
struct ComparisonView::Job {
    std::string open, other;
    // Filled by the worker, read after it has finished.
    std::unique_ptr<ConfigurationDiff> diff;
    // Empty when the comparison went through; otherwise a text ready to be shown to the user.
    QString error;
};

namespace {

const QColor kRemovedLine(0xFF, 0xD8, 0xD8);
const QColor kAddedLine(0xD4, 0xF4, 0xD4);
const QColor kHunkLine(0xE4, 0xE4, 0xEC);
const QColor kFillerLine(0xF0, 0xF0, 0xF0);

QString Quoted(const QString& text) { return u'«' + text + u'»'; }

const QString kNoComparison =
    QStringLiteral("Сравнения еще нет: откройте конфигурацию и нажмите «Сравнить с…» "
                   "на странице «Выбор»");
const QString kChooseChange =
    QStringLiteral("Выберите в дереве измененный модуль или объект (они выделены цветом) или строку "
                   "списка удаленных: здесь будут показаны изменения");

// The number of the record an identity ends with ("Documents/35"); empty when
// it ends otherwise.
QString RecordNumber(const std::string& identity) {
    const size_t slash = identity.rfind('/');
    std::string last = identity.substr(slash == std::string::npos ? 0 : slash + 1);
    // Anything from a '#' on is cut off, so "Documents/35#2" gives "35". Without a '#', find
    // returns npos and the whole part stays.
    last = last.substr(0, last.find('#'));
    return QString::fromStdString(last);
}

// The number of a module's object, from its address ("35/form").
QString ModuleNumber(const std::string& address) {
    const auto parsed = ModuleAddress::Parse(address);
    // An address that does not parse, or that belongs to a report, has no object number to show,
    // and the result is empty.
    return parsed && parsed->kind != ModuleAddress::Kind::Report ? QString::number(parsed->number)
                                                                 : QString();
}

QString RecordPath(const RecordChange& r) {
    // The path in the open configuration is preferred; a removed record has none there and is
    // named by its path in the other file.
    return ReadablePath(FromCp1251(r.pathB.empty() ? r.pathA : r.pathB), RecordNumber(r.identity));
}

QString ModulePath(const ModuleChange& m) {
    return ReadablePath(FromCp1251(m.pathB.empty() ? m.pathA : m.pathB), ModuleNumber(m.address));
}

// Opens a configuration for the comparison; the reason in Russian when it
// does not open.
QString OpenForComparison(const std::string& path, MDObTree& tree, CaptionTree& captions) {
    // Both trees are filled by the one call. An unreadable file is told apart from one that opens
    // but holds no metadata, so that the user gets the right reason.
    tree.Open(path, &captions);
    const QString shown = Quoted(QFile::decodeName(QByteArray::fromStdString(path)));
    if (tree.rootError)
        return QStringLiteral("Не удалось открыть конфигурацию %1: %2")
            .arg(shown, CauseText(tree.rootError->code()));
    if (tree.objects.empty())
        return QStringLiteral("В файле %1 нет метаданных конфигурации (поток Main MetaData Stream)")
            .arg(shown);
    return {};
}

void CompareFiles(ComparisonView::Job& job) {
    // These trees end with this function, before the page reads the job, so the diff kept in the
    // job must hold nothing that points into them.
    MDObTree a, b;
    CaptionTree captionsA, captionsB;
    // The order sets the direction of the diff: the other file is A, the old state, and the open
    // one is B, so "added" means present only in the open one. If the first does not open, the
    // second is not tried.
    job.error = OpenForComparison(job.other, a, captionsA);
    if (job.error.isEmpty()) job.error = OpenForComparison(job.open, b, captionsB);
    if (!job.error.isEmpty()) return;
    const ContentsPair contents = ReadContentsForComparison(a, captionsA, b, captionsB);
    job.diff = std::make_unique<ConfigurationDiff>(CompareConfigurations(contents.a, contents.b));
}

// Runs on the worker thread: nothing may escape it.
void Compare(ComparisonView::Job& job) {
    // An exception leaving the thread's function would end the whole program, so it becomes an
    // error text for Finished. The memory case is caught first, because bad_alloc is also a
    // std::exception.
    try {
        CompareFiles(job);
    } catch (const std::bad_alloc&) {
        job.diff.reset();
        job.error = QStringLiteral("Сравнение прервано: не хватило памяти");
    } catch (const std::exception&) {
        job.diff.reset();
        job.error = QStringLiteral("Сравнение прервано из-за внутренней ошибки");
    }
}

// Lines of a diff view with the background of each (invalid: none).
struct Lines {
    QString text;
    std::vector<QColor> colours;
    void Add(const QString& line, const QColor& colour = {}) {
        // The count of colours decides about the line break, not the text, since the first line
        // may be empty: "" followed by "x" has to give two lines. Show relies on one colour per
        // line.
        if (!colours.empty()) text += u'\n';
        text += line;
        colours.push_back(colour);
    }
};

QString Numbered(int number, const std::string& text) {
    // Numbers are padded to five places, so 42 becomes three blanks and "42". A number of 0 or
    // less leaves the places blank, and the text still starts in the same column.
    return (number > 0 ? QString::number(number).rightJustified(5) : QString(5, u' ')) + u' ' +
           FromCp1251(text);
}

QString HunkTitle(const DiffHunk& hunk) {
    QString header = FromCp1251(HunkHeader(hunk));
    if (hunk.procedure.empty()) header += QStringLiteral(" (вне процедур)");
    return header;
}

void Show(QPlainTextEdit* view, const Lines& lines) {
    view->setPlainText(lines.text);
    QList<QTextEdit::ExtraSelection> marks;
    QTextBlock block = view->document()->firstBlock();
    // Blocks and colours are walked in step, as each line added to Lines becomes one block of the
    // document.
    for (const QColor& colour : lines.colours) {
        if (!block.isValid()) break;
        if (colour.isValid()) {
            QTextEdit::ExtraSelection mark;
            mark.format.setBackground(colour);
            mark.format.setProperty(QTextFormat::FullWidthSelection, true);
            // The cursor selects nothing; together with FullWidthSelection that colours the line
            // to the edge of the view, not only under its characters.
            mark.cursor = QTextCursor(block);
            marks.append(mark);
        }
        block = block.next();
    }
    view->setExtraSelections(marks);
}

QPlainTextEdit* DiffText(QWidget* parent, const QString& name) {
    auto* view = new QPlainTextEdit(parent);
    view->setObjectName(name);
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return view;
}

} // namespace

ComparisonView::ComparisonView(AnalysisHost& host, CaptionTreeModel& treeModel, QPushButton& compare,
                               QWidget* parent)
    : QWidget(parent), host(host), model(&treeModel), compareButton(&compare) {
    setObjectName(QStringLiteral("ComparisonPage"));
    compareButton->setToolTip(QStringLiteral("Сравнить открытую конфигурацию с другим файлом"));
    connect(compareButton, &QPushButton::clicked, this, &ComparisonView::AskAndCompare);
    // Kept as a string because the label does not exist until Build, which starts with whatever
    // text is stored by then.
    summaryText = QStringLiteral("Откройте конфигурацию и нажмите «Сравнить с…» на странице «Выбор»");

    // Another configuration (or none) ends the comparison; the model has
    // dropped the marks already.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        // Comes first: the worker's result would belong to the tree that has just gone, so it must
        // not arrive any more.
        Stop();
        summaryText = QStringLiteral("Нажмите «Сравнить с…» на странице «Выбор», чтобы сравнить "
                                     "открытую конфигурацию с другим файлом");
        // Before the first Build there are no widgets, and Clear would use them.
        if (!summary) return;
        Clear();
        summary->setText(summaryText);
    });
}

void ComparisonView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The widgets are made when the page is first shown, so a user who never opens it does not pay
    // for a second tree view.
    Build();
}

void ComparisonView::Build() {
    // The label doubles as the sign that the page is built, which makes a second call harmless.
    if (summary) return;
    auto* contents = new QWidget;
    summary = new QLabel(summaryText, contents);
    summary->setObjectName(QStringLiteral("ComparisonSummary"));
    summary->setWordWrap(true);

    changedOnly = new QCheckBox(QStringLiteral("только измененные"), contents);
    changedOnly->setObjectName(QStringLiteral("ChangedOnlyCheckBox"));
    connect(changedOnly, &QCheckBox::toggled, this, &ComparisonView::ApplyFilter);

    tree = new QTreeView(contents);
    tree->setObjectName(QStringLiteral("ComparisonTree"));
    // The model belongs to the caller, so marks set on it appear in any view that shows it. Hidden
    // and expanded rows belong to this view alone, and the filter works through those.
    tree->setModel(model);
    tree->setHeaderHidden(true);
    tree->setUniformRowHeights(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // As on the start page: a caption is shown whole and the view scrolls sideways.
    tree->setTextElideMode(Qt::ElideNone);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    // With -1 all rows count for the width, not just a limited number of them, so the sideways
    // scroll range fits the longest caption.
    tree->header()->setResizeContentsPrecision(-1);
    tree->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Has to follow setModel, which gives the view a new selection model; a connection made
    // earlier would be tied to the old one.
    connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { ShowRow(current); });

    auto* removedTitle = new QLabel(QStringLiteral("Только в другом файле (удалены):"), contents);
    removed = new QListWidget(contents);
    removed->setObjectName(QStringLiteral("RemovedList"));
    removed->setTextElideMode(Qt::ElideNone);
    removed->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(removed, &QListWidget::currentRowChanged, this, &ComparisonView::ShowRemoved);

    unified = new QCheckBox(QStringLiteral("одним текстом"), contents);
    unified->setObjectName(QStringLiteral("UnifiedSwitch"));
    unified->setToolTip(QStringLiteral("Показать изменения одним текстом (как diff -u) вместо двух колонок"));
    title = new QLabel(contents);
    title->setObjectName(QStringLiteral("DiffTitle"));
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    title->setWordWrap(true); // a long path is wrapped, not cut

    left = DiffText(contents, QStringLiteral("DiffLeft"));
    right = DiffText(contents, QStringLiteral("DiffRight"));
    single = DiffText(contents, QStringLiteral("DiffUnified"));
    // The two columns scroll together.
    connect(left->verticalScrollBar(), &QScrollBar::valueChanged, right->verticalScrollBar(),
            &QScrollBar::setValue);
    // The two connections do not chase each other, because a scroll bar reports a change only when
    // its value really changes.
    connect(right->verticalScrollBar(), &QScrollBar::valueChanged, left->verticalScrollBar(),
            &QScrollBar::setValue);
    auto* sideBySide = new QSplitter(Qt::Horizontal, contents);
    sideBySide->addWidget(left);
    sideBySide->addWidget(right);
    views = new QStackedWidget(contents);
    views->setObjectName(QStringLiteral("DiffViews"));
    // The order matters: the check box is connected straight to the index, so off, 0, shows the
    // two columns and on, 1, shows the single text.
    views->addWidget(sideBySide);
    views->addWidget(single);
    connect(unified, &QCheckBox::toggled, views, &QStackedWidget::setCurrentIndex);

    // The tree above the removed list, their heights as the user drags them.
    auto* removedColumn = new QVBoxLayout;
    removedColumn->setContentsMargins(0, 0, 0, 0);
    removedColumn->addWidget(removedTitle);
    removedColumn->addWidget(removed, 1);
    auto* removedSide = new QWidget(contents);
    removedSide->setLayout(removedColumn);
    auto* treeAndRemoved = new QSplitter(Qt::Vertical, contents);
    treeAndRemoved->setChildrenCollapsible(false);
    treeAndRemoved->addWidget(tree);
    treeAndRemoved->addWidget(removedSide);
    treeAndRemoved->setStretchFactor(0, 3);
    treeAndRemoved->setStretchFactor(1, 1);
    auto* treeColumn = new QVBoxLayout;
    treeColumn->addWidget(changedOnly);
    treeColumn->addWidget(treeAndRemoved, 1);
    auto* treeSide = new QWidget(contents);
    treeSide->setLayout(treeColumn);
    treeColumn->setContentsMargins(0, 0, 0, 0);

    auto* diffHead = new QHBoxLayout;
    diffHead->addWidget(title, 1);
    diffHead->addWidget(unified);
    auto* diffColumn = new QVBoxLayout;
    diffColumn->setContentsMargins(0, 0, 0, 0);
    diffColumn->addLayout(diffHead);
    diffColumn->addWidget(views, 1);
    auto* diffSide = new QWidget(contents);
    diffSide->setLayout(diffColumn);

    auto* split = new QSplitter(Qt::Horizontal, contents);
    split->addWidget(treeSide);
    split->addWidget(diffSide);
    split->setObjectName(QStringLiteral("ComparisonSplitter"));
    split->setChildrenCollapsible(false);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setSizes({400, 600});

    auto* layout = new QVBoxLayout(contents);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(summary);
    layout->addWidget(split, 1);
    PlaceContents(this, contents);
    // Last, because it writes to the title and all three text views made above.
    ShowNote(QString(), kNoComparison);
}

ComparisonView::~ComparisonView() {
    Stop();
    // The provider inside the model points at the marks, so it is taken away before they are
    // destroyed with this page.
    if (marks && model) model->SetMarks(nullptr);
}

void ComparisonView::AskAndCompare() {
    // Asked before the dialog opens, so the user does not pick a file in vain.
    if (host.OpenConfigurationFile().empty()) {
        ShowMessage(window(), MessageKind::Information,
                    QStringLiteral("Сначала откройте конфигурацию: с ней будет сравниваться другой файл"));
        return;
    }
    QFileDialog dialog(window(), QStringLiteral("Сравнить с конфигурацией"));
    dialog.setObjectName(QStringLiteral("CompareDialog"));
    dialog.setNameFilter(QStringLiteral("Файлы конфигурации 1С (*.md)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setOption(QFileDialog::ReadOnly, true);
    if (RunDialog(dialog) != QDialog::Accepted) return;
    const QString path = dialog.selectedFiles().value(0);
    if (!path.isEmpty()) CompareWith(FileSystemPath(path));
}

void ComparisonView::CompareWith(const std::string& otherPath) {
    // The page may not have been shown yet, and Clear needs its widgets. Stop then comes before
    // Clear, so that no earlier job can deliver into the cleared page.
    Build();
    Stop();
    Clear();
    job = std::make_shared<Job>();
    // The path is copied here, on the window's thread; the worker opens the file anew and does not
    // touch the host.
    job->open = host.OpenConfigurationFile();
    job->other = otherPath;
    otherName = QFileInfo(QFile::decodeName(QByteArray::fromStdString(otherPath))).fileName();
    summary->setText(QStringLiteral("подождите: идет сравнение с %1…").arg(Quoted(otherName)));
    compareButton->setEnabled(false);
    // The lambdas hold their own share, so the job survives until the thread is through with it,
    // even when the page has dropped its pointer.
    std::shared_ptr<Job> running = job;
    worker = QThread::create([running] { Compare(*running); });
    // With this page as the context, Finished runs on the window's thread although the signal
    // comes from the worker.
    connect(worker, &QThread::finished, this, [this, running] { Finished(running); });
    worker->start();
    // A QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the parent's
    // parent. Where the page stands elsewhere the cast gives null and nothing is switched.
    if (auto* pages = qobject_cast<QTabWidget*>(parentWidget() ? parentWidget()->parentWidget() : nullptr))
        pages->setCurrentWidget(this);
}

void ComparisonView::Stop() {
    if (!worker) return;
    // Disconnected before the wait, so a worker ending now no longer calls Finished. The wait
    // lasts until the comparison is through, as nothing interrupts it, and the window is blocked
    // for that time.
    worker->disconnect(this);
    worker->wait();
    delete worker;
    worker = nullptr;
    job.reset();
    if (compareButton) compareButton->setEnabled(true);
}

void ComparisonView::Clear() {
    // The order is fixed: the model lets go of the marks, then the marks go, and only then the
    // diff they refer to.
    if (marks && model) model->SetMarks(nullptr);
    marks.reset();
    diff.reset();
    // Emptying the list may report a change of the current row; ShowRemoved ignores it because the
    // diff is already gone.
    removed->clear();
    ShowNote(QString(), kNoComparison);
    ApplyFilter();
}

void ComparisonView::Finished(const std::shared_ptr<Job>& done) {
    // A call that was queued before Stop disconnected the worker may still arrive. Its job is then
    // no longer the current one, and it must not touch the page or a newer worker.
    if (done != job) return;
    // The signal is sent shortly before the thread has ended, and deleting a QThread that still
    // runs ends the program.
    worker->wait();
    delete worker;
    worker = nullptr;
    job.reset();
    compareButton->setEnabled(true);
    if (!done->error.isEmpty() || !done->diff || !model->Tree()) {
        const QString error = done->error.isEmpty() ? QStringLiteral("Сравнение не удалось") : done->error;
        summary->setText(error);
        ShowMessage(window(), MessageKind::Error, error);
        Q_EMIT Compared();
        return;
    }
    // Moved into the page first, because the marks keep a reference to the diff and have to see it
    // at its final place.
    diff = std::move(done->diff);
    marks = std::make_unique<ComparisonMarks>(*diff, *model->Tree());
    // The model gets a plain pointer and does not own the marks, so every path that destroys them
    // must call SetMarks(nullptr) first or have the model drop its provider in Show.
    const ComparisonMarks* shown = marks.get();
    model->SetMarks([shown](const CaptionTree::Item& item, int role) { return shown->Data(item, role); });

    // Changed counts records and modules together, while added and gone count records only: two
    // changed records and one changed module give 3.
    int added = 0, changed = 0, gone = 0, unreadable = 0;
    for (size_t i = 0; i < diff->records.size(); ++i) {
        const RecordChange& r = diff->records[i];
        if (r.change == Change::Added)
            ++added;
        else if (r.change == Change::Removed)
            ++gone;
        else
            ++changed;
        if (r.change == Change::Removed) {
            auto* row = new QListWidgetItem(RecordPath(r), removed);
            row->setToolTip(row->text());
            // Removed records and modules share one list, so the sign tells them apart. Records
            // are stored as -index - 1, which keeps record 0 distinct from module 0: record 0
            // becomes -1 and record 4 becomes -5.
            row->setData(Qt::UserRole, -static_cast<int>(i) - 1);
            row->setForeground(QColor(0xB0, 0x10, 0x10));
        }
    }
    for (size_t i = 0; i < diff->modules.size(); ++i) {
        const ModuleChange& m = diff->modules[i];
        if (m.change == Change::Unreadable)
            ++unreadable;
        else if (m.change == Change::Changed)
            ++changed;
        if (m.change == Change::Removed) {
            auto* row = new QListWidgetItem(ModulePath(m), removed);
            row->setToolTip(row->text());
            row->setData(Qt::UserRole, static_cast<int>(i));
            row->setForeground(QColor(0xB0, 0x10, 0x10));
        }
    }
    QString text;
    if (diff->Same())
        text = QStringLiteral("Открытая конфигурация и %1 совпадают").arg(Quoted(otherName));
    else
        text =
            QStringLiteral("Сравнение с %1: изменено %2, добавлено %3, удалено %4; модулей без изменений %5")
                .arg(Quoted(otherName))
                .arg(changed)
                .arg(added)
                .arg(gone)
                .arg(diff->sameModules);
    // Reported even after a verdict, as a module that could not be read was not compared.
    if (unreadable > 0) text += QStringLiteral("; не прочитано модулей: %1").arg(unreadable);
    if (!diff->stopped.empty()) text += QStringLiteral("; ") + QString::fromUtf8(diff->stopped);
    summary->setText(text);
    // Opens the first top row, so that the marks below it are in sight at once.
    if (model->rowCount() > 0) tree->expand(model->index(0, 0));
    ApplyFilter();
    ShowNote(QString(), diff->Same() ? QStringLiteral("Различий нет") : kChooseChange);
    Q_EMIT Compared();
}

// Without marks the filter is off whatever the box says; otherwise every row would count as
// unchanged and the tree would look empty.
void ComparisonView::ApplyFilter() { FilterBelow(QModelIndex(), changedOnly->isChecked() && marks); }

void ComparisonView::FilterBelow(const QModelIndex& parent, bool only) {
    if (!model) return;
    const int rows = model->rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        // The depth note has no item, so it finds no mark and is hidden while the filter is on.
        const ComparisonMarks::Mark* mark = marks ? marks->Find(CaptionTreeModel::ItemOf(index)) : nullptr;
        const bool hide = only && !mark;
        tree->setRowHidden(row, parent, hide);
        // Only rows with changes somewhere below are opened. A changed row stays as it was, since
        // its own text is what the user wants to see.
        if (only && mark && mark->kind == ComparisonMarks::Kind::Below) tree->expand(index);
        // Rows below an unmarked row have no marks either; they only need
        // showing again once the filter is off.
        if (mark || !only) FilterBelow(index, only);
    }
}

void ComparisonView::ShowRow(const QModelIndex& index) {
    // Before a comparison, and after Clear, the selection changes nothing in the panes, which keep
    // their hint.
    if (!diff) return;
    const ComparisonMarks::Mark* mark = marks ? marks->Find(CaptionTreeModel::ItemOf(index)) : nullptr;
    const QString caption = index.data(Qt::DisplayRole).toString();
    if (!mark) {
        const CaptionTree::Item* item = CaptionTreeModel::ItemOf(index);
        // An item with a stream is a module and gets its own wording; any other row is described
        // together with its modules.
        const bool module = item && item->data && item->data->stream;
        ShowNote(caption, module ? QStringLiteral("Модуль не изменился")
                                 : QStringLiteral("Без изменений: ни объект, ни его модули не изменились"));
        return;
    }
    if (mark->module >= 0)
        ShowModule(diff->modules[static_cast<size_t>(mark->module)]);
    else if (mark->record >= 0)
        ShowRecord(diff->records[static_cast<size_t>(mark->record)]);
    else
        ShowNote(caption, QStringLiteral("Изменения внутри: раскройте ветвь"));
}

void ComparisonView::ShowRemoved(int row) {
    // When the list is emptied or loses its current row, the row is -1 and item() gives null,
    // which ends the call.
    const QListWidgetItem* item = diff ? removed->item(row) : nullptr;
    if (!item) return;
    // Undoes the numbering made in Finished: -5 leads to record 4, and 4 to module 4.
    const int at = item->data(Qt::UserRole).toInt();
    if (at >= 0)
        ShowModule(diff->modules[static_cast<size_t>(at)]);
    else
        ShowRecord(diff->records[static_cast<size_t>(-at - 1)]);
}

void ComparisonView::ShowNote(const QString& heading, const QString& text) {
    title->setText(heading);
    Lines note;
    // An empty text adds no line, which leaves the panes blank.
    if (!text.isEmpty()) note.Add(text);
    // A note is read whole in a narrow pane; a text keeps its lines.
    for (QPlainTextEdit* view : {left, right, single}) {
        // Wrapping stays on until ShowModule turns it off again; all three views are set, so
        // switching between columns and single text shows the same note.
        view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        Show(view, note);
    }
}

void ComparisonView::ShowRecord(const RecordChange& r) {
    const QString path = RecordPath(r);
    QString text;
    switch (r.change) {
    case Change::Added: text = QStringLiteral("Есть только в открытой конфигурации"); break;
    case Change::Removed: text = QStringLiteral("Есть только в %1").arg(Quoted(otherName)); break;
    // A record can differ in several ways at once, so the parts are collected one by one, each
    // with the old value from A and the new one from B.
    default:
        if (r.renamed)
            text += QStringLiteral("Переименован: было «%1», стало «%2»\n")
                        .arg(FromCp1251(r.nameA), FromCp1251(r.nameB));
        if (r.propertiesChanged)
            text += QStringLiteral("Свойства изменены:\n  было:  %1\n  стало: %2")
                        .arg(FromCp1251(r.propertiesA), FromCp1251(r.propertiesB));
        if (r.referencesChanged)
            text += QStringLiteral("\nСсылки изменены:\n  было:  %1\n  стало: %2")
                        .arg(FromCp1251(r.referencesA), FromCp1251(r.referencesB));
        break;
    }
    ShowNote(QStringLiteral("%1 — %2").arg(path, QString::fromUtf8(ChangeName(r.change))), text);
}

void ComparisonView::ShowModule(const ModuleChange& m) {
    const QString path = ModulePath(m);
    // Handled before anything reads the hunks, since there was no comparison of lines. Either side
    // or both can have a reason, and each is named with its file.
    if (m.change == Change::Unreadable) {
        QString text = QStringLiteral("Модуль не прочитан, его текст не сравнивался.");
        if (!m.errorA.empty())
            text += QStringLiteral("\nВ %1: %2").arg(Quoted(otherName), QString::fromUtf8(m.errorA));
        if (!m.errorB.empty())
            text += QStringLiteral("\nВ открытой конфигурации: %1").arg(QString::fromUtf8(m.errorB));
        ShowNote(QStringLiteral("%1 — не прочитан").arg(path), text);
        return;
    }
    title->setText(QStringLiteral("%1 — %2: +%3 −%4 строк")
                       .arg(path, QString::fromUtf8(ChangeName(m.change)))
                       .arg(m.diff.added)
                       .arg(m.diff.removed));
    // Wrapped lines would take up different heights on the two sides and spoil the match between
    // the columns, so the wrapping set by a note is undone.
    for (QPlainTextEdit* view : {left, right, single}) view->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Each step below adds equally many lines to a and b, which keeps them level while scrolling;
    // u has its own length.
    Lines a, b, u;
    for (const DiffHunk& hunk : m.diff.hunks) {
        const QString header = HunkTitle(hunk);
        a.Add(header, kHunkLine);
        b.Add(header, kHunkLine);
        u.Add(header, kHunkLine);
        // Removed and added lines side by side, the shorter run padded.
        size_t i = 0;
        const std::vector<DiffLine>& lines = hunk.lines;
        while (i < lines.size()) {
            if (lines[i].kind == ' ') {
                a.Add(Numbered(lines[i].lineA, lines[i].text));
                b.Add(Numbered(lines[i].lineB, lines[i].text));
                // The single text has room for one number, and an unchanged line shows the one it
                // has in the open configuration.
                u.Add(u' ' + Numbered(lines[i].lineB, lines[i].text));
                ++i;
                continue;
            }
            // A run of removed lines and the added run right after it are taken as one change.
            // Either run may be empty.
            size_t removedEnd = i;
            while (removedEnd < lines.size() && lines[removedEnd].kind == '-') ++removedEnd;
            size_t addedEnd = removedEnd;
            while (addedEnd < lines.size() && lines[addedEnd].kind == '+') ++addedEnd;
            const size_t removedCount = removedEnd - i, addedCount = addedEnd - removedEnd;
            // With three lines removed and one added, the loop runs three times: the left column
            // gets three removed lines, the right one the added line and two fillers.
            for (size_t k = 0; k < std::max(removedCount, addedCount); ++k) {
                if (k < removedCount)
                    a.Add(Numbered(lines[i + k].lineA, lines[i + k].text), kRemovedLine);
                else
                    a.Add(QString(), kFillerLine);
                if (k < addedCount)
                    b.Add(Numbered(lines[removedEnd + k].lineB, lines[removedEnd + k].text), kAddedLine);
                else
                    b.Add(QString(), kFillerLine);
            }
            // The single text needs no fillers: the same change takes four lines there, first the
            // three removed, then the one added.
            for (size_t k = i; k < removedEnd; ++k)
                u.Add(u'-' + Numbered(lines[k].lineA, lines[k].text), kRemovedLine);
            for (size_t k = removedEnd; k < addedEnd; ++k)
                u.Add(u'+' + Numbered(lines[k].lineB, lines[k].text), kAddedLine);
            // The loop ends because each line is of kind ' ', '-' or '+', so at least one line has
            // been passed by now.
            i = addedEnd;
        }
    }
    // A side without the module, or a text without lines, says so rather
    // than stay blank.
    const auto note = [](const QString& text) {
        Lines lines;
        lines.Add(text);
        return lines;
    };
    if (m.diff.hunks.empty()) {
        const QString why = m.change == Change::Added ? QStringLiteral("Модуль добавлен; его текст пуст")
                            : m.change == Change::Removed
                                ? QStringLiteral("Модуль удален; его текст был пуст")
                                : QStringLiteral("Строки модуля не изменились");
        // No hunks means there is nothing to put side by side, so all three views get the same
        // sentence.
        a = b = u = note(why);
    } else if (m.change == Change::Added) {
        // Only the side that lacks the module is replaced, as it would hold nothing but titles and
        // fillers; the other side and the single text keep the lines.
        a = note(QStringLiteral("Модуль добавлен: в %1 его нет").arg(Quoted(otherName)));
    } else if (m.change == Change::Removed) {
        b = note(QStringLiteral("Модуль удален: в открытой конфигурации его нет"));
    }
    Show(left, a);
    Show(right, b);
    Show(single, u);
}

} // namespace kesta
