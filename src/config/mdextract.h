// The text of one stream of a compound file.
//
// Module streams ("MD Programm text") hold raw deflate data; every other stream
// is taken as it stands. The extractor reads the whole stream once, inflates a
// module stream, turns every CR that is followed by another CR into a blank,
// and keeps the text, followed by a zero byte, for the rest of its life.
//
// What went wrong is kept in `damage`: a stream that cannot be read, or module
// data that does not inflate from its start, gives no text; module data that
// fails midway, ends early or inflates past `limit` gives the text up to that
// point. Compressed bytes are never taken for the text; a module stream that
// does not inflate but holds nothing but text characters (a module stored
// uncompressed) is taken as it stands.
//
// Texts are byte strings in code page 1251; nothing here converts them.
#pragma once

#include "config/Damage.h"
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

// A module stored without compression: nothing but text characters (a zero
// byte may end it). Deflate data of any length is almost never all text.
bool LooksLikeText(const char* bytes, size_t length);

// The extractor's work in two halves, with buffers kept from one stream to
// the next by a thread that reads many: the read (under whatever lock the
// stream needs) and the rest. The text is byte for byte the extractor's.
struct StreamBytes {
    std::unique_ptr<char[]> bytes; // what was read, and room for one byte more
    uint64_t capacity = 0;
    uint32_t size = 0;      // the declared size
    uint32_t bytesRead = 0; // at most `size`
    bool readOk = false;
};
struct TextBuffer {
    std::unique_ptr<char[]> bytes;
    uint64_t capacity = 0;
};

// Reads `size` bytes of `stream` as the extractor does.
void ReadStreamBytes(storage::Stream& stream, uint32_t size, StreamBytes& read);

// The extractor's text of what was read: inflated into `out` (unless
// `takeRaw`), or taken in place in `read`; zero-terminated, valid until the
// next use of either buffer. A failed read gives an empty text.
struct ExtractedText {
    const char* text = "";
    uint32_t length = 0;
    DamageKind damage = DamageKind::None;
};
ExtractedText ExtractStreamBytes(StreamBytes& read, bool takeRaw, uint64_t limit, TextBuffer& out);

class mdextract {
public:
    // The output of a module stream starts at this many times the packed size
    // and doubles while the text goes on.
    static constexpr uint32_t kFirstFactor = 16;
    // No text grows past this, whatever the packed size: a module that
    // inflates further is cut here and says so (real modules are a few MB).
    static constexpr uint64_t kMaxInflatedSize = uint64_t{256} << 20;
    // A stream is first read into a buffer of at most this size; a larger one
    // is read again into a buffer four times as large, and so on.
    static constexpr uint64_t kFirstReadSize = uint64_t{16} << 20;

    // Reads `size` bytes of `stream` (not owned, used only here) and extracts
    // them. `takeRaw` is false for module streams, which are inflated. A read
    // that fails leaves the text empty. `limit` bounds an inflated text.
    mdextract(storage::Stream* stream, uint32_t size, bool takeRaw, uint64_t limit = kMaxInflatedSize);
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

    // The same text as GetMetadataText, written over the extractor's own
    // text, which is handed over: the extractor is left with an empty text.
    // `start` receives what GetMetadataText returns.
    std::unique_ptr<char[]> TakeMetadataText(size_t& start);

    storage::Stream* stream = nullptr;
    std::unique_ptr<char[]> text;
    uint32_t bytesRead = 0;
    uint32_t length = 0;
    uint32_t size = 0;  // the declared size
    uint64_t limit = 0; // the bound of an inflated text
    DamageKind damage = DamageKind::None;
};

// What the extractor makes of module data (`length` bytes as read) that does
// not inflate whole: the damage it tells and the length of the text it keeps,
// exactly as an mdextract of that data would set them. Data that is all text
// is a module stored uncompressed: no damage, its own length.
struct ModuleDataVerdict {
    DamageKind damage = DamageKind::None;
    uint64_t length = 0;
};
ModuleDataVerdict JudgeModuleData(const char* bytes, uint32_t length,
                                  uint64_t limit = mdextract::kMaxInflatedSize);

} // namespace kesta
