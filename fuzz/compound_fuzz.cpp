// Opens arbitrary bytes as a compound file (or one built from a compact
// description, see CompactCompound.h) and walks everything it offers:
// breadth-first over storages, enumerating each, opening every child and
// reading every stream up to a cap, and asks for the elements cut off; then
// the same through the file's directory of entries. Any crash, hang or
// runaway allocation is a bug of the reader.
#include "platform/CompoundStorage.h"

#include "CompactCompound.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace {

constexpr size_t kMaxElements = 20000;
constexpr uint64_t kReadCap = 1 << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kesta::storage;
    auto bytes = std::make_shared<const std::vector<char>>(
        kesta::fuzzing::IsCompoundFile(data, size)
            ? std::vector<char>(reinterpret_cast<const char*>(data),
                                reinterpret_cast<const char*>(data) + size)
            : kesta::fuzzing::BuildCompoundFile(data, size));
    OpenResult opened = OpenCompoundBytes(bytes);
    if (opened.status != OpenResult::Status::Ok || !opened.root) return 0;
    for (const ElementInfo& lost : opened.root->LostElements())
        if (lost.type != kTypeStorage && lost.type != kTypeStream) __builtin_trap();

    std::vector<char> buffer;
    std::deque<std::unique_ptr<Storage>> pending;
    pending.push_back(std::move(opened.root));
    size_t seen = 0;
    while (!pending.empty() && seen < kMaxElements) {
        std::unique_ptr<Storage> storage = std::move(pending.front());
        pending.pop_front();
        auto items = storage->EnumElements();
        if (!items) continue;
        ElementInfo info;
        while (seen < kMaxElements && items->Next(info) == Enumerator::Result::Ok) {
            ++seen;
            if (info.type == kTypeStorage) {
                if (auto child = storage->OpenStorage(info.name)) pending.push_back(std::move(child));
            } else if (info.type == kTypeStream) {
                auto stream = storage->OpenStream(info.name);
                if (!stream) continue;
                const uint64_t want = stream->Size() < kReadCap ? stream->Size() : kReadCap;
                buffer.resize(static_cast<size_t>(want));
                uint64_t got = 0;
                stream->Read(buffer.data(), want, got);
                if (got > want) __builtin_trap();
            }
            // Lookups by the wrong type and of names that are not there.
            storage->OpenStorage(info.name);
            info.name.push_back(u'x');
            storage->OpenStream(info.name);
        }
    }

    std::unique_ptr<Directory> directory = DirectoryOf(OpenCompoundBytes(bytes).root);
    if (!directory || directory->Open(Directory::kRoot) != Directory::Opened::Ok) __builtin_trap();
    std::deque<Directory::Handle> storages{Directory::kRoot};
    std::vector<Directory::Element> children;
    size_t reached = 0;
    while (!storages.empty() && reached < kMaxElements) {
        children.clear();
        directory->List(storages.front(), children);
        storages.pop_front();
        for (size_t i = 0; i < children.size() && reached < kMaxElements; ++i) {
            const Directory::Element& e = children[i];
            ++reached;
            if (e.type != kTypeStorage && e.type != kTypeStream) continue;
            if (directory->Open(e.handle) != Directory::Opened::Ok) continue;
            if (e.type == kTypeStorage) {
                storages.push_back(e.handle);
                continue;
            }
            const uint64_t want = e.size < kReadCap ? e.size : kReadCap;
            buffer.resize(static_cast<size_t>(want));
            uint64_t got = 0;
            ElementStream(*directory, e.handle, e.size).Read(buffer.data(), want, got);
            if (got > want) __builtin_trap();
        }
    }
    return 0;
}
