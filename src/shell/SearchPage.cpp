#include "shell/SearchPage.h"

#include "config/DialogStream.h"
#include "config/MetadataCatalog.h"
#include "index/CodeModel.h"
#include "index/ModuleScan.h"
#include "language/Builtins.h"
#include "platform/qt/Cp1251Text.h"
#include "shell/FormControls.h"
#include "shell/IndexBuilder.h"
#include "shell/SearchResultsModel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <mutex>
#include <utility>

namespace kesta {
namespace {

template <class W> W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The text column with its hit drawn bold on a yellow ground.
class HitDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QVariant range = index.data(SearchResultsModel::kHitRangeRole);
        if (index.column() != SearchResultsModel::kText || !range.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString text = item.text;
        item.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

        const QPoint hit = range.toPoint();
        const int start = std::clamp(hit.x(), 0, static_cast<int>(text.size()));
        const int length = std::clamp(hit.y(), 0, static_cast<int>(text.size()) - start);
        const QRect box =
            style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget).adjusted(2, 0, -2, 0);
        painter->save();
        painter->setClipRect(box);
        const bool selected = option.state & QStyle::State_Selected;
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        QFont bold = item.font;
        bold.setBold(true);
        const QFontMetrics plain(item.font), strong(bold);
        int x = box.left();
        const int baseline = box.top() + (box.height() + plain.ascent() - plain.descent()) / 2;
        const QString before = text.left(start), found = text.mid(start, length),
                      after = text.mid(start + length);
        painter->setFont(item.font);
        painter->drawText(x, baseline, before);
        x += plain.horizontalAdvance(before);
        const int width = strong.horizontalAdvance(found);
        painter->fillRect(QRect(x, box.top() + 1, width, box.height() - 2), QColor(255, 230, 80));
        painter->setPen(Qt::black);
        painter->setFont(bold);
        painter->drawText(x, baseline, found);
        x += width;
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(item.font);
        painter->drawText(x, baseline, after);
        painter->restore();
    }
};

// The list: a module's heading row drawn across all columns.
class ResultsView : public QTreeView {
public:
    using QTreeView::QTreeView;

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override {
        if (!index.data(SearchResultsModel::kHeadingRole).toBool()) {
            QTreeView::drawRow(painter, option, index);
            return;
        }
        const QRect row(0, option.rect.top(), viewport()->width(), option.rect.height());
        const bool selected =
            selectionModel() && selectionModel()->isRowSelected(index.row(), index.parent());
        painter->save();
        painter->fillRect(row, selected ? option.palette.highlight() : QBrush(QColor(232, 226, 206)));
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QString title = model()->index(index.row(), 0).data().toString();
        painter->drawText(row.adjusted(4 - horizontalOffset(), 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          title);
        painter->restore();
    }
};

// Holds a one-line label, as wide as the holder is. A label's new text asks
// for its parent's layout to be redone, and that request climbs from layout
// to layout up to the window's tab widget, which then repaints all of itself,
// tabs and page. The holder passes the request on only when the line's height
// changes: its width is the page's whatever the text, a longer text being
// cut at the page's edge as before.
class LineHolder : public QWidget {
public:
    LineHolder(QLabel* line, QWidget* parent) : QWidget(parent), line(line), height(LineHeight()) {
        line->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {0, height}; }
    QSize minimumSizeHint() const override { return {0, height}; }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest) {
            if (const int now = LineHeight(); now != height) {
                height = now;
                updateGeometry();
            }
            return true;
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent*) override { line->setGeometry(rect()); }

private:
    int LineHeight() const { return line->sizeHint().height(); }

    QLabel* line;
    int height;
};

