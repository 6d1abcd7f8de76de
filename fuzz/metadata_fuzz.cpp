// The main metadata stream as the configuration reads it: the bytes as a raw
// stream, its text from the first "{" (after a length prefix that agrees with
// its size), parsed into records and filled into a tree. No crash, no hang,
// and every record's parent comes before it.
#include "config/CaptionTree.h"
#include "config/MDObTree.h"
#include "config/mdextract.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>

namespace {

class BytesStream : public kesta::storage::Stream {
public:
    BytesStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool Read(char* buffer, uint64_t count, uint64_t& bytesRead) override {
        bytesRead = count < size_ ? count : size_;
        if (bytesRead) std::memcpy(buffer, data_, bytesRead);
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BytesStream stream(data, size);
    kesta::mdextract text(&stream, static_cast<uint32_t>(size), true);
    std::unique_ptr<char[]> buffer(new char[text.length + 1]);
    const size_t start = text.GetMetadataText(buffer.get());
    if (start > text.length || buffer[start] != (start < std::strlen(buffer.get()) ? '{' : '\0'))
        __builtin_trap();

    kesta::MDObTree tree;
    tree.ParseMetadata(buffer.get() + start);
    std::unordered_set<const kesta::MDObj*> seen;
    for (const kesta::MDObj* record : tree.objects) {
        if (record->parent && !seen.count(record->parent)) __builtin_trap();
        if (record->Key().size() > kesta::MDObj::kKeySize) __builtin_trap();
        if (record->Name().size() > kesta::MDObj::kNameSize) __builtin_trap();
        seen.insert(record);
    }
    kesta::CaptionTree captions;
    tree.FillTree(&captions);
    return 0;
}
