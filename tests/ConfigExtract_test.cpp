// Stream extraction: raw and inflated texts, the growing output buffer, the
// line-end fix, zero bytes, and the metadata text with its length prefix.
#include "config/mdextract.h"

#include "CompoundWriter.h"
#include "DamagedFiles.h"
#include "FakeStorage.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace kesta {
namespace {

using testing::MemoryStream;

std::string Hex(std::string_view hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 3)
        out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return out;
}

struct Extracted {
    std::string text; // GetText's copy of all `length` bytes
    uint32_t length = 0;
    uint32_t bytesRead = 0;
};

Extracted Extract(const std::string& bytes, bool takeRaw, bool failRead = false) {
    MemoryStream stream(bytes, failRead);
    mdextract ex(&stream, static_cast<uint32_t>(bytes.size()), takeRaw);
    Extracted out;
    const char* own = ex.GetText(nullptr, &out.length);
    std::string copy(out.length + 1, '\x7f');
    ex.GetText(copy.data(), &out.length);
    EXPECT_EQ(own[out.length], '\0');
    EXPECT_EQ(copy.substr(0, out.length), std::string(own, out.length));
    // The copy is terminated unless it is empty.
    EXPECT_EQ(copy[out.length], out.length ? '\0' : '\x7f');
    out.text.assign(own, out.length);
    out.bytesRead = ex.bytesRead;
    return out;
}

