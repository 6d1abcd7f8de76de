/*
 * Builds trees of FakeElement from paths and serves them through the storage interfaces, failing
 * where an element's flags say so. OpenFake puts the tree behind a shared pointer, and each
 * FakeStorage opened from it shares that pointer and refers to one element. Streams and
 * enumerators hold a bare reference instead, so a storage of the tree, or another owner of the
 * root, has to outlive them. The read counters are shared by everything opened from one root.
 */
#include "FakeStorage.h"

#include "platform/Cp1251.h"

#include <algorithm>
#include <cstring>

namespace kesta::testing {

std::u16string Name(const std::string& utf8) { return cp1251::ToUtf16(cp1251::FromUtf8(utf8)); }

FakeElement FakeStorageElement(const std::string& name, std::vector<FakeElement> children) {
    FakeElement e;
    e.name = Name(name);
    e.type = storage::kTypeStorage;
    e.children = std::move(children);
    return e;
}

FakeElement FakeStreamElement(const std::string& name, std::string data) {
    FakeElement e;
    e.name = Name(name);
    e.type = storage::kTypeStream;
    e.data = std::move(data);
    return e;
}

namespace {

// Walks the path part by part and adds what is not there yet. For A/B/Name, A and B are looked up
// or made as storages and the last part gets `type`. An element matches by name and type together,
// so a stream and a storage of the same name can stand side by side.
FakeElement& AddFakeElement(FakeElement& root, const std::string& path, int32_t type) {
    FakeElement* at = &root;
    size_t from = 0;
    for (;;) {
        const size_t slash = path.find('/', from);
        const bool last = slash == std::string::npos;
        const std::u16string name = Name(path.substr(from, last ? std::string::npos : slash - from));
        const int32_t wanted = last ? type : storage::kTypeStorage;
        auto it = std::find_if(at->children.begin(), at->children.end(),
                               [&](const FakeElement& c) { return c.name == name && c.type == wanted; });
        if (it == at->children.end()) {
            FakeElement e;
            e.name = name;
            e.type = wanted;
            at->children.push_back(std::move(e));
            // push_back may have moved the children, so the iterator is taken afresh; references
            // to earlier siblings may no longer hold either.
            it = at->children.end() - 1;
        }
        at = &*it;
        if (last) return *at;
        from = slash + 1;
    }
}

} // namespace

FakeElement& AddFakeStorage(FakeElement& root, const std::string& path) {
    return AddFakeElement(root, path, storage::kTypeStorage);
}

FakeElement& AddFakeStream(FakeElement& root, const std::string& path, std::string data) {
    FakeElement& e = AddFakeElement(root, path, storage::kTypeStream);
    e.data = std::move(data);
    return e;
}

// There is no read position: a read starts at the first byte. Asking for more than there is gives
// a short count, not a failure, and a failing read still fills the buffer.
bool MemoryStream::Read(char* buffer, uint64_t count, uint64_t& bytesRead) {
    bytesRead = std::min<uint64_t>(count, bytes_.size());
    std::memcpy(buffer, bytes_.data(), bytesRead);
    return !failRead_;
}

namespace {

class FakeStream : public storage::Stream {
public:
    FakeStream(const FakeElement& element, std::shared_ptr<FakeCounters> counters)
        : element_(element), counters_(std::move(counters)) {}
    uint64_t Size() const override { return element_.data.size(); }
    bool Read(char* buffer, uint64_t count, uint64_t& bytesRead) override {
        ++counters_->reads;
        bytesRead = std::min<uint64_t>(count, element_.data.size());
        std::memcpy(buffer, element_.data.data(), bytesRead);
        return !element_.failRead;
    }

private:
    const FakeElement& element_;
    std::shared_ptr<FakeCounters> counters_;
};

class FakeEnumerator : public storage::Enumerator {
public:
    explicit FakeEnumerator(const FakeElement& element) : element_(element) {}
    Result Next(storage::ElementInfo& out) override {
        // Tested before the end, so a value equal to the number of children gives Failed where End
        // would come. With 2 and three children, two elements come out and further calls fail.
        if (element_.enumerationFailsAfter >= 0 && next_ >= size_t(element_.enumerationFailsAfter))
            return Result::Failed;
        if (next_ >= element_.children.size()) return Result::End;
        const FakeElement& child = element_.children[next_++];
        out.name = child.name;
        out.type = child.type;
        out.size = child.type == storage::kTypeStream ? child.data.size() : 0;
        return Result::Ok;
    }

private:
    const FakeElement& element_;
    size_t next_ = 0;
};

class FakeStorage : public storage::Storage {
public:
    FakeStorage(std::shared_ptr<const FakeElement> root, const FakeElement& element,
                std::shared_ptr<FakeCounters> counters)
        : root_(std::move(root)), element_(element), counters_(std::move(counters)) {}

    std::unique_ptr<storage::Storage> OpenStorage(const std::u16string& name) override {
        const FakeElement* child = Find(name, storage::kTypeStorage);
        if (!child) return nullptr;
        // Find runs first, so the name must be that of a child that opens; then this same element
        // is handed out again, and the nesting has no end.
        return std::make_unique<FakeStorage>(root_, element_.containsItself ? element_ : *child, counters_);
    }
    std::unique_ptr<storage::Stream> OpenStream(const std::u16string& name) override {
        const FakeElement* child = Find(name, storage::kTypeStream);
        if (!child) return nullptr;
        return std::make_unique<FakeStream>(*child, counters_);
    }
    std::unique_ptr<storage::Enumerator> EnumElements() override {
        if (element_.failEnumerate) return nullptr;
        return std::make_unique<FakeEnumerator>(element_);
    }

private:
    const FakeElement* Find(const std::u16string& name, int32_t type) const {
        for (const FakeElement& child : element_.children)
            if (child.name == name && child.type == type) return child.failOpen ? nullptr : &child;
        return nullptr;
    }

    // Keeps the tree alive for element_, even after the storage this one was opened from is gone.
    std::shared_ptr<const FakeElement> root_;
    const FakeElement& element_;
    std::shared_ptr<FakeCounters> counters_;
};

} // namespace

std::unique_ptr<storage::Storage> OpenFake(std::shared_ptr<const FakeElement> root,
                                           std::shared_ptr<FakeCounters> counters) {
    if (!counters) counters = std::make_shared<FakeCounters>();
    // Taken while root still points at the tree; moving the shared pointer leaves the tree where
    // it is.
    const FakeElement& element = *root;
    return std::make_unique<FakeStorage>(std::move(root), element, std::move(counters));
}

std::unique_ptr<storage::Storage> OpenFake(FakeElement root, std::shared_ptr<FakeCounters> counters) {
    return OpenFake(std::make_shared<const FakeElement>(std::move(root)), std::move(counters));
}

} // namespace kesta::testing
