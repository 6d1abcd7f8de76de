#include "shell/RemarksPage.h"

#include "index/ConfigIndex.h"
#include "index/ModulePlace.h"
#include "platform/Cp1251.h"
#include "platform/qt/Cp1251Text.h"
#include "shell/FormControls.h"
#include "shell/PlaceOpener.h"
#include "shell/SchemaPane.h"
#include "shell/SchemaView.h"
#include "shell/SearchPage.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QShortcut>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <QTextBlock>

#include <algorithm>

namespace kesta {

struct RemarksPage::Result {
    std::vector<Finding> findings;
    std::vector<QString> titles; // of the modules with findings, by module number
    QString note;                // the settings file's fault, or why the run stopped
};

namespace {

// A settings file is a few lines: one larger is not read.
constexpr qint64 kMostSettingsBytes = 64 * 1024;

// Applies the settings file beside `path` (if there is one); its fault, in Russian.
QString ReadSettings(const QString& path, CheckSelection& selection) {
    const QFileInfo opened(path);
    QFile file(opened.dir().filePath(QString::fromLatin1(kCheckSettingsFile)));
    if (!file.exists()) return {};
    const QString name = QString::fromLatin1(kCheckSettingsFile);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Файл %1 не читается: проверки по умолчанию").arg(name);
    if (file.size() > kMostSettingsBytes)
        return QStringLiteral("Файл %1 слишком велик: проверки по умолчанию").arg(name);
    const QByteArray text = file.readAll();
    std::string error;
    if (!selection.ApplySettings(std::string_view(text.constData(), static_cast<size_t>(text.size())), error))
        return QStringLiteral("Файл %1: %2")
            .arg(name, QString::fromUtf8(error.data(), static_cast<qsizetype>(error.size())));
    return {};
}

// The length of the name that starts at `offset` of `text`; 0 when none does.
uint32_t NameLength(const std::string& text, uint32_t offset) {
    uint32_t end = offset;
    while (end < text.size() && cp1251::IsWordChar(static_cast<unsigned char>(text[end]))) ++end;
    return end - offset;
}

} // namespace

RemarksPage::RemarksPage(SearchPage& search, PlaceOpener& opener, QWidget* window, QStatusBar* statusBar)
    : search(search), opener(opener) {
    setObjectName(QStringLiteral("RemarksPage"));
    model = new RemarksModel(this);
    count = new QLabel(statusBar);
    count->setObjectName(QStringLiteral("RemarksCount"));
    count->setToolTip(QStringLiteral("Замечания проверок: F8 / Shift+F8 - следующее / предыдущее"));
    count->hide();
    statusBar->addPermanentWidget(count);
    connect(&search, &SearchPage::IndexReady, this, &RemarksPage::IndexReady);
    connect(model, &QAbstractItemModel::modelReset, this, &RemarksPage::SpanHeadings);

    auto* next = new QShortcut(QKeySequence(Qt::Key_F8), window);
    next->setObjectName(QStringLiteral("ShortcutNextFinding"));
    connect(next, &QShortcut::activated, this, [this] { StepFinding(1); });
    auto* previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8), window);
    previous->setObjectName(QStringLiteral("ShortcutPreviousFinding"));
    connect(previous, &QShortcut::activated, this, [this] { StepFinding(-1); });
}

RemarksPage::~RemarksPage() {
    ++generation;
    current.thread.request_stop();
    for (Run& run : retired) run.thread.request_stop();
    // jthreads join as they go.
}

