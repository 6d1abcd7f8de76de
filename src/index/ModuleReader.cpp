#include "index/ModuleReader.h"

#include "config/mdextract.h"
#include "markup/LineRule.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kesta {

namespace {

void Grow(std::unique_ptr<char[]>& buffer, size_t& capacity, size_t needed) {
    if (capacity >= needed) return;
    buffer.reset();
    buffer.reset(new char[needed]);
    capacity = needed;
}

// zlib's raw inflate into `out` of `capacity` bytes: the length produced, and
// whether the data inflated whole (it may have failed or ended early midway).
struct Inflated {
    uint64_t produced = 0;
    bool whole = false;
};

Inflated Inflate(const char* in, uint64_t length, char* out, uint64_t capacity) {
    Inflated result;
    z_stream zs{};
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
    zs.avail_in = static_cast<uInt>(length);
    zs.next_out = reinterpret_cast<Bytef*>(out);
    zs.avail_out = static_cast<uInt>(capacity);
    if (inflateInit2(&zs, -15) != Z_OK) return result;
    const int rc = inflate(&zs, Z_FINISH);
    result.produced = zs.total_out;
    result.whole = rc == Z_STREAM_END && inflateEnd(&zs) == Z_OK;
    if (rc != Z_STREAM_END) inflateEnd(&zs);
    return result;
}

} // namespace

void ModuleReader::Finish(const char* in, size_t length, std::string& text,
                          std::vector<uint32_t>& lineStarts) {
    const void* zero = std::memchr(in, 0, length);
    const size_t n = zero ? static_cast<size_t>(static_cast<const char*>(zero) - in) : length;
    text.assign(in, n);
    char* out = text.data();
    // A CR followed by a CR is blanked (as the extractor does); the line rule
    // then reads the breaks that are left.
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr)));
        while (mask) {
            const size_t p = i + static_cast<size_t>(__builtin_ctz(mask));
            if (p + 1 < n && in[p + 1] == '\r') out[p] = ' ';
            mask &= mask - 1;
        }
    }
#endif
    for (; i < n; ++i)
        if (in[i] == '\r' && i + 1 < n && in[i + 1] == '\r') out[i] = ' ';
    LineStartsInto(text, lineStarts);
}

void ModuleReader::ReadPacked(storage::Stream& stream, uint64_t declaredSize, Packed& packed) {
    packed.declaredSize = declaredSize;
    packed.got = 0;
    packed.ok = true;
    for (uint64_t attempt = std::min<uint64_t>(declaredSize, mdextract::kFirstReadSize);;) {
        Grow(packed.bytes, packed.capacity, static_cast<size_t>(attempt) + 1);
        packed.got = 0;
        packed.ok = stream.Read(packed.bytes.get(), attempt, packed.got);
        if (!packed.ok || attempt == declaredSize || packed.got < attempt) break;
        attempt = std::min<uint64_t>(declaredSize, attempt * 4);
    }
}

ModuleReader::Result ModuleReader::Read(storage::Stream& stream, uint64_t declaredSize, bool takeRaw,
                                        std::string& text, std::vector<uint32_t>& lineStarts) {
    ReadPacked(stream, declaredSize, input_);
    return Extract(input_, takeRaw, text, lineStarts);
}

ModuleReader::Result ModuleReader::Extract(const Packed& packed, bool takeRaw, std::string& text,
                                           std::vector<uint32_t>& lineStarts) {
    Result result;
    result.bytesRead = std::min(packed.got, packed.declaredSize);
    if (!packed.ok) {
        result.readFailed = true;
        result.damage = DamageKind::UnreadableStream;
        text.clear();
        lineStarts.assign(1, 0);
        return result;
    }
    const char* bytes = packed.bytes.get();
    uint64_t length = result.bytesRead;
    if (!takeRaw) {
        // The output starts at a multiple of the packed size and doubles while
        // the text fills it, up to the bound every module text has.
        uint64_t capacity = std::min(std::max<uint64_t>(result.bytesRead, 4096) * mdextract::kFirstFactor,
                                     mdextract::kMaxInflatedSize);
        Inflated inflated;
        for (;;) {
            Grow(output_, outputCapacity_, static_cast<size_t>(capacity) + 1);
            inflated = Inflate(bytes, result.bytesRead, output_.get(), capacity);
            if (inflated.whole || inflated.produced < capacity || capacity >= mdextract::kMaxInflatedSize)
                break;
            capacity = std::min(capacity * 2, mdextract::kMaxInflatedSize);
        }
        // As the extractor: data that does not inflate whole but is all text is
        // a module stored without compression; otherwise what inflated counts.
        if (inflated.whole || !LooksLikeText(bytes, static_cast<size_t>(result.bytesRead))) {
            if (!inflated.whole) {
                // Damaged data is rare: its verdict is the extractor's own,
                // found by inflating it once more as the extractor does.
                const ModuleDataVerdict verdict =
                    JudgeModuleData(bytes, static_cast<uint32_t>(result.bytesRead));
                result.damage = verdict.damage;
                result.textBytes = verdict.length;
            }
            bytes = output_.get();
            length = inflated.produced;
            result.inflated = inflated.whole;
        }
    }
    if (result.damage == DamageKind::None) result.textBytes = length;
    Finish(bytes, static_cast<size_t>(length), text, lines_);
    lineStarts.assign(lines_.begin(), lines_.end());
    return result;
}

} // namespace kesta
