// The directory of a storage that has none of its own (a test's fake): each
// element is opened through the calls of Storage when the walk opens it, and
// the objects are kept for as long as the directory lives.
#include "CompoundStorage.h"

#include <deque>

namespace kesta::storage {

namespace {

class StorageDirectory final : public Directory {
public:
    explicit StorageDirectory(std::unique_ptr<Storage> root) {
        elements_.emplace_back().storage = std::move(root);
    }

    Opened Open(Handle handle) override {
        Slot& slot = elements_[handle];
        if (handle != kRoot) {
            Storage& parent = *elements_[slot.parent].storage;
            if (slot.info.type == kTypeStream) {
                slot.stream = parent.OpenStream(slot.info);
                return slot.stream ? Opened::Ok : Opened::StreamUnopened;
            }
            if (slot.info.type == kTypeStorage) slot.storage = parent.OpenStorage(slot.info);
            if (!slot.storage) return Opened::StorageUnopened;
        }
        slot.list = slot.storage->EnumElements();
        return slot.list ? Opened::Ok : Opened::ListUnopened;
    }

    Enumerator::Result List(Handle storage, std::vector<Element>& out) override {
        Enumerator* list = elements_[storage].list.get();
        if (!list) return Enumerator::Result::Failed;
        ElementInfo info;
        Enumerator::Result result;
        while ((result = list->Next(info)) == Enumerator::Result::Ok) {
            const Handle handle = static_cast<Handle>(elements_.size());
            Slot& child = elements_.emplace_back();
            child.info = std::move(info);
            child.parent = storage;
            out.push_back({child.info.name, child.info.type, child.info.size, handle});
        }
        return result;
    }

    bool Read(Handle stream, char* buffer, uint64_t count, uint64_t& bytesRead) override {
        bytesRead = 0;
        Stream* s = elements_[stream].stream.get();
        return s && s->Read(buffer, count, bytesRead);
    }

    std::vector<ElementInfo> LostElements() const override {
        return elements_.front().storage->LostElements();
    }

private:
    struct Slot {
        ElementInfo info;
        Handle parent = kRoot;
        std::unique_ptr<Storage> storage;
        std::unique_ptr<Enumerator> list;
        std::unique_ptr<Stream> stream;
    };
    // A deque keeps every slot, and the name a listing handed out, in place.
    std::deque<Slot> elements_;
};

} // namespace

std::unique_ptr<Directory> DirectoryOf(std::unique_ptr<Storage> root) {
    if (!root) return nullptr;
    if (std::unique_ptr<Directory> own = root->OwnDirectory()) return own;
    return std::make_unique<StorageDirectory>(std::move(root));
}

} // namespace kesta::storage
