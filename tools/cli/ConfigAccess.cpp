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

// "не удалось открыть ...": what the storage layer said, explained.
std::string OpenFailure(const std::string& path, const KestaError& e) {
    const std::string text = e.what();
    std::string why;
    std::error_code ec;
    if (text == "Is not compound file")
        why = std::filesystem::exists(platform::PathFromUtf8(path), ec) ? "это не составной файл (конфигурация 1С:Предприятия "
                                                  "7.7 или внешний отчет)"
                                                : "файл не найден";
    else if (text == "fail to open storage")
        why = "файл поврежден";
    else if (text == "fail to enumerate storage")
        why = "не удается прочитать список элементов";
    else if (text == "fail to open stream")
        why = "не удается открыть поток модуля";
    else
        why = "ошибка чтения";
    return "не удалось открыть " + Quoted(path) + ": " + why + " (" + text + ")";
}

const char kAddressHelp[] = "global, N/form, N/document, N/description или N/groupform";

} // namespace

bool LooksLikeCompoundFile(const std::string& path) {
    static const char kSignature[8] = {'\xD0', '\xCF', '\x11', '\xE0',
                                       '\xA1', '\xB1', '\x1A', '\xE1'};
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
    if (!tree->metadataNode || tree->metadataNode->type != storage::kTypeStream) {
        error = "в " + Quoted(path) +
                " нет основного потока метаданных (Main MetaData Stream): это не конфигурация";
        return nullptr;
    }
    return tree;
}

int LoadModule(const std::string& path, const std::string& address, std::string& text,
               std::string& error) {
    if (address.empty()) {
        std::optional<std::string> module;
        try {
            module = ReadExternalReportModule(path);
        } catch (const KestaError& e) {
            error = OpenFailure(path, e);
            return kFailure;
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
                error = "в " + Quoted(path) + " нет модуля внешнего отчета (MD Programm text)";
                return kFailure;
            }
            module.emplace();
        }
        text = std::move(*module);
        return kOk;
    }

    const std::optional<ModuleAddress> parsed = ModuleAddress::Parse(address);
    if (!parsed) {
        error = "адрес модуля \"" + address + "\" не понят; нужен " + kAddressHelp;
        return kUsage;
    }
    MDObTree tree;
    tree.Walk(path);
    if (tree.rootError) {
        error = OpenFailure(path, *tree.rootError);
        return kFailure;
    }
    MDNod* node = parsed->Find(tree);
    if (!node) {
        error = "в " + Quoted(path) + " нет модуля " + parsed->ToString();
        return kFailure;
    }
    if (node->LoadText() > 0) {
        uint32_t length = 0;
        const char* own = node->extractor->GetText(nullptr, &length);
        text.assign(own, length);
    } else {
        text.clear();
    }
    return kOk;
}

} // namespace kesta::cli