void RemarksPage::Build() {
    if (list) return;
    auto* contents = new QWidget;
    codeChoice = new QComboBox(contents);
    codeChoice->setObjectName(QStringLiteral("RemarksCode"));
    codeChoice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    severityChoice = new QComboBox(contents);
    severityChoice->setObjectName(QStringLiteral("RemarksSeverity"));
    severityChoice->addItem(QStringLiteral("Любая важность"), -1);
    severityChoice->addItem(QStringLiteral("Ошибки"), static_cast<int>(CheckSeverity::Error));
    severityChoice->addItem(QStringLiteral("Предупреждения"), static_cast<int>(CheckSeverity::Warning));
    summary = new QLabel(contents);
    summary->setObjectName(QStringLiteral("RemarksSummary"));
    summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status = new QLabel(told, contents);
    status->setObjectName(QStringLiteral("RemarksStatus"));
    status->setWordWrap(true);

    list = new QTreeView(contents);
    list->setObjectName(QStringLiteral("RemarksList"));
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setModel(model);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->header()->setStretchLastSection(true);
    list->header()->resizeSection(RemarksModel::kLine, 70);
    list->header()->resizeSection(RemarksModel::kCode, 60);
    list->header()->resizeSection(RemarksModel::kSeverity, 120);
    list->setToolTip(QStringLiteral("Enter или двойной щелчок: показать место в схеме модуля; "
                                    "F8 / Shift+F8: следующее / предыдущее"));
    list->installEventFilter(this);
    connect(list, &QTreeView::doubleClicked, this, &RemarksPage::OpenRow);
    FillCodeChoice();
    SpanHeadings();
    connect(codeChoice, &QComboBox::currentIndexChanged, this, &RemarksPage::FilterChanged);
    connect(severityChoice, &QComboBox::currentIndexChanged, this, &RemarksPage::FilterChanged);

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Код:"), contents));
    filters->addWidget(codeChoice);
    filters->addWidget(new QLabel(QStringLiteral("Важность:"), contents));
    filters->addWidget(severityChoice);
    filters->addWidget(summary, 1);
    auto* layout = new QVBoxLayout(contents);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(filters);
    layout->addWidget(status);
    layout->addWidget(list, 1);
    PlaceContents(this, contents);
    ShowCount();
}

void RemarksPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Build();
}

bool RemarksPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            OpenRow(list->currentIndex());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- runs --------------------------------------------------------------------------

bool RemarksPage::AllEnded() const {
    const auto ended = [](const Run& run) { return !run.thread.joinable() || run.ended->load(); };
    return ended(current) && std::all_of(retired.begin(), retired.end(), ended);
}

void RemarksPage::Stop() {
    ++generation;
    checking = false;
    retired.remove_if([](const Run& run) { return run.ended->load(); });
    if (!current.thread.joinable()) return;
    current.thread.request_stop();
    retired.push_back(std::move(current));
    current = Run{};
}

void RemarksPage::FileOpened(const QString& path) {
    Stop();
    file = path;
    index.reset();
    currentFinding = -1;
    model->Clear();
    told = QStringLiteral("Идет чтение модулей: проверка начнется, как только оно закончится");
    checking = true; // from the reading of the modules to the end of their check
    ShowCount();
    for (SchemaPane* pane : schemaPanes) MarkSchema(*pane);
}

void RemarksPage::IndexReady() {
    std::shared_ptr<const ConfigIndex> built = search.Index();
    if (!built) {
        Stop();
        told = QStringLiteral("Проверка недоступна: модули файла не прочитаны");
        ShowCount();
        Q_EMIT Checked();
        return;
    }
    if (built == index) return;
    Start(std::move(built));
}

void RemarksPage::Start(std::shared_ptr<const ConfigIndex> built) {
    Stop();
    index = built;
    checking = true;
    told = QStringLiteral("Идет проверка модулей…");
    ShowCount();
    const unsigned started = generation;
    current.thread =
        std::jthread([this, started, built, path = file, ended = current.ended](std::stop_token stop) {
            auto result = std::make_shared<Result>();
            // Nothing may escape the thread: a run that fails tells why.
            try {
                CheckSelection selection;
                result->note = ReadSettings(path, selection);
                result->findings = RunChecks(*built, selection, {}, 0, stop);
                result->titles.resize(built->Modules().size());
                for (const Finding& f : result->findings)
                    if (f.module < result->titles.size() && result->titles[f.module].isEmpty())
                        result->titles[f.module] = FromCp1251(built->Modules()[f.module].Title());
            } catch (const std::bad_alloc&) {
                result->findings.clear();
                result->note = QStringLiteral("Проверка остановлена: недостаточно памяти");
            } catch (const std::exception& e) {
                result->findings.clear();
                result->note = QStringLiteral("Проверка остановлена: ") + QString::fromUtf8(e.what());
            }
            QMetaObject::invokeMethod(
                this, [this, started, result] { Finish(started, result); }, Qt::QueuedConnection);
            ended->store(true);
        });
}

void RemarksPage::Finish(unsigned started, std::shared_ptr<Result> result) {
    if (started != generation) return;
    if (current.thread.joinable()) current.thread.join();
    checking = false;
    currentFinding = -1;
    model->SetFindings(std::move(result->findings), std::move(result->titles));
    FillCodeChoice();
    told = result->note;
    ShowCount();
    for (SchemaPane* pane : schemaPanes) MarkSchema(*pane);
    Q_EMIT Checked();
}

// --- the list ----------------------------------------------------------------------

