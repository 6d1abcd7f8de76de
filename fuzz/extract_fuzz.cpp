// Stream extraction on arbitrary bytes: the first byte chooses a raw or a
// module (inflated) stream, the rest is the stream. The text must stay within
// its bounds (a bound of 8 KiB here, so that inputs that inflate without end
// cost little), be zero-terminated, hold no CR directly before another CR,
// and be told as damaged exactly when it is missing or cut.
#include "config/mdextract.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

class BytesStream : public kesta::storage::Stream {
public:
    BytesStream(const uint8_t* data, size_t size, bool fail) : data_(data), size_(size), fail_(fail) {}
    uint64_t Size() const override { return size_; }
    bool Read(char* buffer, uint64_t count, uint64_t& bytesRead) override {
        bytesRead = count < size_ ? count : size_;
        if (bytesRead) std::memcpy(buffer, data_, bytesRead);
        return !fail_;
    }

private:
    const uint8_t* data_;
    size_t size_;
    bool fail_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool takeRaw = data[0] & 1;
    const bool failRead = (data[0] & 0x80) != 0;
    BytesStream stream(data + 1, size - 1, failRead);
    const uint32_t packed = static_cast<uint32_t>(size - 1);
    constexpr uint64_t kBound = uint64_t{8} << 10;
    kesta::mdextract text(&stream, packed, takeRaw, kBound);

    using kesta::DamageKind;
    if (takeRaw ? text.length > packed : text.length > std::max<uint64_t>(kBound, packed)) __builtin_trap();
    if (failRead != (text.damage == DamageKind::UnreadableStream)) __builtin_trap();
    if (failRead && text.length != 0) __builtin_trap();
    if (takeRaw && !failRead && text.damage != DamageKind::None) __builtin_trap();
    if (text.damage == DamageKind::BadCompressedData && text.length != 0) __builtin_trap();
    if (text.damage == DamageKind::TextTooLong && text.length != kBound) __builtin_trap();
    uint32_t length = 0;
    const char* own = text.GetText(nullptr, &length);
    if (length != text.length || own[length] != '\0') __builtin_trap();
    for (uint32_t i = 0; i + 1 < length; ++i)
        if (own[i] == '\r' && own[i + 1] == '\r') __builtin_trap();

    std::unique_ptr<char[]> copy(new char[length + 1]);
    text.GetText(copy.get(), &length);
    if (std::memcmp(copy.get(), own, length) != 0) __builtin_trap();
    const size_t brace = text.GetMetadataText(copy.get());
    if (brace > length) __builtin_trap();
    return 0;
}
