#include "config/ExternalReport.h"

#include "config/DialogStream.h"

#include "config/KestaError.h"
#include "config/MDNod.h"
#include "config/ModuleAddress.h"

#include <algorithm>

namespace kesta {

namespace {

std::optional<std::string> ReadDialogBytes(storage::Directory& file,
                                           const std::vector<storage::Directory::Element>& children) {
    for (const storage::Directory::Element& element : children) {
        if (element.name != kDialogStreamName || element.type != storage::kTypeStream) continue;
        if (!OpenElement(file, element).empty()) return std::nullopt;
        storage::ElementStream data(file, element.handle, element.size);
        std::string bytes(static_cast<size_t>(std::min<uint64_t>(element.size, kMaxDialogSize)), '\0');
        uint64_t got = 0;
        if (!data.Read(bytes.data(), bytes.size(), got)) return std::nullopt;
        bytes.resize(static_cast<size_t>(std::min<uint64_t>(got, bytes.size())));
        return UnpackDialog(bytes);
    }
    return std::nullopt;
}

std::optional<std::string> ReadModule(storage::Directory& file, std::vector<Damage>* damage, bool* present,
                                      std::optional<std::string>* dialog) {
    if (present) *present = false;
    const std::string address = ModuleAddress::Report().ToString();
    std::vector<Damage> found;
    for (const storage::ElementInfo& lost : file.LostElements()) {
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
    std::vector<storage::Directory::Element> children;
    const storage::Enumerator::Result result = file.List(storage::Directory::kRoot, children);
    if (dialog) *dialog = ReadDialogBytes(file, children);
    for (const storage::Directory::Element& element : children) {
        // A storage of the module's name holds no module: the stream may
        // still come later.
        if (element.name != MDNod::kModuleStreamName || element.type == storage::kTypeStorage) continue;
        if (std::string failure = OpenElement(file, element); !failure.empty())
            throw KestaError(ErrorCode::Damaged, failure);
        if (present) *present = true;
        storage::ElementStream data(file, element.handle, element.size);
        const mdextract text(&data, static_cast<uint32_t>(element.size), false);
        if (text.damage != DamageKind::None) {
            Damage& d = found.emplace_back();
            d.kind = text.damage;
            d.place = ElementNameForMessage(element.name);
            d.module = address;
            d.title = "Модуль внешнего отчета";
            d.size = text.size;
            d.bytesRead = text.bytesRead;
            d.textBytes = text.length;
            d.limit = text.limit;
        }
        if (text.length == 0) return done(std::nullopt);
        uint32_t size = 0;
        const char* bytes = text.GetText(nullptr, &size);
        return done(std::string(bytes, size));
    }
    if (result == storage::Enumerator::Result::Failed) {
        // The module may be among what the list lost.
        Damage& d = found.emplace_back();
        d.kind = DamageKind::ListUnreadable;
        d.module = address;
    }
    return done(std::nullopt);
}

} // namespace

std::optional<std::string> ReadExternalReportModule(const std::string& path, std::vector<Damage>* damage,
                                                    bool* present, std::optional<std::string>* dialog) {
    return ReadModule(*OpenCompoundDirectory(path), damage, present, dialog);
}

std::optional<std::string> ReadExternalReportModule(std::unique_ptr<storage::Storage> root,
                                                    const std::string& /*path*/, std::vector<Damage>* damage,
                                                    std::optional<std::string>* dialog) {
    return ReadModule(*OpenCompoundDirectory(std::move(root)), damage, nullptr, dialog);
}

} // namespace kesta