TEST(ConfigExtract, InflateRawGivesZlibsCodes) {
    struct {
        const char* name;
        std::string input;
        uint32_t capacity;
        int code;
        uint32_t lengthAfter; // unchanged (the capacity) unless the inflate succeeded
    } cases[] = {
        {"empty deflate stream", Hex("03 00"), 16, Z_OK, 0},
        {"abc", Hex("4b 4c 4a 06 00"), 16, Z_OK, 3},
        {"abc into 2 bytes", Hex("4b 4c 4a 06 00"), 2, Z_BUF_ERROR, 2},
        {"abc cut short", Hex("4b 4c"), 16, Z_BUF_ERROR, 16},
        {"no input", "", 16, Z_BUF_ERROR, 16},
        {"reserved block type", Hex("ff ff"), 16, Z_DATA_ERROR, 16},
        {"plain text", "Процедура", 64, Z_DATA_ERROR, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out(c.capacity + 1, '\0');
        uint32_t length = c.capacity;
        EXPECT_EQ(InflateRaw(out.data(), &length, c.input.data(), static_cast<uint32_t>(c.input.size())),
                  c.code);
        EXPECT_EQ(length, c.lengthAfter);
        if (c.code == Z_OK) {
            EXPECT_EQ(out.substr(0, length), std::string("abc").substr(0, length));
        }
    }
}

TEST(ConfigExtract, ModuleStreamsInflateAndOtherStreamsStayRaw) {
    const std::string text = "Процедура А()\r\nКонецПроцедуры\r\n";
    const std::string packed = testing::DeflateRaw(text);
    struct {
        const char* name;
        std::string bytes;
        bool takeRaw;
        std::string expected;
    } cases[] = {
        {"deflated module", packed, false, text},
        {"deflated bytes in a raw stream", packed, true, packed},
        {"empty deflate stream 03 00", Hex("03 00"), false, ""},
        {"empty module stream", "", false, ""},
        {"plain text in a module stream", text, false, text},
        {"raw stream", "{\"Consts\"}", true, "{\"Consts\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Extracted e = Extract(c.bytes, c.takeRaw);
        EXPECT_EQ(e.text, c.expected);
        EXPECT_EQ(e.bytesRead, c.bytes.size());
    }
}

TEST(ConfigExtract, FailedReadGivesAnEmptyText) {
    for (bool takeRaw : {true, false}) {
        const Extracted e = Extract(testing::DeflateRaw("abc"), takeRaw, /*failRead=*/true);
        EXPECT_EQ(e.length, 0u);
        EXPECT_EQ(e.text, "");
    }
}

// Module data that does not inflate whole is told, and compressed bytes are
// never taken for the text; only a stream of nothing but text characters is
// a module stored as it stands.
TEST(ConfigExtract, DamagedModuleDataIsToldAndNeverShownRaw) {
    const std::string text = testing::ModuleText("module");
    const std::string packed = testing::DeflateRaw(text);
    std::string flipped = packed;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x5A);
    struct {
        const char* name;
        std::string bytes;
        bool failRead;
        uint64_t limit;
        DamageKind damage;
        std::string expected;
    } cases[] = {
        {"intact", packed, false, mdextract::kMaxInflatedSize, DamageKind::None, text},
        {"unreadable", packed, true, mdextract::kMaxInflatedSize, DamageKind::UnreadableStream, ""},
        {"binary from the first byte", Hex("07 01 02 03 00 1f 80 90"), false, mdextract::kMaxInflatedSize,
         DamageKind::BadCompressedData, ""},
        {"fails after the text", testing::DeflateWithoutEnd(text, true), false, mdextract::kMaxInflatedSize,
         DamageKind::BrokenCompressedData, text},
        {"ends after the text", testing::DeflateWithoutEnd(text, false), false, mdextract::kMaxInflatedSize,
         DamageKind::CompressedDataEndsEarly, text},
        {"cut in half", packed.substr(0, packed.size() / 2), false, mdextract::kMaxInflatedSize,
         DamageKind::CompressedDataEndsEarly, "prefix"},
        {"text at the bound", packed, false, text.size(), DamageKind::None, text},
        {"text past the bound", packed, false, text.size() - 1, DamageKind::TextTooLong,
         text.substr(0, text.size() - 1)},
        {"text without compression", text, false, mdextract::kMaxInflatedSize, DamageKind::None, text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryStream stream(c.bytes, c.failRead);
        const mdextract ex(&stream, static_cast<uint32_t>(c.bytes.size()), false, c.limit);
        EXPECT_EQ(ex.damage, c.damage);
        const std::string got(ex.text.get(), ex.length);
        if (c.expected == "prefix") {
            EXPECT_GT(got.size(), 0u);
            EXPECT_LT(got.size(), text.size());
            EXPECT_EQ(got, text.substr(0, got.size()));
        } else {
            EXPECT_EQ(got, c.expected);
        }
    }
    // Damage in the middle of the data never gives the compressed bytes.
    MemoryStream stream(flipped);
    const mdextract ex(&stream, static_cast<uint32_t>(flipped.size()), false);
    EXPECT_NE(std::string(ex.text.get(), ex.length), flipped);
}

// A thread that extracts many streams keeps its buffers from one to the next:
// whatever came before (a longer text, damaged data, a raw stream), each text,
// length and damage is the extractor's own.
TEST(ConfigExtract, BuffersKeptFromStreamToStreamGiveTheExtractorsText) {
    const std::string text = testing::ModuleText("module");
    const std::string longText(300000, 'a');
    struct Case {
        std::string bytes;
        bool takeRaw = false, failRead = false;
        uint64_t limit = mdextract::kMaxInflatedSize;
    };
    const std::vector<Case> cases = {
        {testing::DeflateRaw(longText, 9)},
        {testing::DeflateRaw(text)},
        {testing::DeflateRaw("a\r\r\r\nb\0c")},
        {testing::DeflateRaw(text), false, true},
        {Hex("07 01 02 03 00 1f 80 90")},
        {testing::DeflateWithoutEnd(text, true)},
        {testing::DeflateRaw(text).substr(0, 20)},
        {testing::DeflateRaw(text), false, false, text.size() - 1},
        {text},
        {"raw\r\r\nstream", true},
        {""},
    };
    for (const bool reversed : {false, true}) {
        StreamBytes read;
        TextBuffer out;
        for (size_t n = 0; n < cases.size(); ++n) {
            const Case& c = cases[reversed ? cases.size() - 1 - n : n];
            SCOPED_TRACE((reversed ? "reversed, case " : "case ") + std::to_string(n));
            MemoryStream fresh(c.bytes, c.failRead), again(c.bytes, c.failRead);
            const mdextract ex(&fresh, static_cast<uint32_t>(c.bytes.size()), c.takeRaw, c.limit);
            ReadStreamBytes(again, static_cast<uint32_t>(c.bytes.size()), read);
            const ExtractedText got = ExtractStreamBytes(read, c.takeRaw, c.limit, out);
            EXPECT_EQ(std::string(got.text, got.length), std::string(ex.text.get(), ex.length));
            EXPECT_EQ(got.text[got.length], '\0');
            EXPECT_EQ(got.damage, ex.damage);
            EXPECT_EQ(read.bytesRead, ex.bytesRead);
        }
    }
}

// Refuses any read of more bytes than it holds, as the file reader refuses a
// stream whose declared size runs past the end of the file.
class StrictStream : public storage::Stream {
public:
    explicit StrictStream(std::string bytes) : bytes_(std::move(bytes)) {}
    uint64_t Size() const override { return bytes_.size(); }
    bool Read(char* buffer, uint64_t count, uint64_t& bytesRead) override {
        largestRequest = std::max(largestRequest, count);
        bytesRead = 0;
        if (count > bytes_.size()) return false;
        std::memcpy(buffer, bytes_.data(), count);
        bytesRead = count;
        return true;
    }
    uint64_t largestRequest = 0;

private:
    std::string bytes_;
};

TEST(ConfigExtract, DeclaredSizesAreNotTrustedWithMemory) {
    // A damaged directory declares 4 GB for a few bytes: one bounded attempt.
    StrictStream small("abc");
    const mdextract absurd(&small, 0xFFFFFFF0u, true);
    EXPECT_EQ(absurd.length, 0u);
    EXPECT_EQ(small.largestRequest, mdextract::kFirstReadSize);

    // A real stream past the first attempt is read again, whole.
    std::string big(mdextract::kFirstReadSize + 12345, 'x');
    big.back() = 'y';
    StrictStream large(big);
    const mdextract whole(&large, static_cast<uint32_t>(big.size()), true);
    EXPECT_EQ(whole.length, big.size());
    EXPECT_EQ(whole.text[big.size() - 1], 'y');
    EXPECT_EQ(large.largestRequest, big.size());
}

// A text that deflates to between 1/32 and 1/16 of its size, like a module
// that fails at factor 16 and fits at factor 32.
TEST(ConfigExtract, OutputGrowsByFactorsAndKeepsTheTrueLength) {
    std::mt19937 random(7);
    std::string text, packed;
    for (int repeats = 1; repeats < 4000; ++repeats) {
        text.clear();
        for (int i = 0; i < 64; ++i) text += static_cast<char>('a' + random() % 26);
        const std::string unit = text;
        for (int i = 0; i < repeats; ++i) text += unit.substr(i % 7) + "\r\n";
        packed = testing::DeflateRaw(text, 9);
        if (text.size() > packed.size() * 16 + packed.size() * 4) break;
    }
    ASSERT_GT(text.size(), packed.size() * 16);
    ASSERT_LT(text.size(), packed.size() * 32);
    Extracted e = Extract(packed, false);
    EXPECT_EQ(e.length, text.size());
    EXPECT_EQ(e.text, text);

    // Past 128 times the packed size the text goes on, whole.
    const std::string huge(1 << 20, 'a');
    const std::string hugePacked = testing::DeflateRaw(huge, 9);
    ASSERT_GT(huge.size(), hugePacked.size() * 128);
    e = Extract(hugePacked, false);
    EXPECT_EQ(e.length, huge.size());
    EXPECT_EQ(e.text, huge);
}

TEST(ConfigExtract, RunsOfCarriageReturnsKeepOnlyTheirLast) {
    struct {
        std::string in, out;
    } cases[] = {
        {"\r\r\r\n", "  \r\n"},
        {"\r\n\r\n", "\r\n\r\n"},
        {"a\r\rb\r", "a \rb\r"},
        {"\r\r", " \r"},
        {"\r", "\r"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::GoldenDiff(c.in, c.out, false));
        EXPECT_EQ(Extract(c.in, true).text, c.out);
        EXPECT_EQ(Extract(testing::DeflateRaw(c.in), false).text, c.out);
    }
}

TEST(ConfigExtract, ZeroBytesStayInTheTextAndLeaveTheMetadataText) {
    const std::string bytes("a\0b\0\0{c}\0", 9);
    const Extracted e = Extract(bytes, true);
    EXPECT_EQ(e.text, bytes);

    MemoryStream stream(bytes);
    mdextract ex(&stream, 9, true);
    std::string buffer(10, '\x7f');
    const size_t brace = ex.GetMetadataText(buffer.data());
    EXPECT_EQ(std::string(buffer.c_str()), "ab{c}");
    EXPECT_EQ(brace, 2u);
}

std::string MetadataText(const std::string& bytes) {
    MemoryStream stream(bytes);
    mdextract ex(&stream, static_cast<uint32_t>(bytes.size()), true);
    std::string buffer(bytes.size() + 1, '\x7f');
    const std::string copied = buffer.c_str() + ex.GetMetadataText(buffer.data());
    // Written over the extractor's own text instead, it is the same text.
    size_t start = 0;
    const std::unique_ptr<char[]> own = ex.TakeMetadataText(start);
    EXPECT_EQ(std::string(own.get() + start), copied);
    EXPECT_EQ(ex.length, 0u);
    EXPECT_STREQ(ex.GetText(nullptr, nullptr), "");
    return copied;
}

TEST(ConfigExtract, MetadataTextStartsAfterAnAgreeingLengthPrefix) {
    // A text whose length is 123 gets the prefix byte 0x7B, a "{".
    const std::string text123 = "\r\n{{\"Consts\",\"\"," + std::string(101, 'x') + "}\r\n}\r\n";
    ASSERT_EQ(text123.size(), 123u);
    // A 16-bit length with a "{" in it: 0x017B.
    const std::string text379 = "{\"Main\"}" + std::string(371, ' ');
    ASSERT_EQ(text379.size(), 0x17Bu);
    const std::string text70000 = "{\"Big\"}" + std::string(70000 - 7, ' ');
    const std::string balanced124 = "{" + std::string(122, ' ') + "}";

    struct {
        const char* name;
        std::string bytes;
        size_t start;
        std::string text; // as the parser gets it
    } cases[] = {
        {"one-byte prefix that is a brace", testing::MetadataStreamBytes(text123), 1, text123.substr(2)},
        {"prefix followed by one zero byte", testing::MetadataStreamBytes(text123) + '\0', 1,
         text123.substr(2)},
        {"16-bit prefix", testing::MetadataStreamBytes(text379), 3, text379},
        {"32-bit prefix", testing::MetadataStreamBytes(text70000), 7, text70000},
        {"no prefix", text379, 0, text379},
        {"prefix that disagrees", "\x09{\"A\"}", 0, "{\"A\"}"},
        {"prefix and two zero bytes", testing::MetadataStreamBytes(text123) + '\0' + '\0', 0,
         "{" + text123}, // from the first "{", which is the prefix byte
        {"brace-led text of the prefix's size, balanced as a whole", balanced124, 0, balanced124},
        {"leading bytes without a prefix", "garbage{\"A\"}", 0, "{\"A\"}"},
        {"no brace at all", "no braces", 0, ""},
        {"empty", "", 0, ""},
        {"lone 0xFF", "\xFF", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mdextract::MetadataTextStart(c.bytes.data(), c.bytes.size()), c.start);
        EXPECT_EQ(MetadataText(c.bytes), c.text);
    }
}

} // namespace
} // namespace kesta
