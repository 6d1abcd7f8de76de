#include "config/MDNod.h"

#include "config/ChunkPool.h"
#include "config/KestaError.h"
#include "platform/Cp1251.h"

#include <limits>
#include <vector>

namespace kesta {

int32_t ReadDecimal(std::string_view text) {
    bool fits = true;
    return ReadDecimal(text, fits);
}

int32_t ReadDecimal(std::string_view text, bool& fits) {
    fits = true;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Accumulate towards the limit of the sign so that INT32_MIN is reachable.
    const int64_t limit = negative ? -int64_t{std::numeric_limits<int32_t>::min()}
                                   : int64_t{std::numeric_limits<int32_t>::max()};
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > limit) {
            fits = false;
            value = limit;
            break; // the remaining digits cannot bring it back into range
        }
    }
    return static_cast<int32_t>(negative ? -value : value);
}

namespace {

// A name for an error text: units without a byte in the code page become '?',
// and at most 300 bytes are kept.
std::string NameForMessage(std::u16string_view name) {
    std::string out;
    for (char16_t u : name) {
        if (out.size() == 300) break;
        auto b = cp1251::FromCodePoint(u);
        out += b ? static_cast<char>(*b) : '?';
    }
    return out;
}

ErrorCode CodeOf(storage::OpenResult::Cause cause) {
    using Cause = storage::OpenResult::Cause;
    switch (cause) {
    case Cause::Missing: return ErrorCode::FileMissing;
    case Cause::Folder: return ErrorCode::IsFolder;
    case Cause::NotRegular: return ErrorCode::NotRegularFile;
    case Cause::Unreadable: return ErrorCode::CannotRead;
    case Cause::Empty: return ErrorCode::EmptyFile;
    case Cause::NoSignature: return ErrorCode::NotCompound;
    case Cause::Damaged: return ErrorCode::Damaged;
    case Cause::None: break;
    }
    return ErrorCode::Other;
}

} // namespace

std::string ElementNameForMessage(std::u16string_view name) { return cp1251::ToUtf8(NameForMessage(name)); }

void MDNod::SetName(std::u16string_view utf16, NameArena& arena) {
    name = utf16;
    ansiName = nullptr;
    ansiLength = -1;
    if (utf16.size() > kMaxAnsiName) return ReadNumber();
    char converted[kMaxAnsiName];
    size_t n = 0;
    for (char16_t u : utf16) {
        if (u < 0x80) {
            converted[n++] = static_cast<char>(u);
            continue;
        }
        const std::optional<unsigned char> b = cp1251::FromCodePoint(u);
        if (!b) return ReadNumber();
        converted[n++] = static_cast<char>(*b);
    }
    ansiName = arena.Store(std::string_view(converted, n)).data();
    ansiLength = static_cast<int16_t>(n);
    ReadNumber();
}

std::unique_ptr<storage::Directory> OpenCompoundDirectory(const std::string& path) {
    storage::OpenResult opened = storage::OpenCompoundFile(path);
    if (opened.status == storage::OpenResult::Status::NotCompound)
        throw KestaError(CodeOf(opened.cause), "Is not compound file", opened.detail);
    if (opened.status != storage::OpenResult::Status::Ok || !opened.root)
        throw KestaError(ErrorCode::Damaged, "fail to open storage", opened.detail);
    return OpenCompoundDirectory(std::move(opened.root));
}

std::unique_ptr<storage::Directory> OpenCompoundDirectory(std::unique_ptr<storage::Storage> root) {
    std::unique_ptr<storage::Directory> directory = storage::DirectoryOf(std::move(root));
    if (!directory) throw KestaError(ErrorCode::Damaged, "fail to open storage");
    switch (directory->Open(storage::Directory::kRoot)) {
    case storage::Directory::Opened::Ok: break;
    case storage::Directory::Opened::ListUnopened:
        throw KestaError(ErrorCode::Damaged, "fail to enumerate storage");
    default: throw KestaError(ErrorCode::Damaged, "fail to open storage");
    }
    return directory;
}

std::string OpenElement(storage::Directory& directory, const storage::Directory::Element& element) {
    if (element.type != storage::kTypeStorage && element.type != storage::kTypeStream)
        return NameForMessage(element.name) + " other  type";
    switch (directory.Open(element.handle)) {
    case storage::Directory::Opened::Ok: return {};
    case storage::Directory::Opened::StorageUnopened: return "fail to open storage";
    case storage::Directory::Opened::ListUnopened: return "fail to enumerate storage";
    case storage::Directory::Opened::StreamUnopened: return "fail to open stream";
    }
    return "fail to open storage";
}

int64_t MDNod::LoadText() {
    if (!IsStream()) return -int64_t{type};
    if (!extractor) {
        storage::ElementStream data = Data();
        extractor = std::make_unique<mdextract>(&data, size, !isModuleStream);
        extractor->stream = nullptr; // it was read whole and lives no longer
    }
    return extractor->length;
}

int32_t MDNod::NameNumber(std::string* prefixOut) const {
    if (!prefixOut) return number;
    if (ansiLength < 0) return -1;
    const std::string_view n(ansiName, static_cast<size_t>(ansiLength));
    if (n.size() < 9) {
        if (prefixOut) *prefixOut = n;
        return -3;
    }
    const size_t at = n.find("_Number");
    if (at == std::string_view::npos) {
        if (prefixOut) *prefixOut = n;
        return -2;
    }
    if (prefixOut) *prefixOut = n.substr(0, at);
    return ReadDecimal(n.substr(at + 7));
}

void MDNod::ReadNumber() {
    numberOutOfRange = false;
    number = -1;
    if (ansiLength < 0) return;
    const std::string_view n(ansiName, static_cast<size_t>(ansiLength));
    number = -3;
    if (n.size() < 9) return;
    const size_t at = n.find("_Number");
    number = -2;
    if (at == std::string_view::npos) return;
    bool fits = true;
    number = ReadDecimal(n.substr(at + 7), fits);
    numberOutOfRange = !fits;
}

std::string MDNod::PlaceInFile() const {
    std::vector<const MDNod*> chain;
    for (const MDNod* n = this; n && n->parent; n = n->parent) chain.push_back(n);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!out.empty()) out += '/';
        out += ElementNameForMessage((*it)->name);
    }
    return out;
}

} // namespace kesta
