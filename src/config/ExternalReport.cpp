#include "config/ExternalReport.h"

#include "config/MDNod.h"

namespace kesta {

namespace {

std::optional<std::string> ReadModule(MDNod& root) {
    storage::ElementInfo element;
    while (root.enumerator->Next(element) == storage::Enumerator::Result::Ok) {
        if (element.name != MDNod::kModuleStreamName) continue;
        MDNod module(&root, element);
        const int64_t length = module.LoadText();
        if (length <= 0) return std::nullopt;
        uint32_t size = 0;
        const char* text = module.extractor->GetText(nullptr, &size);
        return std::string(text, size);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> ReadExternalReportModule(const std::string& path) {
    MDNod root(path);
    return ReadModule(root);
}

std::optional<std::string> ReadExternalReportModule(std::unique_ptr<storage::Storage> root,
                                                    const std::string& path) {
    MDNod node(std::move(root), path);
    return ReadModule(node);
}

} // namespace kesta
