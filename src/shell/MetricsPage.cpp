#include "shell/MetricsPage.h"

#include "shell/FormControls.h"

#include "analysis/ConfigurationContents.h"
#include "config/CaptionTree.h"
#include "config/MDObTree.h"
#include "platform/Cp1251.h"
#include "markup/LineRule.h"
#include "shell/AnalysisHost.h"
#include "platform/qt/Cp1251Text.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>
#include <string_view>

namespace kesta {

struct MetricsPage::Job {
    std::string path;
    std::atomic<bool> stop{false};
    // Filled by the worker, read after it has finished.
    std::vector<MetricsRow> rows;
    size_t modules = 0;
    size_t unreadable = 0;
    bool opened = false;
};

namespace {

// The widest a name column opens at; the user may widen it.
constexpr int kMostNameWidth = 220;

void Count(MetricsPage::Job& job);

} // namespace

MetricsPage::MetricsPage(AnalysisHost& host, QAbstractItemModel& tree, QWidget* parent)
    : QWidget(parent), host(host) {
    setObjectName(QStringLiteral("MetricsPage"));
    model = new MetricsModel(this);

    // Opening a file resets the tree more than once (emptied, then filled):
    // the count starts once the window is back in its event loop.
    connect(&tree, &QAbstractItemModel::modelReset, this, [this] {
        Stop();
        model->SetRows({});
        stale = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (stale && !worker && isVisible()) Start();
            },
            Qt::QueuedConnection);
    });
}

void MetricsPage::Build() {
    if (table) return;
    // The sorting and filtering view of the rows is made with the page's
    // controls, not with the window.
    proxy = new QSortFilterProxyModel(this);
    proxy->setSourceModel(model);
    proxy->setFilterRole(MetricsModel::kFilterRole);
    proxy->setFilterKeyColumn(0);
    proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    auto* contents = new QWidget;
    filter = new QLineEdit(contents);
    filter->setObjectName(QStringLiteral("MetricsFilter"));
    filter->setPlaceholderText(QStringLiteral("Отбор по имени объекта, модуля или процедуры"));
    filter->setClearButtonEnabled(true);
    connect(filter, &QLineEdit::textChanged, proxy, &QSortFilterProxyModel::setFilterFixedString);

    status = new QLabel(contents);
    status->setObjectName(QStringLiteral("MetricsStatus"));

    table = new QTableView(contents);
    table->setObjectName(QStringLiteral("MetricsTable"));
    table->setModel(proxy);
    table->setSortingEnabled(true);
    table->sortByColumn(MetricsModel::Cyclomatic, Qt::DescendingOrder);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->horizontalHeader()->setStretchLastSection(false);
    table->setToolTip(QStringLiteral("Щелчок по заголовку сортирует; двойной щелчок открывает схему"));
    connect(table, &QTableView::doubleClicked, this, &MetricsPage::OpenRow);

    auto* layout = new QVBoxLayout(contents);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(filter);
    layout->addWidget(status);
    layout->addWidget(table, 1);
    PlaceContents(this, contents);
}

MetricsPage::~MetricsPage() { Stop(); }

void MetricsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Build();
    if (stale && !worker) Start();
}

void MetricsPage::Stop() {
    if (!worker) return;
    job->stop = true;
    worker->disconnect(this);
    worker->wait();
    delete worker;
    worker = nullptr;
    job.reset();
}

void MetricsPage::Start() {
    stale = false;
    std::string path = host.OpenConfigurationFile();
    if (path.empty()) {
        status->setText(QStringLiteral("Откройте конфигурацию на странице «Выбор»: здесь будут "
                                       "показаны процедуры всех ее модулей"));
        return;
    }
    status->setText(QStringLiteral("подождите: идет подсчет метрик всех модулей…"));
    job = std::make_shared<Job>();
    job->path = std::move(path);
    std::shared_ptr<Job> running = job;
    worker = QThread::create([running] {
        // Nothing may escape the worker: a failure reads as a file not read.
        try {
            Count(*running);
        } catch (...) {
            running->opened = false;
            running->rows.clear();
        }
    });
    connect(worker, &QThread::finished, this, [this, running] { Finished(running); });
    worker->start(QThread::LowPriority);
}