// Hands the modules' hits to the page's thread: they gather under a lock and
// one wake-up is posted for as many as gather before the page takes them, so
// a search over thousands of modules costs the page a few events, not one
// per module.
class PostingSink : public SearchSink {
public:
    using Deliver = std::function<void(size_t, std::vector<SearchHit>)>;
    // Hands over at most `cap` hits; the rest are dropped as they come.
    PostingSink(QObject* page, size_t cap, Deliver deliver)
        : page(page), left(cap), shared(std::make_shared<Shared>()) {
        shared->deliver = std::move(deliver);
    }
    void ModuleHits(size_t module, std::vector<SearchHit> hits) override {
        // Calls come one at a time: `left` needs no lock.
        if (left == 0) return;
        if (hits.size() > left) {
            hits.resize(left);
            hits.shrink_to_fit();
        }
        left -= hits.size();
        {
            const std::lock_guard lock(shared->mutex);
            shared->gathered.emplace_back(module, std::move(hits));
            if (shared->wakePosted) return;
            shared->wakePosted = true;
        }
        QMetaObject::invokeMethod(
            page,
            [s = shared] {
                std::vector<std::pair<size_t, std::vector<SearchHit>>> batch;
                {
                    const std::lock_guard lock(s->mutex);
                    batch.swap(s->gathered);
                    s->wakePosted = false;
                }
                for (auto& [module, hits] : batch) s->deliver(module, std::move(hits));
            },
            Qt::QueuedConnection);
    }

private:
    struct Shared {
        std::mutex mutex;
        std::vector<std::pair<size_t, std::vector<SearchHit>>> gathered;
        bool wakePosted = false;
        Deliver deliver;
    };
    QObject* page;
    size_t left;
    std::shared_ptr<Shared> shared;
};

QString ModulesWord(size_t n) {
    const size_t tens = n % 100, ones = n % 10;
    if (tens >= 11 && tens <= 14) return QStringLiteral("модулях");
    return ones == 1 ? QStringLiteral("модуле") : QStringLiteral("модулях");
}

} // namespace

SearchPage::SearchPage(ModuleNavigator& navigator, QWidget* window, QStatusBar* statusBar)
    : QObject(window), navigator(navigator) {
    setObjectName(QStringLiteral("SearchPage"));
    builder = new IndexBuilder(statusBar, this);
    counts = Named(new QLabel(statusBar), "SearchCounts");
    statusBar->addPermanentWidget(counts);
    page = Named(new QWidget, "TabSheetSearch");
    page->installEventFilter(this);
    model = new SearchResultsModel(this);
    flushTimer = new QTimer(this);
    flushTimer->setSingleShot(true);
    connect(flushTimer, &QTimer::timeout, this, &SearchPage::Flush);
    ConnectKeys(window);
    connect(builder, &IndexBuilder::Built, this, &SearchPage::Built);
    connect(builder, &IndexBuilder::Failed, this, &SearchPage::IndexFailed);
    connect(builder, &IndexBuilder::ModulesChecked, this, &SearchPage::ModulesChecked);
    navigator.OnCtrlClick([this] { GoToDefinition(); });
}

void SearchPage::SetCountsVisible(bool shown) { counts->setVisible(shown); }

SearchPage::~SearchPage() {
    ++generation;
    if (worker.joinable()) {
        worker.request_stop();
        worker.join();
    }
}

