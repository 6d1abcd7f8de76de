// The text of one stream of a compound file.
//
// Module streams ("MD Programm text") hold raw deflate data; every other stream
// is taken as it stands. The extractor reads the whole stream once, inflates a
// module stream (falling back to the raw bytes when they do not inflate),
// turns every CR that is followed by another CR into a blank, and keeps the
// text, followed by a zero byte, for the rest of its life.
//
// Texts are byte strings in code page 1251; nothing here converts them.
#pragma once

#include "platform/CompoundStorage.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kesta {

// One-shot inflate of raw deflate data (no zlib header, no check value).
// `destLength` is the capacity on entry and the produced length on success
// (and only then). Returns zlib's code: 0 on success, -5 (Z_BUF_ERROR) when
// the output did not fit or the input ended early, else zlib's own error.
int InflateRaw(char* dest, uint32_t* destLength, const char* source, uint32_t sourceLength);

class mdextract {
public:
    // Growing output for module streams: packed size times each factor in
    // turn, while the output does not fit.
    static constexpr uint32_t kFactors[] = {16, 32, 64, 128};
    // No output buffer grows past this, whatever the packed size: a module
    // that inflates further is cut here (real modules are a few MB at most).
    static constexpr uint64_t kMaxInflatedSize = uint64_t{256} << 20;
    // A stream is first read into a buffer of at most this size; a larger one
    // is read again into a buffer four times as large, and so on.
    static constexpr uint64_t kFirstReadSize = uint64_t{16} << 20;

    // Reads `size` bytes of `stream` (not owned, used only here) and extracts
    // them. `takeRaw` is false for module streams, which are inflated. A read
    // that fails leaves the text empty.
    mdextract(storage::Stream* stream, uint32_t size, bool takeRaw);
    mdextract(const mdextract&) = delete;
    mdextract& operator=(const mdextract&) = delete;

    // Sets `*lengthOut` to `length`; when `buffer` is given (it must hold
    // `length` + 1 bytes) copies the text into it, zero-terminated unless the
    // length is 0. Returns the extractor's own zero-terminated text, which
    // callers must not change.
    const char* GetText(char* buffer, uint32_t* lengthOut) const;

    // The text for the metadata parser, written into `buffer` (which must hold
    // `length` + 1 bytes): every byte except zero bytes, zero-terminated.
    // A leading serialized-string length that agrees with the text's size is
    // left out (see MetadataTextStart). Returns the offset of the first "{" in
    // `buffer`, or of its terminator when there is none.
    size_t GetMetadataText(char* buffer) const;

    // Where the metadata text starts in `text`: right after a serialized-string
    // length prefix (one byte below 0xFF; 0xFF and 16 bits; 0xFF 0xFFFF and 32
    // bits, all little-endian) whose value, plus at most one trailing zero
    // byte, is exactly the rest of the text; 0 when there is no such prefix.
    static size_t MetadataTextStart(const char* text, size_t length);

    storage::Stream* stream = nullptr;
    std::unique_ptr<char[]> text;
    uint32_t bytesRead = 0;
    uint32_t length = 0;
};

} // namespace kesta
