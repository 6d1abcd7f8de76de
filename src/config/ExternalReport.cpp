#include "config/ExternalReport.h"

#include "config/MDNod.h"

namespace kesta {

namespace {

std::optional<std::string> ReadModule(MDNod& root, std::vector<Damage>* damage) {
    std::vector<Damage> found;
    for (const storage::ElementInfo& lost : root.storage->LostElements()) {
        Damage& d = found.emplace_back();
        d.kind = DamageKind::UnreachableElement;
        d.place =
            "«" + ElementNameForMessage(lost.name) + "» (запись каталога " + std::to_string(lost.id) + ")";
        d.entry = lost.id;
        if (found.size() == 1000) break;
    }
    auto done = [&](std::optional<std::string> text) {
        if (damage) *damage = std::move(found);
        return text;
    };
    storage::ElementInfo element;
    storage::Enumerator::Result result;
    while ((result = root.enumerator->Next(element)) == storage::Enumerator::Result::Ok) {
        if (element.name != MDNod::kModuleStreamName) continue;
        MDNod module(&root, element);
        const int64_t length = module.LoadText();
        const mdextract& text = *module.extractor;
        if (text.damage != DamageKind::None) {
            Damage& d = found.emplace_back();
            d.kind = text.damage;
            d.place = module.PlaceInFile();
            d.size = text.size;
            d.bytesRead = text.bytesRead;
            d.textBytes = text.length;
            d.limit = text.limit;
        }
        if (length <= 0) return done(std::nullopt);
        uint32_t size = 0;
        const char* bytes = text.GetText(nullptr, &size);
        return done(std::string(bytes, size));
    }
    if (result == storage::Enumerator::Result::Failed) {
        Damage& d = found.emplace_back();
        d.kind = DamageKind::ListUnreadable;
    }
    return done(std::nullopt);
}

} // namespace

std::optional<std::string> ReadExternalReportModule(const std::string& path, std::vector<Damage>* damage) {
    MDNod root(path);
    return ReadModule(root, damage);
}

std::optional<std::string> ReadExternalReportModule(std::unique_ptr<storage::Storage> root,
                                                    const std::string& path, std::vector<Damage>* damage) {
    MDNod node(std::move(root), path);
    return ReadModule(node, damage);
}

} // namespace kesta