void RemarksPage::FillCodeChoice() {
    if (!codeChoice) return;
    const QString chosen = codeChoice->currentData().toString();
    const QSignalBlocker quiet(codeChoice);
    codeChoice->clear();
    codeChoice->addItem(QStringLiteral("Все коды"), QString());
    for (const auto& [code, n] : model->CountsByCode()) {
        const CheckRule* rule = FindCheckRule(code);
        codeChoice->addItem(QStringLiteral("%1 (%2)").arg(QString::fromStdString(code)).arg(n),
                            QString::fromStdString(code));
        if (rule)
            codeChoice->setItemData(codeChoice->count() - 1, QString::fromUtf8(rule->title), Qt::ToolTipRole);
    }
    // The code chosen stays chosen while the file has findings of it.
    const int keep = codeChoice->findData(chosen);
    codeChoice->setCurrentIndex(std::max(keep, 0));
    if (keep < 0) FilterChanged();
}

void RemarksPage::FilterChanged() {
    if (!codeChoice) return;
    const int severity = severityChoice->currentData().toInt();
    model->SetFilter(codeChoice->currentData().toString().toStdString(),
                     severity < 0 ? std::nullopt : std::optional(static_cast<CheckSeverity>(severity)));
    currentFinding = -1;
    ShowCount();
}

void RemarksPage::SpanHeadings() {
    if (!list) return;
    for (size_t group = 0; group < model->ModuleCount(); ++group)
        list->setFirstColumnSpanned(model->Heading(group).row(), {}, true);
}

void RemarksPage::ShowCount() {
    const bool known = !checking && index;
    count->setVisible(!file.isEmpty());
    count->setText(checking ? QStringLiteral("Замечаний: …")
                   : known  ? QStringLiteral("Замечаний: %1").arg(model->TotalCount())
                            : QString());
    if (!list) return;
    status->setText(told);
    status->setVisible(!told.isEmpty());
    QString line = model->CountsText();
    if (known && model->ShownCount() != model->TotalCount())
        line = QStringLiteral("Показано %1 из %2. ").arg(model->ShownCount()).arg(model->TotalCount()) + line;
    else if (known && model->TotalCount() == 0)
        line = QStringLiteral("Замечаний нет");
    summary->setText(line);
}

void RemarksPage::OpenRow(const QModelIndex& row) {
    const Finding* finding = model->FindingAt(row);
    if (!finding || !index || finding->module >= index->Modules().size()) return;
    currentFinding = model->FindingNumber(row);
    const IndexedModule& module = index->Modules()[finding->module];
    const std::optional<ModuleAddress> address = ModuleAddress::Parse(module.address);
    if (!address || !opener.OpenModuleAt(ModulePlace::AtOffset(*address, module, finding->offset,
                                                               NameLength(module.text, finding->offset))))
        count->setText(QStringLiteral("Модуль не показан: в открытом файле его нет"));
}

void RemarksPage::MarkSchema(SchemaPane& pane) const {
    SchemaView* view = pane.View();
    if (!view) return;
    QList<QTextEdit::ExtraSelection> marks;
    const int found = index && !checking && pane.Current() && pane.Address()
                          ? index->FindModule(pane.Address()->ToString())
                          : -1;
    if (found >= 0) {
        const size_t module = static_cast<size_t>(found);
        const IndexedModule& indexed = index->Modules()[module];
        const std::vector<Finding>& all = model->Findings();
        // The findings come sorted by module.
        const auto first =
            std::partition_point(all.begin(), all.end(), [&](const Finding& f) { return f.module < module; });
        int marked = -1;
        for (auto f = first; f != all.end() && f->module == module; ++f) {
            const int line = pane.LineOf(ModulePlace::AtOffset(*pane.Address(), indexed, f->offset));
            if (line < 0 || line == marked) continue;
            marked = line;
            const QTextBlock block = view->document()->findBlockByNumber(line);
            if (!block.isValid()) continue;
            QTextEdit::ExtraSelection mark;
            mark.format.setBackground(QColor(255, 221, 214));
            mark.format.setProperty(QTextFormat::FullWidthSelection, true);
            mark.cursor = QTextCursor(block);
            marks.append(mark);
        }
    }
    view->setExtraSelections(marks);
}

void RemarksPage::StepFinding(int step) {
    const size_t shown = model->ShownCount();
    if (shown == 0) return;
    const long n = static_cast<long>(shown);
    long next = currentFinding < 0 ? (step > 0 ? 0 : n - 1) : currentFinding + step;
    // Past the last finding comes the first again, and the other way round.
    next = (next % n + n) % n;
    const QModelIndex row = model->RowOfFinding(static_cast<size_t>(next));
    if (list) {
        list->setCurrentIndex(row);
        list->scrollTo(row);
    }
    OpenRow(row);
}

} // namespace kesta
