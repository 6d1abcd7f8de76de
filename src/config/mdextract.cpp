#include "config/mdextract.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace kesta {

namespace {

// InflateRaw's work, also telling how much was produced when it failed.
int Inflate(char* dest, uint32_t capacity, const char* source, uint32_t sourceLength, uint32_t& produced) {
    z_stream zs{};
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source));
    zs.avail_in = sourceLength;
    zs.next_out = reinterpret_cast<Bytef*>(dest);
    zs.avail_out = capacity;
    produced = 0;
    int rc = inflateInit2(&zs, -15);
    if (rc != Z_OK) return rc;
    rc = inflate(&zs, Z_FINISH);
    produced = static_cast<uint32_t>(zs.total_out);
    const int end = inflateEnd(&zs);
    if (rc == Z_STREAM_END) return end;
    return rc == Z_OK ? Z_BUF_ERROR : rc;
}

// A run of CRs keeps only its last one; the others become blanks. Positions
// rise, so each CR is judged by the byte after it as it was read. Eight
// positions at a time: a zero byte in (w ^ CRs) | (next ^ CRs) marks a CR
// followed by a CR.
void BlankDoubledCarriageReturns(char* t, size_t length) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    constexpr uint64_t kCrs = kOnes * '\r';
    size_t i = 0;
    while (i + 9 <= length) {
        uint64_t w, next;
        std::memcpy(&w, t + i, 8);
        std::memcpy(&next, t + i + 1, 8);
        const uint64_t v = (w ^ kCrs) | (next ^ kCrs);
        if (((v - kOnes) & ~v & kHigh) == 0) {
            i += 8;
            continue;
        }
        for (size_t end = i + 8; i < end; ++i)
            if (t[i] == '\r' && t[i + 1] == '\r') t[i] = ' ';
    }
    for (; i + 1 < length; ++i)
        if (t[i] == '\r' && t[i + 1] == '\r') t[i] = ' ';
}

// Makes `buffer` hold at least `needed` bytes; what it held is kept up to
// `keep` bytes.
void Reserve(std::unique_ptr<char[]>& buffer, uint64_t& capacity, uint64_t needed, uint64_t keep = 0) {
    if (capacity >= needed) return;
    std::unique_ptr<char[]> bigger(new char[needed]);
    if (keep != 0) std::memcpy(bigger.get(), buffer.get(), keep);
    buffer = std::move(bigger);
    capacity = needed;
}

// The text of a module stream, inflated into `out`, which doubles while the
// text goes on, up to `limit` bytes (and one byte more for the terminator).
struct Inflated {
    uint64_t length = 0;
    DamageKind damage = DamageKind::None;
};

Inflated InflateGrowing(const char* source, uint32_t sourceLength, uint64_t limit,
                        std::unique_ptr<char[]>& out, uint64_t& outCapacity) {
    Inflated result;
    z_stream zs{};
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source));
    zs.avail_in = sourceLength;
    if (inflateInit2(&zs, -15) != Z_OK) throw std::bad_alloc();
    struct End {
        z_stream& zs;
        ~End() { inflateEnd(&zs); }
    } end{zs};

    // A buffer kept from an earlier text is used whole: the text does not
    // depend on where the output was cut into pieces.
    uint64_t capacity =
        std::min<uint64_t>(std::max<uint64_t>(uint64_t{sourceLength} * mdextract::kFirstFactor, 4096), limit);
    Reserve(out, outCapacity, capacity + 1);
    capacity = std::min(outCapacity - 1, limit);
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef*>(out.get() + result.length);
        zs.avail_out = static_cast<uInt>(capacity - result.length);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        result.length = zs.total_out;
        if (rc == Z_STREAM_END) return result;
        if (rc == Z_MEM_ERROR) throw std::bad_alloc();
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            result.damage =
                result.length == 0 ? DamageKind::BadCompressedData : DamageKind::BrokenCompressedData;
            return result;
        }
        if (zs.avail_out != 0) {
            // Output room left and nothing more came: the input ran out.
            result.damage = DamageKind::CompressedDataEndsEarly;
            return result;
        }
        if (capacity == limit) {
            // Full at the bound: one more byte tells a text of exactly that
            // size from a longer one.
            char probe = 0;
            zs.next_out = reinterpret_cast<Bytef*>(&probe);
            zs.avail_out = 1;
            const int last = inflate(&zs, Z_NO_FLUSH);
            if (last == Z_STREAM_END && zs.total_out == result.length) return result;
            result.damage = zs.total_out > result.length            ? DamageKind::TextTooLong
                            : (last == Z_OK || last == Z_BUF_ERROR) ? DamageKind::CompressedDataEndsEarly
                                                                    : DamageKind::BrokenCompressedData;
            return result;
        }
        capacity = std::min<uint64_t>(capacity * 2, limit);
        Reserve(out, outCapacity, capacity + 1, result.length);
    }
}

} // namespace

bool LooksLikeText(const char* bytes, size_t length) {
    if (length != 0 && bytes[length - 1] == '\0') --length;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 && (c < '\t' || c > '\r')) return false;
    }
    return true;
}

ModuleDataVerdict JudgeModuleData(const char* bytes, uint32_t length, uint64_t limit) {
    std::unique_ptr<char[]> scratch;
    uint64_t scratchCapacity = 0;
    const Inflated inflated = InflateGrowing(bytes, length, limit, scratch, scratchCapacity);
    if (inflated.damage != DamageKind::None && LooksLikeText(bytes, length))
        return {DamageKind::None, length};
    return {inflated.damage, inflated.length};
}

