#include "ConfigAccess.h"

#include "Commands.h"

#include "config/ExternalReport.h"
#include "config/KestaError.h"
#include "config/ModuleAddress.h"

#include "platform/FileSystem.h"

#include <algorithm>
#include <filesystem>

namespace kesta::cli {

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

} // namespace

const char* CauseText(ErrorCode code) {
    switch (code) {
    case ErrorCode::FileMissing: return "файл не найден";
    case ErrorCode::IsFolder: return "это папка, а не файл";
    case ErrorCode::NotRegularFile: return "это не обычный файл (устройство или канал)";
    case ErrorCode::CannotRead: return "файл не удается прочитать (нет прав доступа или ошибка чтения)";
    case ErrorCode::EmptyFile: return "файл пуст";
    case ErrorCode::NotCompound: return "это не файл 1С:Предприятия (не составной файл OLE)";
    case ErrorCode::Damaged: return "файл поврежден: его структуру не удается прочитать";
    case ErrorCode::Other: break;
    }
    return "ошибка чтения файла";
}

namespace {

std::string OpenFailure(const std::string& path, const KestaError& e) {
    return "не удалось открыть " + Quoted(path) + ": " + CauseText(e.code());
}

std::string NoConfiguration(const std::string& path) {
    return "в " + Quoted(path) + " нет ни метаданных, ни модулей: это не конфигурация и не внешний отчет";
}

const char kAddressHelp[] = "global, N/form, N/document, N/description или N/groupform";

} // namespace

std::string AddressNotUnderstood(const std::string& address) {
    return "адрес модуля \"" + address + "\" не понят; нужен " + kAddressHelp;
}

bool LooksLikeCompoundFile(const std::string& path) {
    static const char kSignature[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};
    platform::ReadOnlyFile::OpenStatus status{};
    std::string error;
    const std::unique_ptr<platform::ReadOnlyFile> file = platform::ReadOnlyFile::Open(path, status, error);
    char head[8] = {};
    return file && file->ReadAt(0, head, 8) == 8 && std::equal(head, head + 8, kSignature);
}

std::unique_ptr<MDObTree> OpenConfiguration(const std::string& path, CaptionTree* captions,
                                            std::string& error) {
    auto tree = std::make_unique<MDObTree>();
    tree->Open(path, captions);
    if (tree->rootError) {
        error = OpenFailure(path, *tree->rootError);
        return nullptr;
    }
    if (tree->objects.empty()) {
        error = NoConfiguration(path);
        return nullptr;
    }
    return tree;
}

bool IsExternalReport(const MDObTree& tree) {
    return std::any_of(tree.nodes.begin(), tree.nodes.end(), [](const MDNod* n) {
        return n->Parent() && !n->Parent()->Parent() && n->type == storage::kTypeStream &&
               n->name == MDNod::kModuleStreamName;
    });
}

int OpenFile(const std::string& path, OpenedFile& opened, std::string& error) {
    auto tree = std::make_unique<MDObTree>();
    tree->Open(path, &opened.captions);
    if (tree->rootError) {
        error = OpenFailure(path, *tree->rootError);
        return kError;
    }
    if (IsExternalReport(*tree)) {
        tree.reset();
        opened.captions.Clear();
        try {
            opened.reportText = ReadExternalReportModule(path, &opened.damage, nullptr, &opened.reportDialog)
                                    .value_or(std::string());
        } catch (const KestaError& e) {
            error = OpenFailure(path, e);
            return kError;
        }
        return kOk;
    }
    if (tree->objects.empty()) {
        error = NoConfiguration(path);
        return kError;
    }
    opened.damage = tree->damage;
    opened.tree = std::move(tree);
    return kOk;
}

int LoadModule(const std::string& path, const std::string& address, std::string& text, std::string& error,
               std::vector<Damage>& damage) {
    damage.clear();
    if (address.empty()) {
        std::optional<std::string> module;
        try {
            module = ReadExternalReportModule(path, &damage);
        } catch (const KestaError& e) {
            error = OpenFailure(path, e);
            return kError;
        }
        if (!module && !damage.empty()) {
            text.clear();
            return kPartial;
        }
        if (!module) {
            // No text: an empty module prints nothing; a configuration (its
            // metadata lies below the root) needs an address; anything else
            // has no module at all.
            MDObTree probe;
            probe.Walk(path);
            const MDNod* metadata = probe.metadataNode;
            if (metadata && metadata->Parent() && metadata->Parent()->Parent()) {
                error = "для конфигурации нужен адрес модуля: " + std::string(kAddressHelp);
                return kUsage;
            }
            const bool hasModule = std::any_of(probe.nodes.begin(), probe.nodes.end(), [](const MDNod* n) {
                return n->Parent() && !n->Parent()->Parent() && n->name == MDNod::kModuleStreamName;
            });
            if (!hasModule) {
                error = "в " + Quoted(path) + " нет модуля внешнего отчета";
                return kError;
            }
            module.emplace();
        }
        text = std::move(*module);
        return damage.empty() ? kOk : kPartial;
    }

    const std::optional<ModuleAddress> parsed = ModuleAddress::Parse(address);
    if (!parsed) {
        error = AddressNotUnderstood(address);
        return kUsage;
    }
    // The metadata is read as well: the damage names the module by its place.
    MDObTree tree;
    tree.Open(path, nullptr);
    if (tree.rootError) {
        error = OpenFailure(path, *tree.rootError);
        return kError;
    }
    MDNod* node = parsed->Find(tree);
    if (!node) {
        error = "в " + Quoted(path) + " нет модуля " + parsed->ToString();
        if (tree.damage.empty()) return kError;
        // It may be among what the damage cut off.
        error += "; файл поврежден, часть элементов не прочитана";
        damage = tree.damage;
        return kPartial;
    }
    text.clear();
    if (node->type != storage::kTypeStream) {
        Damage& d = damage.emplace_back();
        d.kind = DamageKind::ElementUnopened;
        d.place = node->PlaceInFile();
        d.module = parsed->ToString();
        d.detail = "хранилище на месте потока модуля";
        return kPartial;
    }
    if (node->LoadText() > 0) {
        uint32_t length = 0;
        const char* own = node->extractor->GetText(nullptr, &length);
        text.assign(own, length);
    }
    if (std::optional<Damage> d = tree.ModuleDamage(node)) {
        damage.push_back(std::move(*d));
        return kPartial;
    }
    return kOk;
}

} // namespace kesta::cli