void SearchPage::Build() {
    if (list) return;
    auto* p = new QWidget;
    text = Named(new QLineEdit(p), "SearchText");
    text->setPlaceholderText(QStringLiteral("Что искать во всех модулях"));
    text->setClearButtonEnabled(true);
    findButton = Named(new QPushButton(QStringLiteral("Найти"), p), "SearchFind");
    stopButton = Named(new QPushButton(QStringLiteral("Стоп"), p), "SearchStop");
    stopButton->setEnabled(false);
    wholeWords = Named(new QCheckBox(QStringLiteral("Целые слова"), p), "SearchWholeWords");
    matchCase = Named(new QCheckBox(QStringLiteral("Учитывать регистр"), p), "SearchMatchCase");
    regex = Named(new QCheckBox(QStringLiteral("Регулярное выражение"), p), "SearchRegex");
    scope = Named(new QComboBox(p), "SearchScope");
    scope->addItem(QStringLiteral("Все модули"), unsigned{kScopeAll});
    scope->addItem(QStringLiteral("Глобальный модуль"), unsigned{kScopeGlobal});
    scope->addItem(QStringLiteral("Модули форм"), unsigned{kScopeForms});
    scope->addItem(QStringLiteral("Модули объектов"), unsigned{kScopeObjects});
    scope->addItem(QStringLiteral("Описания"), unsigned{kScopeDescriptions});
    caption = Named(new QLabel(p), "SearchCaption");
    message = Named(new QLabel(p), "SearchMessage");
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message->hide();
    Tell(told, toldError);

    list = Named(new ResultsView(p), "SearchResults");
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setModel(model);
    list->setItemDelegate(new HitDelegate(list));
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->header()->setStretchLastSection(true);
    list->header()->resizeSection(SearchResultsModel::kLine, 70);
    list->header()->resizeSection(SearchResultsModel::kProcedure, 150);
    list->header()->resizeSection(SearchResultsModel::kLabels, 90);
    list->setToolTip(QStringLiteral("Enter или двойной щелчок: показать место в схеме модуля; "
                                    "F4 / Shift+F4: следующее / предыдущее"));
    list->installEventFilter(this);

    auto* line = new QHBoxLayout;
    line->addWidget(text, 1);
    line->addWidget(findButton);
    line->addWidget(stopButton);
    auto* options = new QHBoxLayout;
    options->addWidget(wholeWords);
    options->addWidget(matchCase);
    options->addWidget(regex);
    options->addStretch(1);
    options->addWidget(new QLabel(QStringLiteral("Где:"), p));
    options->addWidget(scope);
    auto* layout = new QVBoxLayout(p);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(line);
    layout->addLayout(options);
    layout->addWidget(message);
    layout->addWidget(new LineHolder(caption, p));
    layout->addWidget(list, 1);

    connect(findButton, &QPushButton::clicked, this, &SearchPage::Search);
    connect(text, &QLineEdit::returnPressed, this, &SearchPage::Search);
    connect(stopButton, &QPushButton::clicked, this, &SearchPage::StopSearch);
    connect(list, &QTreeView::doubleClicked, this, &SearchPage::OpenRow);
    PlaceContents(page, p);
}

void SearchPage::ConnectKeys(QWidget* window) {
    const struct {
        const char* name;
        QKeySequence keys;
        void (SearchPage::*handler)();
    } keys[] = {
        {"ShortcutFindInAll", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), &SearchPage::FindInAll},
        {"ShortcutDefinition", QKeySequence(Qt::Key_F12), &SearchPage::GoToDefinition},
        {"ShortcutUsages", QKeySequence(Qt::SHIFT | Qt::Key_F12), &SearchPage::FindUsages},
        {"ShortcutBack", QKeySequence(Qt::ALT | Qt::Key_Left), &SearchPage::GoBack},
        {"ShortcutForward", QKeySequence(Qt::ALT | Qt::Key_Right), &SearchPage::GoForward},
    };
    for (const auto& k : keys) {
        auto* shortcut = Named(new QShortcut(k.keys, window), k.name);
        connect(shortcut, &QShortcut::activated, this, k.handler);
    }
    auto* next = Named(new QShortcut(QKeySequence(Qt::Key_F4), window), "ShortcutNextHit");
    connect(next, &QShortcut::activated, this, [this] { StepHit(1); });
    auto* previous =
        Named(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F4), window), "ShortcutPreviousHit");
    connect(previous, &QShortcut::activated, this, [this] { StepHit(-1); });
}