int InflateRaw(char* dest, uint32_t* destLength, const char* source, uint32_t sourceLength) {
    uint32_t produced = 0;
    const int rc = Inflate(dest, *destLength, source, sourceLength, produced);
    if (rc == Z_OK) *destLength = produced;
    return rc;
}

void ReadStreamBytes(storage::Stream& stream, uint32_t size, StreamBytes& b) {
    // The size is what the directory declares, which a damaged file can make
    // absurd: the buffer grows with what the stream really delivers, so a
    // stream that cannot be read costs no more than the first attempt.
    b.size = size;
    uint64_t got = 0;
    for (uint64_t attempt = std::min<uint64_t>(size, mdextract::kFirstReadSize);;) {
        Reserve(b.bytes, b.capacity, attempt + 1);
        got = 0;
        b.readOk = stream.Read(b.bytes.get(), attempt, got);
        if (!b.readOk || attempt == size || got < attempt) break;
        attempt = std::min<uint64_t>(size, attempt * 4);
    }
    b.bytesRead = static_cast<uint32_t>(std::min<uint64_t>(got, size));
}

ExtractedText ExtractStreamBytes(StreamBytes& b, bool takeRaw, uint64_t limit, TextBuffer& output) {
    ExtractedText out;
    if (!b.readOk) {
        out.damage = DamageKind::UnreadableStream;
        return out;
    }
    char* text = b.bytes.get();
    uint64_t length = b.bytesRead;
    if (!takeRaw) {
        const Inflated inflated =
            InflateGrowing(b.bytes.get(), b.bytesRead, limit, output.bytes, output.capacity);
        if (inflated.damage == DamageKind::None || !LooksLikeText(b.bytes.get(), b.bytesRead)) {
            text = output.bytes.get();
            length = inflated.length;
            out.damage = inflated.damage;
        }
    }
    BlankDoubledCarriageReturns(text, static_cast<size_t>(length));
    text[length] = '\0';
    out.text = text;
    out.length = static_cast<uint32_t>(length);
    return out;
}

mdextract::mdextract(storage::Stream* source, uint32_t declaredSize, bool takeRaw, uint64_t bound)
    : stream(source), size(declaredSize), limit(bound) {
    StreamBytes read;
    if (stream) ReadStreamBytes(*stream, size, read);
    bytesRead = read.bytesRead;
    if (!read.readOk) {
        text.reset(new char[1]{});
        damage = DamageKind::UnreadableStream;
        return;
    }
    TextBuffer inflated;
    const ExtractedText extracted = ExtractStreamBytes(read, takeRaw, limit, inflated);
    length = extracted.length;
    damage = extracted.damage;
    // The text stays where it was made; the other buffer goes.
    text = extracted.text == read.bytes.get() ? std::move(read.bytes) : std::move(inflated.bytes);
}

const char* mdextract::GetText(char* buffer, uint32_t* lengthOut) const {
    if (lengthOut) *lengthOut = length;
    if (buffer) {
        std::memcpy(buffer, text.get(), length);
        if (length != 0) buffer[length] = '\0';
    }
    return text.get();
}

size_t mdextract::MetadataTextStart(const char* t, size_t size) {
    const auto byte = [t](size_t i) { return static_cast<unsigned char>(t[i]); };
    if (size == 0) return 0;
    size_t header = 1;
    uint64_t declared = byte(0);
    if (byte(0) == 0xFF) {
        if (size < 3) return 0;
        header = 3;
        declared = byte(1) | (uint64_t{byte(2)} << 8);
        if (declared == 0xFFFF) {
            if (size < 7) return 0;
            header = 7;
            declared =
                byte(3) | (uint64_t{byte(4)} << 8) | (uint64_t{byte(5)} << 16) | (uint64_t{byte(6)} << 24);
        }
    }
    const size_t rest = size - header;
    const bool agrees = declared == rest || (declared + 1 == rest && t[size - 1] == '\0');
    if (!agrees) return 0;
    if (header == 1 && t[0] == '{') {
        // A text without a prefix whose size happens to match its first "{":
        // it is the whole text that balances its braces, not the rest.
        long balance = 0;
        for (size_t i = 1; i < size; ++i) balance += (t[i] == '{') - (t[i] == '}');
        if (balance == -1) return 0;
    }
    return header;
}

namespace {

// Writes [from, end) without its zero bytes to `out` (which may be `from`
// itself or lie before it), zero-terminated; returns the offset of the
// first "{" in `out`, or of its terminator when there is none.
size_t WriteMetadataText(const char* from, const char* end, char* out) {
    char* const begin = out;
    while (from < end) {
        const char* zero = static_cast<const char*>(std::memchr(from, '\0', static_cast<size_t>(end - from)));
        const char* stop = zero ? zero : end;
        std::memmove(out, from, static_cast<size_t>(stop - from));
        out += stop - from;
        from = stop + 1;
    }
    *out = '\0';
    const char* brace = static_cast<const char*>(std::memchr(begin, '{', static_cast<size_t>(out - begin)));
    return brace ? static_cast<size_t>(brace - begin) : static_cast<size_t>(out - begin);
}

} // namespace

size_t mdextract::GetMetadataText(char* buffer) const {
    return WriteMetadataText(text.get() + MetadataTextStart(text.get(), length), text.get() + length, buffer);
}

std::unique_ptr<char[]> mdextract::TakeMetadataText(size_t& start) {
    char* own = text.get();
    start = WriteMetadataText(own + MetadataTextStart(own, length), own + length, own);
    std::unique_ptr<char[]> taken = std::move(text);
    text.reset(new char[1]{});
    length = 0;
    return taken;
}

} // namespace kesta