void MetricsPage::Finished(const std::shared_ptr<Job>& done) {
    if (done != job) return;
    worker->wait();
    delete worker;
    worker = nullptr;
    job.reset();
    if (!done->opened) {
        status->setText(QStringLiteral("Конфигурацию не удалось прочитать заново для подсчета метрик"));
        return;
    }
    const size_t procedures = done->rows.size();
    model->SetRows(std::move(done->rows));
    table->resizeColumnsToContents();
    // A long name takes no more than its share: the figures stay in sight.
    for (const int column : {MetricsModel::Object, MetricsModel::Module, MetricsModel::Procedure})
        table->setColumnWidth(column, std::min(table->columnWidth(column), kMostNameWidth));
    QString text = QStringLiteral("Процедур и функций: %1 в %2 модулях").arg(procedures).arg(done->modules);
    if (done->unreadable > 0)
        text += QStringLiteral("; не прочитано модулей: %1 (их процедуры не показаны)").arg(done->unreadable);
    status->setText(text);
    Q_EMIT Ready();
}

void MetricsPage::OpenRow(const QModelIndex& index) {
    const MetricsRow* row = model->RowAt(proxy->mapToSource(index).row());
    if (row) host.OpenModuleAt(row->place);
}

namespace {

bool NameByte(char c) { return cp1251::IsWordChar(static_cast<unsigned char>(c)); }

// Where `name` stands in its header on line `line` of `text` (the whole
// name selected); the line's start when it is not found there.
ModulePlace PlaceOfName(const ModuleAddress& address, std::string_view text,
                        const std::vector<uint32_t>& starts, int line, std::string_view name) {
    ModulePlace place;
    place.address = address;
    place.lineColumn.line =
        static_cast<uint32_t>(std::clamp<size_t>(static_cast<size_t>(std::max(line, 1)), 1, starts.size()));
    const std::string_view header = LineText(text, starts, place.lineColumn.line);
    for (size_t at = name.empty() ? std::string_view::npos : header.find(name); at != std::string_view::npos;
         at = header.find(name, at + 1)) {
        const size_t end = at + name.size();
        if ((at == 0 || !NameByte(header[at - 1])) && (end == header.size() || !NameByte(header[end]))) {
            place.lineColumn.column = static_cast<uint32_t>(at);
            place.length = static_cast<uint32_t>(name.size());
            break;
        }
    }
    place.offset = starts[place.lineColumn.line - 1] + place.lineColumn.column;
    return place;
}

void Count(MetricsPage::Job& job) {
    MDObTree tree;
    CaptionTree captions;
    tree.Open(job.path, &captions);
    if (tree.rootError || tree.objects.empty()) return;
    job.opened = true;
    const std::vector<ModuleSource> sources = ListModules(tree, captions);
    std::vector<std::vector<MetricsRow>> rows(sources.size());
    std::vector<char> unreadable(sources.size(), 0);
    std::mutex readMutex;
    RunOnThreads(sources.size(), 0, [&](size_t i) {
        if (job.stop) return;
        const ModuleSource& source = sources[i];
        const ModuleEntry entry = ReadModule(source, readMutex);
        if (!entry.readable) {
            unreadable[i] = 1;
            return;
        }
        const ModuleMetrics metrics = MeasureModule(entry.text);
        const ModuleAddress address =
            ModuleAddress::Parse(source.address).value_or(ModuleAddress{source.kind, 0});
        const std::vector<uint32_t> starts = LineStarts(entry.text);
        const QString path = FromCp1251(source.path);
        const qsizetype slash = path.lastIndexOf(u'/');
        const QString object = slash < 0 ? QString() : path.left(slash);
        const QString module = slash < 0 ? path : path.mid(slash + 1);
        rows[i].reserve(metrics.procedures.size());
        for (const ProcedureMetrics& p : metrics.procedures)
            rows[i].push_back({object, module, FromCp1251(p.name),
                               PlaceOfName(address, entry.text, starts, p.line, p.name), p.figures});
    });
    job.modules = sources.size();
    for (size_t i = 0; i < rows.size(); ++i) {
        job.unreadable += static_cast<size_t>(unreadable[i]);
        for (MetricsRow& row : rows[i]) job.rows.push_back(std::move(row));
    }
}

} // namespace

} // namespace kesta