bool SearchPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == page && event->type() == QEvent::Show) Build();
    if (watched == list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OpenRow(list->currentIndex());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// --- the index ---------------------------------------------------------------

void SearchPage::FileOpened(const QString& path) {
    ++generation;
    if (worker.joinable()) {
        worker.request_stop();
        worker.join();
    }
    searching = false;
    if (stopButton) stopButton->setEnabled(false);
    history.Clear();
    currentHit = -1;
    pending.clear();
    resetTo.reset();
    flushTimer->stop();
    model->Reset(nullptr);
    model->FreeRemoved();
    if (caption) caption->clear();
    counts->clear();
    indexNote.clear();
    Tell({});
    builder->Start(path);
}

std::shared_ptr<const ConfigIndex> SearchPage::Index() const { return builder->Index(); }
bool SearchPage::IndexBuilding() const { return builder->Building(); }

void SearchPage::Built(std::shared_ptr<const ConfigIndex> index) {
    QStringList unread;
    for (const IndexedModule& module : index->Modules())
        if (module.Unread() || module.problem != ModuleProblem::None)
            unread << FromCp1251(module.Title()) + QStringLiteral(": ") +
                          QString::fromUtf8(DescribeProblem(module));
    if (!unread.isEmpty()) {
        const qsizetype shown = std::min<qsizetype>(unread.size(), 5);
        indexNote = QStringLiteral("Прочитаны не все модули (%1): ").arg(unread.size()) +
                    unread.mid(0, shown).join(QStringLiteral("; ")) +
                    (unread.size() > shown ? QStringLiteral("; ...") : QString());
        Tell(indexNote);
    }
    Q_EMIT IndexReady();
    if (pendingSearch) {
        pendingSearch = false;
        Search();
    }
}

void SearchPage::IndexFailed(const QString& reason) {
    indexNote = QStringLiteral("Поиск по модулям недоступен: ") + reason;
    pendingSearch = false;
    Tell(indexNote, true);
    Q_EMIT IndexReady();
}

void SearchPage::Tell(const QString& text, bool error) {
    told = text;
    toldError = error;
    if (!message) return;
    message->setStyleSheet(error ? QStringLiteral("color: #b00000;") : QString());
    message->setText(text);
    message->setVisible(!text.isEmpty());
}

// --- search --------------------------------------------------------------------

void SearchPage::FindInAll() {
    Build();
    const ViewPlace place = navigator.CurrentPlace();
    if (!place.selected.empty() && place.selected.find('\r') == std::string::npos &&
        place.selected.find('\n') == std::string::npos)
        text->setText(FromCp1251(place.selected));
    if (auto* tabs =
            qobject_cast<QTabWidget*>(page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr))
        tabs->setCurrentWidget(page);
    text->setFocus();
    text->selectAll();
    if (!place.selected.empty() && !text->text().isEmpty()) Search();
}

void SearchPage::Search() {
    Build();
    const std::shared_ptr<const ConfigIndex> index = builder->Index();
    if (!index) {
        if (builder->Building()) {
            pendingSearch = true;
            Tell(QStringLiteral("Идет чтение модулей: поиск начнется, как только оно закончится"));
        } else {
            Tell(indexNote.isEmpty() ? QStringLiteral("Откройте конфигурацию или внешний отчет") : indexNote,
                 true);
        }
        return;
    }
    const SearchOptions options{wholeWords->isChecked(), matchCase->isChecked(), regex->isChecked()};
    auto pattern = std::make_shared<SearchPattern>(ToCp1251(text->text()), options);
    if (!pattern->Valid()) {
        Tell(QString::fromUtf8(pattern->Error()), true);
        if (pattern->ErrorPosition() >= 0) {
            text->setFocus();
            text->setCursorPosition(pattern->ErrorPosition());
        }
        return;
    }
    if (pattern->Empty()) {
        Tell(QStringLiteral("Введите текст для поиска"));
        return;
    }
    Tell(indexNote);
    const unsigned where = scope->currentData().toUInt();
    Run(
        index,
        [index, pattern, where](SearchSink& sink, std::stop_token stop) {
            return SearchIndex(*index, *pattern, where, sink, stop);
        },
        QStringLiteral("Поиск «%1»").arg(text->text()));
}

void SearchPage::Run(std::shared_ptr<const ConfigIndex> index, Job job, const QString& newTitle) {
    Build();
    const unsigned started = ++generation;
    if (worker.joinable()) {
        worker.request_stop();
        worker.join();
    }
    pending.clear();
    // The list keeps the last search's rows until the first flush: emptied
    // now, it would be painted empty and lose and regain its scroll bar,
    // relaid and repainted twice before the new hits come.
    resetTo = std::move(index);
    flushTimer->start(kFirstFlushMs);
    currentHit = -1;
    title = newTitle;
    caption->setText(title + QStringLiteral(": идет поиск..."));
    searching = true;
    stopButton->setEnabled(true);
    ShowCounts();
    worker = std::jthread([this, started, job = std::move(job)](std::stop_token stop) {
        PostingSink sink(this, listedHits, [this, started](size_t module, std::vector<SearchHit> hits) {
            Deliver(started, module, std::move(hits));
        });
        auto summary = std::make_shared<SearchSummary>();
        // Nothing may leave the thread: a search that fails ends with its reason.
        try {
            *summary = job(sink, stop);
        } catch (const std::bad_alloc&) {
            summary->limit = "поиск остановлен: недостаточно памяти";
        } catch (const std::exception& e) {
            summary->limit = std::string("поиск остановлен: ") + e.what();
        }
        QMetaObject::invokeMethod(
            this, [this, started, summary] { Finished(started, std::move(*summary)); }, Qt::QueuedConnection);
    });
    model->FreeRemoved(); // while the search runs
}

void SearchPage::Deliver(unsigned started, size_t module, std::vector<SearchHit> hits) {
    if (started != generation) return;
    pending.emplace_back(module, std::move(hits));
    // The list takes the hits in batches, each in one insertion and one
    // painting: the first soon after they come (a search that ends sooner
    // shows all its hits at once), the rest every flush interval.
    if (!flushTimer->isActive()) flushTimer->start(model->ModuleCount() == 0 ? kFirstFlushMs : kFlushMs);
}

void SearchPage::Flush() {
    flushTimer->stop();
    if (resetTo) model->Reset(std::exchange(resetTo, nullptr));
    if (pending.empty()) return;
    model->AppendModules(std::move(pending));
    pending.clear();
    ShowCounts();
}

void SearchPage::Finished(unsigned started, SearchSummary summary) {
    if (started != generation) return;
    if (worker.joinable()) worker.join();
    Flush();
    searching = false;
    stopButton->setEnabled(false);
    QString note = title + QStringLiteral(": найдено %1 в %2 %3")
                               .arg(summary.hits)
                               .arg(summary.modulesWithHits)
                               .arg(ModulesWord(summary.modulesWithHits));
    if (summary.hits > listedHits) note += QStringLiteral("; показаны первые %1 вхождений").arg(listedHits);
    if (summary.stopped || !summary.limit.empty()) note += QStringLiteral(" (поиск остановлен)");
    caption->setText(note);
    // Unread modules are told by the index's note already; a search its
    // bound stopped is told here.
    if (!summary.limit.empty()) {
        QString limit = QString::fromUtf8(summary.limit.data(), static_cast<qsizetype>(summary.limit.size()));
        limit[0] = limit[0].toUpper();
        Tell((indexNote.isEmpty() ? QString() : indexNote + u'\n') + limit, true);
    }
    ShowCounts();
    Q_EMIT SearchFinished();
}

void SearchPage::StopSearch() {
    if (worker.joinable()) worker.request_stop();
}

void SearchPage::ShowCounts() {
    // The rows of the last search still shown do not count.
    const size_t hits = resetTo ? 0 : model->HitCount(), modules = resetTo ? 0 : model->ModuleCount();
    counts->setText(QStringLiteral("Найдено: %1 в %2 %3").arg(hits).arg(modules).arg(ModulesWord(modules)));
}

// --- places --------------------------------------------------------------------

std::optional<ModulePlace> SearchPage::PlaceOf(size_t module, uint32_t offset, uint32_t length) const {
    const std::shared_ptr<const ConfigIndex> index = builder->Index();
    if (!index || module >= index->Modules().size()) return std::nullopt;
    const IndexedModule& indexed = index->Modules()[module];
    const std::optional<ModuleAddress> address = ModuleAddress::Parse(indexed.address);
    if (!address) return std::nullopt;
    return ModulePlace::AtOffset(*address, indexed, offset, length);
}

void SearchPage::Jump(const ModulePlace& target) {
    const auto from = Here();
    if (!navigator.OpenModuleAt(target)) {
        counts->setText(QStringLiteral("Модуль не показан: в открытом файле его нет"));
        return;
    }
    if (from) history.Left(*from);
}

void SearchPage::GoBack() {
    if (const auto target = history.Back(Here())) navigator.OpenModuleAt(*target);
}

void SearchPage::GoForward() {
    if (const auto target = history.Forward(Here())) navigator.OpenModuleAt(*target);
}

// --- hits ------------------------------------------------------------------------

void SearchPage::OpenRow(const QModelIndex& row) {
    const SearchResultsModel::HitRef* hit = model->HitAt(row);
    if (!hit) return;
    currentHit = model->HitNumber(row);
    if (hit->hit.control >= 0) {
        // A dialog formula: its form's module opens, the formula is told.
        if (const auto place = PlaceOf(hit->module, 0, 0)) Jump(*place);
        Tell(QStringLiteral("Формула элемента диалога «%1»: %2")
                 .arg(model->data(row.siblingAtColumn(SearchResultsModel::kProcedure)).toString(),
                      model->data(row.siblingAtColumn(SearchResultsModel::kText)).toString()));
        return;
    }
    if (const auto place = PlaceOf(hit->module, hit->hit.offset, hit->hit.length)) Jump(*place);
}

void SearchPage::StepHit(int step) {
    const size_t hits = model->HitCount();
    if (hits == 0) return;
    long n = currentHit < 0 ? (step > 0 ? 0 : static_cast<long>(hits) - 1) : currentHit + step;
    // Past the last hit comes the first again, and the other way round.
    n = (n % static_cast<long>(hits) + static_cast<long>(hits)) % static_cast<long>(hits);
    const QModelIndex row = model->RowOfHit(static_cast<size_t>(n));
    Build();
    list->setCurrentIndex(row);
    list->scrollTo(row);
    OpenRow(row);
}

// --- definitions and usages -------------------------------------------------

bool SearchPage::WordAtCaret(std::string& word, size_t& module) const {
    const std::shared_ptr<const ConfigIndex> index = builder->Index();
    const ViewPlace here = navigator.CurrentPlace();
    const int found = index && here.place ? index->FindModule(here.place->address.ToString()) : -1;
    if (found < 0) {
        counts->setText(index ? QStringLiteral("Курсор не стоит в тексте модуля")
                              : QStringLiteral("Модули еще не прочитаны"));
        return false;
    }
    module = static_cast<size_t>(found);
    word = std::string(kesta::WordAt(here.lineText, static_cast<size_t>(std::max(here.column0, 0))));
    if (word.empty()) {
        counts->setText(QStringLiteral("Под курсором нет имени"));
        return false;
    }
    return true;
}

void SearchPage::JumpToDefinition(const Definition& definition) {
    const std::shared_ptr<const ConfigIndex> index = builder->Index();
    if (!index) return;
    const ProcedureInfo& procedure = index->Procedure(definition);
    if (const auto place =
            PlaceOf(definition.module, procedure.offset, static_cast<uint32_t>(procedure.name.size())))
        Jump(*place);
}

std::optional<CodeSymbol> SearchPage::SymbolAtCaret(size_t module) const {
    const std::shared_ptr<const ConfigIndex> index = builder->Index();
    const ViewPlace here = navigator.CurrentPlace();
    if (!index || !here.place || module >= index->Modules().size()) return std::nullopt;
    const ModuleModel* model = index->Modules()[module].model.get();
    if (!model) return std::nullopt;
    const language::NameUse* use = UseAt(*model, here.place->offset);
    if (!use) return std::nullopt;
    return SymbolOfUse(*index, module, *use);
}

// What F12 says of a symbol that no module declares.
QString SearchPage::DescribeSymbol(const CodeSymbol& symbol) const {
    const std::shared_ptr<const ConfigIndex> index = builder->Index();
    QString text = QString::fromUtf8(SymbolKindText(symbol.kind)) + QStringLiteral(" «") +
                   FromCp1251(SymbolName(*index, symbol)) + QStringLiteral("»");
    if (symbol.kind == CodeSymbol::Kind::Control) {
        const Dialog* dialog = index->Modules()[static_cast<size_t>(symbol.module)].dialog.get();
        if (dialog && symbol.index < dialog->controls.size()) {
            const DialogControl& c = dialog->controls[symbol.index];
            text += QStringLiteral(": %1 «%2»").arg(FromCp1251(c.type), FromCp1251(c.caption));
            if (!c.formula.empty()) text += QStringLiteral(", формула: ") + FromCp1251(c.formula);
        }
    } else if (symbol.kind == CodeSymbol::Kind::Builtin && symbol.index < AllBuiltins().size()) {
        text += QStringLiteral(": ") + QString::fromUtf8(AllBuiltins()[symbol.index].description);
    } else if (symbol.kind == CodeSymbol::Kind::Metadata ||
               symbol.kind == CodeSymbol::Kind::MetadataAttribute) {
        text += QStringLiteral(" (дерево метаданных)");
    }
    return text;
}

void SearchPage::GoToDefinition() {
    std::string word;
    size_t module = 0;
    if (!WordAtCaret(word, module)) return;
    const std::shared_ptr<const ConfigIndex> index = builder->Index();
    // Procedures go by the list below: a module with two of one name offers both.
    if (const std::optional<CodeSymbol> symbol = SymbolAtCaret(module);
        symbol && symbol->kind != CodeSymbol::Kind::Procedure) {
        if (const std::optional<CodePlace> at = DeclarationOf(*index, *symbol)) {
            if (const auto place = PlaceOf(at->module, at->offset,
                                           static_cast<uint32_t>(SymbolName(*index, *symbol).size())))
                Jump(*place);
            return;
        }
        const MetadataCatalog& catalog = index->Catalog();
        if ((symbol->kind == CodeSymbol::Kind::Metadata ||
             symbol->kind == CodeSymbol::Kind::MetadataAttribute) &&
            symbol->index < catalog.Objects().size()) {
            const MetadataObject& object = catalog.Objects()[symbol->index];
            const int32_t number =
                symbol->kind == CodeSymbol::Kind::Metadata || symbol->member >= object.attributes.size()
                    ? object.number
                    : object.attributes[symbol->member].number;
            if (navigator.ShowMetadataRecord(number)) {
                counts->setText(DescribeSymbol(*symbol));
                return;
            }
        }
        counts->setText(DescribeSymbol(*symbol));
        return;
    }
    const std::vector<Definition> found = index->FindDefinitions(module, word);
    if (found.empty()) {
        counts->setText(QStringLiteral("Процедура или функция «%1» не найдена").arg(FromCp1251(word)));
        return;
    }
    if (found.size() == 1) {
        JumpToDefinition(found.front());
        return;
    }
    auto* menu = Named(new QMenu(page->window()), "DefinitionChoice");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const Definition& d : found) {
        const ProcedureInfo& p = index->Procedure(d);
        QAction* action = menu->addAction(FromCp1251(index->Modules()[d.module].Title()) +
                                          QStringLiteral(", стр. %1: ").arg(p.line) + FromCp1251(p.name));
        connect(action, &QAction::triggered, this, [this, d] { JumpToDefinition(d); });
    }
    menu->popup(QCursor::pos());
}

