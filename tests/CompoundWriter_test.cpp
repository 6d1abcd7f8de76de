// The fixture writer's stream encodings, which samples and the configuration
// tests rely on to look like real configurations.
#include "CompoundWriter.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace kesta::testing {
namespace {

// Unpacks the whole stream in one call, so size must be at least the unpacked length; otherwise
// inflate stops short of Z_STREAM_END and the expectation fails.
std::string InflateRaw(const std::string& packed, size_t size) {
    std::string out(size, '\0');
    z_stream zs{};
    // Negative window bits select raw deflate, with no zlib header or checksum.
    EXPECT_EQ(inflateInit2(&zs, -15), Z_OK);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    zs.avail_in = static_cast<uInt>(packed.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    inflateEnd(&zs);
    return out;
}

TEST(CompoundWriter, MetadataStreamLengthPrefix) {
    struct Case {
        size_t length;
        std::string prefix;
    };
    // Lengths up to 254 take one byte; from 255, FF precedes a little-endian 16-bit length; from
    // 65535, FF FF FF precedes a 32-bit one, so 70000 (0x11170) ends in 70 11 01 00. Prefixes
    // containing zero bytes need an explicit size, or the literal would be cut there.
    const Case cases[] = {
        {0, std::string("\x00", 1)},
        {254, "\xFE"},
        {255, std::string("\xFF\xFF\x00", 3)},
        {0x1234, "\xFF\x34\x12"},
        {65534, "\xFF\xFE\xFF"},
        {65535, std::string("\xFF\xFF\xFF\xFF\xFF\x00\x00", 7)},
        {70000, std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7)},
    };
    for (const Case& c : cases) {
        const std::string text(c.length, 'x');
        EXPECT_EQ(MetadataStreamBytes(text), c.prefix + text) << c.length;
    }
}

TEST(CompoundWriter, ModuleTextsAreRawDeflatedCp1251WithCrLf) {
    // Mixed line endings show that a bare LF gains a CR while an existing CRLF is not doubled.
    const std::string text = Cp1251WithCrLf("Процедура А()\n\tВозврат;\r\nКонецПроцедуры\n");
    EXPECT_EQ(text, Cp("Процедура А()\r\n\tВозврат;\r\nКонецПроцедуры\r\n"));
    const std::string big(100000, 'z');
    for (const std::string& plain : {text, std::string(), big}) {
        // The 16 spare bytes give the empty text a non-empty output buffer and let surplus output
        // show up as a mismatch.
        EXPECT_EQ(InflateRaw(DeflateRaw(plain), plain.size() + 16), plain);
    }
}

} // namespace
} // namespace kesta::testing
