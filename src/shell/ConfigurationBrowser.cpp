#include "shell/ConfigurationBrowser.h"

#include "config/CaptionTree.h"
#include "config/ExternalReport.h"
#include "config/KestaError.h"
#include "config/MDObTree.h"
#include "config/ModuleAddress.h"
#include "config/MDObj.h"
#include "index/ModulePlace.h"
#include "shell/CaptionTreeModel.h"
#include "shell/ErrorTexts.h"
#include "shell/DamageNotice.h"
#include "shell/KnownConfigurations.h"
#include "shell/ShownModule.h"
#include "platform/qt/TextView.h"
#include "platform/qt/UserMessages.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <vector>
#include <string>

namespace kesta {
namespace {

QString Quoted(const QString& path) { return u'«' + path + u'»'; }

// What kept a module node from being read whole, if anything did: as the
// file's damage lists it, or, while the check of the modules is under way,
// as the node's own reading shows it.
std::optional<Damage> DamageOf(const MDObTree& configuration, const MDNod* node) {
    if (!node) return std::nullopt;
    if (!configuration.damage.empty()) {
        const std::string place = node->PlaceInFile();
        for (const Damage& d : configuration.damage)
            if (d.place == place) return d;
    }
    return configuration.ModuleDamage(node);
}

// The module at `address` as its page shows it: headed by a marker line when
// it was not read whole.
ModuleText Shown(const std::optional<ModuleAddress>& address, std::string_view text, const Damage* damage) {
    ModuleText shown{address, kesta::MarkedModuleText(text, damage), 0};
    shown.markerBytes = static_cast<uint32_t>(shown.text.size() - text.size());
    return shown;
}

QString Checking(const QString& status) { return status + QStringLiteral("; идет проверка модулей"); }

} // namespace

std::string FileSystemPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

ConfigurationBrowser::ConfigurationBrowser(BrowserWindow& window) : form(window) {}

ConfigurationBrowser::~ConfigurationBrowser() = default;

void ConfigurationBrowser::FillKnownConfigurations(Registry& registry) {
    choice.list->clear();
    choice.list->addItems(KnownConfigurations(registry));

    auto* placeholder = choice.list->findChild<QLabel*>(QStringLiteral("ListBox1Placeholder"));
    if (!placeholder) {
        QWidget* viewport = choice.list->viewport();
        placeholder = new QLabel(QStringLiteral("Конфигурации 1С:Предприятия 7.7 на этом компьютере не "
                                                "найдены — откройте файл кнопкой «Открыть»"),
                                 viewport);
        placeholder->setObjectName(QStringLiteral("ListBox1Placeholder"));
        placeholder->setWordWrap(true);
        placeholder->setAlignment(Qt::AlignCenter);
        placeholder->setMargin(8);
        // The list keeps its clicks and its hint.
        placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* layout = new QVBoxLayout(viewport);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(placeholder);
    }
    placeholder->setVisible(choice.list->count() == 0);
}

CaptionTreeModel& ConfigurationBrowser::TreeModel() {
    return *static_cast<CaptionTreeModel*>(choice.tree->model());
}

void ConfigurationBrowser::ClearTree() {
    if (choice.tree) TreeModel().Show(nullptr);
}

void ConfigurationBrowser::SetBusy(bool busy) {
    const Qt::CursorShape shape = busy ? Qt::WaitCursor : Qt::ArrowCursor;
    choice.list->setCursor(shape);
    choice.list->viewport()->setCursor(shape);
    choice.page->setCursor(shape);
}

void ConfigurationBrowser::Tell(const QString& message) {
    form.SetStatusText(2, message);
    ShowMessage(form.HostWindow(), MessageKind::Error, message);
}

void ConfigurationBrowser::OpenConfiguration(const QString& path) {
    checkingPath.clear(); // a check under way is of the file opened before
    form.SetStatusText(2, QStringLiteral("подождите: идет анализ метаданных"));
    SetBusy(true);

    // No tree row may outlive the records it points to.
    ClearTree();
    configuration.reset();

    auto captions = std::make_unique<CaptionTree>();
    auto opening = std::make_unique<MDObTree>();
    // The module texts are checked by the index build, off this thread
    // (ModulesChecked); the walk's own damage is told at once.
    opening->Open(FileSystemPath(path), captions.get());
    configuration = std::move(opening);
    CaptionTreeModel& model = TreeModel();
    model.Show(std::move(captions));
    if (model.rowCount() > 0) choice.tree->expand(model.index(0, 0));

    const MDObTree& opened = *configuration;
    const ModuleSlots* global = opened.slots.Find(MDObTree::kGlobalModuleNumber);
    const std::optional<Damage> globalDamage = DamageOf(opened, global ? global->moduleText : nullptr);
    form.SetModuleText(true, Shown(ModuleAddress{ModuleAddress::Kind::Global, MDObTree::kGlobalModuleNumber},
                                   opened.globalText, globalDamage ? &*globalDamage : nullptr));

    form.SetStatusText(2, QStringLiteral("Глобальный модуль открыт - локальные модули "
                                         "открываются в дереве метаданных"));
    SetBusy(false);
    form.SetGlobalSchemaCurrent(false);

    if (opened.rootError)
        Tell(QStringLiteral("Не удалось открыть конфигурацию %1: %2")
                 .arg(Quoted(path), CauseText(opened.rootError->code())));
    else if (opened.objects.empty())
        Tell(QStringLiteral("В файле %1 нет метаданных конфигурации (поток Main MetaData Stream)")
                 .arg(Quoted(path)));
    else {
        TellDamage(path, opened.damage);
        checkingPath = path;
        checkingStatus = Checking(form.StatusText(2));
        form.SetStatusText(2, checkingStatus);
    }
}

bool ConfigurationBrowser::CheckingModules() const { return !checkingPath.isEmpty(); }

void ConfigurationBrowser::ModulesChecked(const QString& path,
                                          std::shared_ptr<const std::vector<Damage>> moduleDamage) {
    if (checkingPath.isEmpty() || path != checkingPath || !configuration) return;
    checkingPath.clear();
    MDObTree& opened = *configuration;
    const size_t told = opened.damage.size();
    // Either way the list becomes the one the configuration's own check
    // gives; that check is never run on it a second time.
    if (moduleDamage)
        opened.damage.insert(opened.damage.end(), moduleDamage->begin(), moduleDamage->end());
    else
        opened.CheckModules();
    // A status the user has brought up since is left standing.
    const bool statusOurs = form.StatusText(2) == checkingStatus;
    if (opened.damage.size() > told)
        TellDamage(path, opened.damage, statusOurs);
    else if (statusOurs)
        form.SetStatusText(2, checkingStatus.chopped(Checking({}).size()));
}

bool ConfigurationBrowser::TellDamage(const QString& path, const std::vector<Damage>& damage, bool status) {
    if (damage.empty()) {
        if (notice) notice->hide();
        return false;
    }
    if (status) form.SetStatusText(2, DamageStatus(damage.size()));
    if (!notice)
        notice = new DamageNotice(form.HostWindow(), [this](const ModuleAddress& module) {
            ModulePlace start; // the module's first line
            start.address = module;
            // The main window comes forward from behind the notice.
            if (form.OpenModuleAt(start)) form.HostWindow()->activateWindow();
        });
    notice->Tell(path, damage);
    return true;
}

void ConfigurationBrowser::OpenExternalReport(const QString& path) {
    checkingPath.clear();
    std::optional<std::string> module;
    std::vector<Damage> damage;
    try {
        module = ReadExternalReportModule(FileSystemPath(path), &damage);
    } catch (const KestaError& error) {
        Tell(QStringLiteral("Не удалось открыть внешний отчет %1: %2")
                 .arg(Quoted(path), CauseText(error.code())));
        return;
    }
    if (!module && damage.empty()) {
        Tell(QStringLiteral("Во внешнем отчете %1 нет текста модуля").arg(Quoted(path)));
        return;
    }
    const Damage* own = nullptr;
    for (const Damage& d : damage)
        if (d.place == "MD Programm text") own = &d;
    form.SetModuleText(false, Shown(ModuleAddress::Report(), module.value_or(std::string()), own));
    form.AnalyseSelectedModule();
    TellDamage(path, damage);
}

bool ConfigurationBrowser::SelectModule(const ModuleAddress& address) {
    if (!configuration) return false;
    const QModelIndex leaf = FindRow(TreeModel(), [&](const QModelIndex& row) {
        const MDObj* record = CaptionTreeModel::RecordOf(row);
        if (!record || !record->stream) return false;
        const auto found = ModuleAddress::OfLeaf(*configuration, *record);
        return found && found->kind == address.kind && found->number == address.number;
    });
    if (!leaf.isValid()) return false;
    choice.tree->setCurrentIndex(leaf);
    choice.tree->scrollTo(leaf);
    ShowSelectedModule();
    return true;
}

bool ConfigurationBrowser::SelectRecord(int32_t number) {
    if (!configuration || number <= 0) return false;
    const std::string key = std::to_string(number);
    const QModelIndex row = FindRow(TreeModel(), [&](const QModelIndex& at) {
        const MDObj* record = CaptionTreeModel::RecordOf(at);
        if (!record || record->stream || record->Key() != key) return false;
        for (const MDObj* up = record->parent; up; up = up->parent)
            if (up->Key() == "Refers") return false;
        return true;
    });
    if (!row.isValid()) return false;
    choice.tree->setCurrentIndex(row);
    choice.tree->scrollTo(row);
    return true;
}

void ConfigurationBrowser::ShowSelectedModule() {
    const MDObj* record = CaptionTreeModel::RecordOf(choice.tree->currentIndex());
    if (!record || !record->stream) return;
    std::string_view text;
    if (record->stream->LoadText() > 0 && record->stream->extractor) {
        uint32_t length = 0;
        const char* bytes = record->stream->extractor->GetText(nullptr, &length);
        text = std::string_view(bytes, length);
    }
    const std::optional<Damage> damage =
        configuration ? DamageOf(*configuration, record->stream) : std::nullopt;
    ModuleText shown = Shown(configuration ? ModuleAddress::OfLeaf(*configuration, *record) : std::nullopt,
                             text, damage ? &*damage : nullptr);
    choice.preview->ClearText();
    choice.preview->SetText(shown.text);
    form.SetModuleText(false, std::move(shown));
    choice.preview->setToolTip(QStringLiteral("Щелкните мышью два раза"));
    if (damage)
        form.SetStatusText(2, QStringLiteral("Модуль %1: %2")
                                  .arg(damage->TextCut() ? QStringLiteral("прочитан не полностью")
                                                         : QStringLiteral("не прочитан"),
                                       QString::fromUtf8(DamageReason(*damage))));
}

} // namespace kesta