void SearchPage::FindUsages() {
    std::string word;
    size_t module = 0;
    if (!WordAtCaret(word, module)) return;
    const std::shared_ptr<const ConfigIndex> index = builder->Index();
    const std::optional<CodeSymbol> symbol = SymbolAtCaret(module);
    std::vector<Definition> definitions;
    if (symbol && symbol->kind == CodeSymbol::Kind::Procedure)
        definitions.push_back({static_cast<size_t>(symbol->module), symbol->index});
    else if (!symbol)
        definitions = index->FindDefinitions(module, word);
    if (definitions.empty() && !symbol) {
        counts->setText(QStringLiteral("Процедура или функция «%1» не найдена").arg(FromCp1251(word)));
        return;
    }
    if (auto* tabs =
            qobject_cast<QTabWidget*>(page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr))
        tabs->setCurrentWidget(page);
    Tell(indexNote);
    if (definitions.empty()) {
        // Any other name: every reference to what it stands for.
        const CodeSymbol target = *symbol;
        Run(
            index,
            [index, target](SearchSink& sink, std::stop_token stop) {
                return kesta::FindReferences(*index, target, sink, stop);
            },
            QStringLiteral("Ссылки на %1").arg(FromCp1251(SymbolName(*index, target))));
        return;
    }
    const QString name = FromCp1251(index->Procedure(definitions.front()).name);
    Run(
        index,
        [index, definitions](SearchSink& sink, std::stop_token stop) {
            return kesta::FindUsages(*index, definitions, sink, stop);
        },
        QStringLiteral("Вызовы %1").arg(name));
}

} // namespace kesta
