// The compound file reader: cross-checked against libgsf's reader on files
// that libgsf writes, enumeration order on hand-built directories, and damaged
// files that must give a clean failure or a partial result.
#include "platform/CompoundStorage.h"

#include "CompoundWriter.h"
#include "TestFiles.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-utils.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <tuple>

namespace kesta::storage {
namespace {

using Bytes = std::vector<char>;

std::string Utf8(const std::u16string& name) {
    std::string out;
    for (char16_t c : name) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::u16string U16(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Bytes that differ from stream to stream and from sector to sector, so that a
// sector read from the wrong place shows.
std::string Pattern(const std::string& path, size_t size) {
    uint32_t x = 2166136261u;
    for (char c : path) x = (x ^ static_cast<unsigned char>(c)) * 16777619u;
    std::string out(size, '\0');
    for (auto& c : out) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return out;
}

OpenResult OpenBytes(Bytes bytes) {
    return OpenCompoundBytes(std::make_shared<const Bytes>(std::move(bytes)));
}

// One element as seen through a reader: type, size and (for streams) bytes.
using Listing = std::map<std::string, std::tuple<int, uint64_t, std::string>>;

// The paths on which two listings disagree, one line each; empty when equal.
std::string Differences(const Listing& actual, const Listing& expected) {
    std::string out;
    for (const auto& [path, element] : expected) {
        auto it = actual.find(path);
        if (it == actual.end())
            out += path + ": missing\n";
        else if (std::get<0>(it->second) != std::get<0>(element))
            out += path + ": type " + std::to_string(std::get<0>(it->second)) + "\n";
        else if (std::get<1>(it->second) != std::get<1>(element))
            out += path + ": size " + std::to_string(std::get<1>(it->second)) + "\n";
        else if (std::get<2>(it->second) != std::get<2>(element))
            out += path + ": other bytes\n";
    }
    for (const auto& [path, element] : actual)
        if (!expected.count(path)) out += path + ": unexpected\n";
    return out;
}

void ListOurs(Storage& storage, const std::string& prefix, Listing& out) {
    auto items = storage.EnumElements();
    ASSERT_TRUE(items);
    ElementInfo info;
    while (items->Next(info) == Enumerator::Result::Ok) {
        const std::string path = prefix + Utf8(info.name);
        if (info.type == kTypeStorage) {
            out[path] = {kTypeStorage, 0, ""};
            auto child = storage.OpenStorage(info.name);
            ASSERT_TRUE(child) << path;
            ListOurs(*child, path + "/", out);
        } else {
            auto stream = storage.OpenStream(info.name);
            ASSERT_TRUE(stream) << path;
            EXPECT_EQ(stream->Size(), info.size) << path;
            // Asking for more than the stream holds delivers the stream.
            std::string data(info.size + 10, '\0');
            uint64_t got = 0;
            EXPECT_TRUE(stream->Read(data.data(), data.size(), got)) << path;
            data.resize(got);
            out[path] = {info.type, info.size, data};
        }
    }
}

// The same through the file's directory of entries.
void ListDirectory(Directory& directory, Directory::Handle storage, const std::string& prefix, Listing& out) {
    std::vector<Directory::Element> children;
    ASSERT_EQ(directory.List(storage, children), Enumerator::Result::End);
    for (const Directory::Element& e : children) {
        const std::string path = prefix + Utf8(std::u16string(e.name));
        ASSERT_EQ(directory.Open(e.handle), Directory::Opened::Ok) << path;
        if (e.type == kTypeStorage) {
            out[path] = {kTypeStorage, 0, ""};
            ListDirectory(directory, e.handle, path + "/", out);
        } else {
            ElementStream stream(directory, e.handle, e.size);
            std::string data(e.size + 10, '\0');
            uint64_t got = 0;
            EXPECT_TRUE(stream.Read(data.data(), data.size(), got)) << path;
            data.resize(got);
            out[path] = {e.type, e.size, data};
        }
    }
}

void ListGsf(GsfInfile* dir, const std::string& prefix, Listing& out) {
    const int n = gsf_infile_num_children(dir);
    for (int i = 0; i < n; ++i) {
        GsfInput* child = gsf_infile_child_by_index(dir, i);
        const std::string path = prefix + gsf_input_name(child);
        if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
            out[path] = {kTypeStorage, 0, ""};
            ListGsf(GSF_INFILE(child), path + "/", out);
        } else {
            const auto size = static_cast<size_t>(gsf_input_size(child));
            std::string data(size, '\0');
            if (size > 0) {
                EXPECT_TRUE(gsf_input_read(child, size, reinterpret_cast<guint8*>(data.data()))) << path;
            }
            out[path] = {kTypeStream, size, data};
        }
        g_object_unref(child);
    }
}

Listing GsfListing(const Bytes& bytes) {
    gsf_init();
    Listing out;
    GsfInput* input =
        gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()), bytes.size(), FALSE);
    GError* error = nullptr;
    GsfInfile* ole = gsf_infile_msole_new(input, &error);
    EXPECT_TRUE(ole) << (error ? error->message : "");
    if (ole) {
        ListGsf(ole, "", out);
        g_object_unref(ole);
    }
    if (error) g_error_free(error);
    g_object_unref(input);
    return out;
}

// A tree with every kind of element the configurations use, sizes on both
// sides of the mini stream cutoff and of sector boundaries, and many siblings.
struct Fixture {
    Listing expected;
    Bytes bytes;
};

Fixture WrittenFixture(int sectorShift) {
    testing::CompoundWriter writer(sectorShift);
    Listing expected;
    auto stream = [&](const std::string& path, std::string data) {
        expected[path] = {kTypeStream, data.size(), data};
        writer.AddStream(path, std::move(data));
    };
    auto storage = [&](const std::string& path) {
        expected[path] = {kTypeStorage, 0, ""};
        writer.AddStorage(path);
    };
    stream("empty", "");
    storage("Metadata");
    stream("Metadata/Main MetaData Stream",
           testing::MetadataStreamBytes(testing::Cp("{\"MainDataContDef\"}\r\n")));
    storage("Metadata/Документ_Number7");
    storage("Metadata/Документ_Number7/WorkBook");
    stream("Metadata/Документ_Number7/WorkBook/MD Programm text",
           testing::DeflateRaw(testing::Cp("Процедура А()\r\n")));
    storage("Sizes");
    for (size_t size : {1, 63, 64, 65, 511, 512, 513, 4095, 4096, 4097, 100000, 600000}) {
        const std::string path = "Sizes/n" + std::to_string(size);
        stream(path, Pattern(path, size));
    }
    storage("Sizes/Hollow");
    for (const char* part : {"Sizes/Deep", "Sizes/Deep/Er", "Sizes/Deep/Er/Still"}) storage(part);
    stream("Sizes/Deep/Er/Still/leaf", "leaf");
    stream("Sizes/ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", "longest name");
    storage("Many");
    for (int i = 0; i < 300; ++i) {
        const std::string path = "Many/e" + std::to_string(i);
        stream(path, Pattern(path, static_cast<size_t>(i * 37 % 700)));
    }
    std::string error;
    Bytes bytes = writer.WriteToBytes(&error);
    EXPECT_FALSE(bytes.empty()) << error;
    return {expected, bytes};
}

class CompoundCrossCheck : public ::testing::TestWithParam<int> {};

TEST_P(CompoundCrossCheck, SameElementsAsLibgsfAndAsWritten) {
    const Fixture f = WrittenFixture(GetParam());
    const std::string file = testing::MakeTempDir() + "/fixture.cfb";
    testing::WriteBytes(file, std::string_view(f.bytes.data(), f.bytes.size()));

    OpenResult opened = OpenCompoundFile(file);
    ASSERT_EQ(opened.status, OpenResult::Status::Ok) << opened.detail;
    Listing ours;
    ListOurs(*opened.root, "", ours);
    EXPECT_EQ(Differences(ours, f.expected), "");
    EXPECT_EQ(Differences(GsfListing(f.bytes), ours), "") << "libgsf against ours";

    OpenResult fromMemory = OpenBytes(f.bytes);
    ASSERT_EQ(fromMemory.status, OpenResult::Status::Ok) << fromMemory.detail;
    Listing oursFromMemory;
    ListOurs(*fromMemory.root, "", oursFromMemory);
    EXPECT_EQ(Differences(oursFromMemory, ours), "");

    std::unique_ptr<Directory> directory = DirectoryOf(std::move(fromMemory.root));
    ASSERT_TRUE(directory);
    ASSERT_EQ(directory->Open(Directory::kRoot), Directory::Opened::Ok);
    Listing throughDirectory;
    ListDirectory(*directory, Directory::kRoot, "", throughDirectory);
    EXPECT_EQ(Differences(throughDirectory, ours), "");
}

INSTANTIATE_TEST_SUITE_P(Compound, CompoundCrossCheck, ::testing::Values(9, 12),
                         [](const auto& info) { return info.param == 9 ? "Version3" : "Version4"; });

TEST(CompoundFile, ReadsAPrefixOfRegularAndMiniStreams) {
    const Fixture f = WrittenFixture(9);
    OpenResult opened = OpenBytes(f.bytes);
    ASSERT_EQ(opened.status, OpenResult::Status::Ok);
    auto sizes = opened.root->OpenStorage(u"Sizes");
    ASSERT_TRUE(sizes);
    for (const char* name : {"n4095", "n100000"}) {
        auto stream = sizes->OpenStream(U16(name));
        ASSERT_TRUE(stream);
        std::string head(700, '\0');
        uint64_t got = 0;
        EXPECT_TRUE(stream->Read(head.data(), head.size(), got));
        EXPECT_EQ(got, head.size());
        EXPECT_TRUE(head == std::get<2>(f.expected.at(std::string("Sizes/") + name)).substr(0, 700)) << name;
    }
}

TEST(CompoundFile, LookupIsExactAndByType) {
    const Fixture f = WrittenFixture(9);
    OpenResult opened = OpenBytes(f.bytes);
    ASSERT_EQ(opened.status, OpenResult::Status::Ok);
    Storage& root = *opened.root;
    EXPECT_TRUE(root.OpenStorage(u"Metadata"));
    EXPECT_FALSE(root.OpenStorage(u"metadata"));
    EXPECT_FALSE(root.OpenStorage(u"Metadata "));
    EXPECT_FALSE(root.OpenStream(u"Metadata")) << "a storage is not a stream";
    EXPECT_FALSE(root.OpenStorage(u"empty")) << "a stream is not a storage";
    EXPECT_FALSE(root.OpenStream(u"Main MetaData Stream")) << "only direct children";
    auto metadata = root.OpenStorage(u"Metadata");
    auto document = metadata->OpenStorage(u"Документ_Number7");
    ASSERT_TRUE(document);
    EXPECT_FALSE(metadata->OpenStorage(u"документ_Number7"));
    auto workbook = document->OpenStorage(u"WorkBook");
    ASSERT_TRUE(workbook);
    EXPECT_TRUE(workbook->OpenStream(u"MD Programm text"));
    auto hollow = root.OpenStorage(u"Sizes")->OpenStorage(u"Hollow");
    ASSERT_TRUE(hollow);
    ElementInfo info;
    EXPECT_EQ(hollow->EnumElements()->Next(info), Enumerator::Result::End);
}

TEST(CompoundFile, StreamsOutliveTheRootAndTheFileName) {
    const Fixture f = WrittenFixture(9);
    const std::string file = testing::MakeTempDir() + "/gone.cfb";
    testing::WriteBytes(file, std::string_view(f.bytes.data(), f.bytes.size()));
    OpenResult opened = OpenCompoundFile(file);
    ASSERT_EQ(opened.status, OpenResult::Status::Ok);
    auto sizes = opened.root->OpenStorage(u"Sizes");
    auto big = sizes->OpenStream(u"n100000");
    auto small = sizes->OpenStream(u"n65");
    auto items = opened.root->EnumElements();
    opened.root.reset();
    sizes.reset();
    ASSERT_EQ(std::remove(file.c_str()), 0);

    for (auto* stream : {big.get(), small.get()}) {
        std::string data(stream->Size(), '\0');
        uint64_t got = 0;
        EXPECT_TRUE(stream->Read(data.data(), data.size(), got));
        EXPECT_EQ(got, data.size());
    }
    ElementInfo info;
    EXPECT_EQ(items->Next(info), Enumerator::Result::Ok);
}

// A DIFAT chain is needed once the FAT outgrows the header's 109 entries.
TEST(CompoundFile, ReadsFatSectorsListedInTheDifatChain) {
    testing::CompoundWriter writer(9);
    const std::string big = Pattern("big", 8'000'000);
    writer.AddStream("big", big);
    writer.AddStream("small", "after");
    const Bytes bytes = writer.WriteToBytes();
    uint32_t difatSectors = 0;
    std::memcpy(&difatSectors, bytes.data() + 0x48, 4);
    ASSERT_GT(difatSectors, 0u) << "the fixture does not need a DIFAT chain";

    OpenResult opened = OpenBytes(bytes);
    ASSERT_EQ(opened.status, OpenResult::Status::Ok) << opened.detail;
    Listing ours;
    ListOurs(*opened.root, "", ours);
    EXPECT_EQ(
        Differences(ours, {{"big", {kTypeStream, big.size(), big}}, {"small", {kTypeStream, 5, "after"}}}),
        "");
}

// ---------------------------------------------------------------------------
// Hand-built directories: a version 4 file holding only a FAT and a directory
// of empty streams, linked as each test needs.

struct RawEntry {
    std::u16string name;
    uint8_t type = kTypeStream;
    uint32_t left = 0xFFFFFFFF;
    uint32_t right = 0xFFFFFFFF;
    uint32_t child = 0xFFFFFFFF;
};

void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}
uint32_t Get32(const Bytes& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

// entries[0] is the root.
Bytes DirectoryOnlyFile(const std::vector<RawEntry>& entries) {
    constexpr size_t kSector = 4096;
    const size_t dirSectors = (entries.size() * 128 + kSector - 1) / kSector;
    size_t fatSectors = 1;
    while (fatSectors * 1024 < fatSectors + dirSectors) ++fatSectors;
    EXPECT_LE(fatSectors, 109u);
    Bytes b((1 + fatSectors + dirSectors) * kSector, '\0');
    const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(b.data(), signature, 8);
    Put16(b, 0x18, 0x3E);
    Put16(b, 0x1A, 4);
    Put16(b, 0x1C, 0xFFFE);
    Put16(b, 0x1E, 12);
    Put16(b, 0x20, 6);
    Put32(b, 0x28, static_cast<uint32_t>(dirSectors));
    Put32(b, 0x2C, static_cast<uint32_t>(fatSectors));
    Put32(b, 0x30, static_cast<uint32_t>(fatSectors));
    Put32(b, 0x38, 4096);
    Put32(b, 0x3C, 0xFFFFFFFE);
    Put32(b, 0x44, 0xFFFFFFFE);
    for (size_t i = 0; i < 109; ++i)
        Put32(b, 0x4C + 4 * i, i < fatSectors ? static_cast<uint32_t>(i) : 0xFFFFFFFF);
    auto fat = [&](size_t sector, uint32_t v) { Put32(b, kSector + sector * 4, v); };
    for (size_t s = 0; s < fatSectors * 1024; ++s) fat(s, 0xFFFFFFFF);
    for (size_t s = 0; s < fatSectors; ++s) fat(s, 0xFFFFFFFD);
    for (size_t s = 0; s < dirSectors; ++s)
        fat(fatSectors + s, s + 1 < dirSectors ? static_cast<uint32_t>(fatSectors + s + 1) : 0xFFFFFFFE);
    for (size_t i = 0; i < entries.size(); ++i) {
        const RawEntry& e = entries[i];
        const size_t at = (1 + fatSectors) * kSector + i * 128;
        for (size_t c = 0; c < e.name.size(); ++c) Put16(b, at + 2 * c, e.name[c]);
        Put16(b, at + 0x40, static_cast<uint16_t>(2 * (e.name.size() + 1)));
        b[at + 0x42] = static_cast<char>(i == 0 ? 5 : e.type);
        b[at + 0x43] = 1;
        Put32(b, at + 0x44, e.left);
        Put32(b, at + 0x48, e.right);
        Put32(b, at + 0x4C, e.child);
        Put32(b, at + 0x74, 0xFFFFFFFE);
    }
    return b;
}

std::vector<std::string> Names(Storage& storage) {
    std::vector<std::string> out;
    auto items = storage.EnumElements();
    ElementInfo info;
    while (items && items->Next(info) == Enumerator::Result::Ok) out.push_back(Utf8(info.name));
    return out;
}

TEST(CompoundFile, EnumeratesInOrderOfTheSiblingTree) {
    //            d
    //        /       \.
    //       b         f
    //     /   \     /   \.
    //    a     c   e     g       names chosen so that neither id nor name
    //                            order matches the walk
    std::vector<RawEntry> e(8);
    const char* names[] = {"", "zeta", "alpha", "Mu", "beta", "omega", "Gamma", "x"};
    for (int i = 1; i < 8; ++i) e[i].name = U16(names[i]);
    // ids: a=5 b=2 c=7 d=1 e=3 f=6 g=4
    e[0].child = 1;
    e[1].left = 2, e[1].right = 6;
    e[2].left = 5, e[2].right = 7;
    e[6].left = 3, e[6].right = 4;
    OpenResult opened = OpenBytes(DirectoryOnlyFile(e));
    ASSERT_EQ(opened.status, OpenResult::Status::Ok) << opened.detail;
    EXPECT_EQ(Names(*opened.root),
              (std::vector<std::string>{"omega", "alpha", "x", "zeta", "Mu", "Gamma", "beta"}));
    for (int i = 1; i < 8; ++i) EXPECT_TRUE(opened.root->OpenStream(e[i].name)) << names[i];
}

// Sibling chains as deep as the directory is long must not exhaust the stack.
TEST(CompoundFile, WalksVeryDeepSiblingChains) {
    constexpr uint32_t kCount = 100'000;
    for (bool leftward : {true, false}) {
        std::vector<RawEntry> e(kCount + 1);
        e[0].child = 1;
        for (uint32_t i = 1; i <= kCount; ++i) {
            e[i].name = U16("e" + std::to_string(i));
            (leftward ? e[i].left : e[i].right) = i < kCount ? i + 1 : 0xFFFFFFFF;
        }
        OpenResult opened = OpenBytes(DirectoryOnlyFile(e));
        ASSERT_EQ(opened.status, OpenResult::Status::Ok) << opened.detail;
        const std::vector<std::string> names = Names(*opened.root);
        ASSERT_EQ(names.size(), kCount);
        EXPECT_EQ(names.front(), leftward ? "e100000" : "e1");
        EXPECT_EQ(names.back(), leftward ? "e1" : "e100000");
        EXPECT_TRUE(opened.root->OpenStream(u"e54321"));
    }
}

// ---------------------------------------------------------------------------
// Damaged files: byte patches of a small written file.

// The base file: a root with storages A (a1 100 bytes, a2 5000, a3 200) and
// B (b1 6000) and a stream top (300).
struct Damageable {
    Bytes bytes;
    std::map<std::string, std::string> data;

    Damageable() {
        testing::CompoundWriter writer(9);
        for (auto [path, size] : std::initializer_list<std::pair<const char*, size_t>>{
                 {"A/a1", 100}, {"A/a2", 5000}, {"A/a3", 200}, {"B/b1", 6000}, {"top", 300}}) {
            data[path] = Pattern(path, size);
            writer.AddStream(path, data[path]);
        }
        bytes = writer.WriteToBytes();
    }

    // Offset of the directory entry named `name` (names are unique here).
    size_t Entry(const std::string& name) const {
        for (size_t at = 512; at + 128 <= bytes.size(); at += 128) {
            if (static_cast<size_t>(bytes[at + 0x40]) != 2 * (name.size() + 1) || bytes[at + 0x41] != 0)
                continue;
            bool same = true;
            for (size_t i = 0; i < name.size() && same; ++i)
                same = bytes[at + 2 * i] == name[i] && bytes[at + 2 * i + 1] == 0;
            if (same) return at;
        }
        ADD_FAILURE() << "no entry " << name;
        return 0;
    }
    uint32_t Id(const std::string& name) const {
        const uint32_t dirStart = Get32(bytes, 0x30);
        return static_cast<uint32_t>((Entry(name) - (dirStart + 1) * 512) /
                                     128); // directory is contiguous here
    }
    void Set(const std::string& entry, size_t field, uint32_t v) { Put32(bytes, Entry(entry) + field, v); }
    size_t FatEntry(uint32_t sector) const {
        return (Get32(bytes, 0x4C + 4 * (sector / 128)) + 1) * 512 + (sector % 128) * 4;
    }
    size_t MiniFatEntry(uint32_t mini) const { return (Get32(bytes, 0x3C) + 1) * 512 + mini * 4; }
    uint32_t Start(const std::string& entry) const { return Get32(bytes, Entry(entry) + 0x74); }
};

constexpr size_t kLeft = 0x44, kRight = 0x48, kChild = 0x4C, kSize = 0x78, kSizeHigh = 0x7C;

// What a reader makes of the file, in one line: storages as name{children},
// a stream that fails to read marked "!", one read with wrong bytes "~", an
// element that fails to open "#", an element of another type "?type".
std::string Summary(const OpenResult& opened, const std::map<std::string, std::string>& data) {
    if (opened.status == OpenResult::Status::NotCompound) return "NotCompound";
    if (opened.status == OpenResult::Status::Failed) return "Failed";
    std::function<std::string(Storage&, const std::string&)> walk = [&](Storage& storage,
                                                                        const std::string& prefix) {
        std::string out;
        auto items = storage.EnumElements();
        if (!items) return std::string("<no enumerator>");
        ElementInfo info;
        for (int guard = 0; guard < 10'000 && items->Next(info) == Enumerator::Result::Ok; ++guard) {
            if (!out.empty()) out += ",";
            const std::string name = Utf8(info.name);
            out += name;
            if (info.type == kTypeStorage) {
                auto child = storage.OpenStorage(info.name);
                out += child ? "{" + walk(*child, prefix + name + "/") + "}" : "#";
            } else if (info.type == kTypeStream) {
                auto stream = storage.OpenStream(info.name);
                if (!stream) {
                    out += "#";
                    continue;
                }
                std::string bytes(std::min<uint64_t>(stream->Size(), 1 << 20), '\0');
                uint64_t got = 0;
                if (!stream->Read(bytes.data(), bytes.size(), got)) {
                    out += "!";
                    EXPECT_LE(got, bytes.size());
                } else if (auto it = data.find(prefix + name); it == data.end() || it->second != bytes) {
                    out += "~";
                }
            } else {
                out += "?" + std::to_string(info.type);
            }
        }
        return out;
    };
    return walk(*opened.root, "");
}

// The same summary, made through the file's directory of entries.
std::string DirectorySummary(OpenResult opened, const std::map<std::string, std::string>& data) {
    if (opened.status != OpenResult::Status::Ok) return Summary(opened, data);
    std::unique_ptr<Directory> directory = DirectoryOf(std::move(opened.root));
    if (directory->Open(Directory::kRoot) != Directory::Opened::Ok) return "<no enumerator>";
    std::function<std::string(Directory::Handle, const std::string&)> walk = [&](Directory::Handle storage,
                                                                                 const std::string& prefix) {
        std::string out;
        std::vector<Directory::Element> children;
        directory->List(storage, children);
        for (const Directory::Element& e : children) {
            if (!out.empty()) out += ",";
            const std::string name = Utf8(std::u16string(e.name));
            out += name;
            if (e.type != kTypeStorage && e.type != kTypeStream) {
                out += "?" + std::to_string(e.type);
            } else if (directory->Open(e.handle) != Directory::Opened::Ok) {
                out += "#";
            } else if (e.type == kTypeStorage) {
                out += "{" + walk(e.handle, prefix + name + "/") + "}";
            } else {
                std::string bytes(std::min<uint64_t>(e.size, 1 << 20), '\0');
                uint64_t got = 0;
                if (!ElementStream(*directory, e.handle, e.size).Read(bytes.data(), bytes.size(), got)) {
                    out += "!";
                    EXPECT_LE(got, bytes.size());
                } else if (auto it = data.find(prefix + name); it == data.end() || it->second != bytes) {
                    out += "~";
                }
            }
        }
        return out;
    };
    return walk(Directory::kRoot, "");
}

struct DamageCase {
    const char* what;
    std::function<void(Damageable&)> patch;
    const char* expected;
};

TEST(CompoundFileDamage, FailsCleanlyOrAlone) {
    const char* intact = "A{a1,a2,a3},B{b1},top";
    const std::vector<DamageCase> cases = {
        {"intact", [](Damageable&) {}, intact},
        // Chains of streams.
        {"FAT entry of a regular stream freed",
         [](Damageable& d) { Put32(d.bytes, d.FatEntry(d.Start("a2")), 0xFFFFFFFF); },
         "A{a1,a2!,a3},B{b1},top"},
        {"FAT loop in a regular stream",
         [](Damageable& d) { Put32(d.bytes, d.FatEntry(d.Start("a2")), d.Start("a2")); },
         "A{a1,a2!,a3},B{b1},top"},
        {"FAT entry pointing past the table",
         [](Damageable& d) { Put32(d.bytes, d.FatEntry(d.Start("b1")), 0x00FFFFFF); },
         "A{a1,a2,a3},B{b1!},top"},
        {"mini FAT loop", [](Damageable& d) { Put32(d.bytes, d.MiniFatEntry(d.Start("a1")), d.Start("a1")); },
         "A{a1!,a2,a3},B{b1},top"},
        {"mini stream start past the mini stream", [](Damageable& d) { d.Set("top", 0x74, 5000); },
         "A{a1,a2,a3},B{b1},top!"},
        // Sizes.
        {"stream size past the end of the file", [](Damageable& d) { d.Set("a2", kSize, 0x7FFFFFF0); },
         "A{a1,a2!,a3},B{b1},top"},
        {"mini stream size past the mini stream", [](Damageable& d) { d.Set("a3", kSize, 4000); },
         "A{a1,a2,a3!},B{b1},top"},
        {"version 3 ignores the high half of a size", [](Damageable& d) { d.Set("a2", kSizeHigh, 1); },
         intact},
        // Directory links.
        {"left sibling out of range", [](Damageable& d) { d.Set("a1", kLeft, 500000); }, intact},
        {"right sibling out of range", [](Damageable& d) { d.Set("a2", kRight, 0x12345); },
         "A{a1,a2},B{b1},top"},
        {"child out of range", [](Damageable& d) { d.Set("B", kChild, 1000); }, "A{a1,a2,a3},B{},top"},
        {"sibling cycle", [](Damageable& d) { d.Set("a3", kRight, d.Id("a1")); }, intact},
        {"child pointing at its own storage", [](Damageable& d) { d.Set("B", kChild, d.Id("B")); },
         "A{a1,a2,a3},B{},top"},
        {"child pointing at the root", [](Damageable& d) { d.Set("B", kChild, 0); }, "A{a1,a2,a3},B{},top"},
        {"entry shared by two storages", [](Damageable& d) { d.Set("B", kChild, d.Id("a1")); },
         "A{a1,a2,a3},B{},top"},
        {"element of another type", [](Damageable& d) { d.bytes[d.Entry("a2") + 0x42] = 7; },
         "A{a1,a2?7,a3},B{b1},top"},
        // Tables.
        {"loop in the directory chain",
         [](Damageable& d) {
             const uint32_t first = Get32(d.bytes, 0x30);
             uint32_t last = first;
             while (Get32(d.bytes, d.FatEntry(last)) != 0xFFFFFFFE) last = Get32(d.bytes, d.FatEntry(last));
             Put32(d.bytes, d.FatEntry(last), first);
         },
         intact},
        {"FAT sector listed past the end of the file",
         [](Damageable& d) {
             Put32(d.bytes, 0x2C, 2);
             Put32(d.bytes, 0x50, 0x100000);
         },
         intact},
        {"mini FAT missing", [](Damageable& d) { Put32(d.bytes, 0x3C, 0xFFFFFFFE); },
         "A{a1!,a2,a3!},B{b1},top!"},
        {"FAT count far beyond the file", [](Damageable& d) { Put32(d.bytes, 0x2C, 0xFFFFFFFF); }, intact},
        {"directory start out of range", [](Damageable& d) { Put32(d.bytes, 0x30, 0x0FFFFFFF); }, "Failed"},
        {"first directory entry not the root",
         [](Damageable& d) { d.bytes[d.Entry("Root Entry") + 0x42] = 1; }, "Failed"},
        {"sector shift of 10", [](Damageable& d) { Put16(d.bytes, 0x1E, 10); }, "Failed"},
        {"mini sector shift of 7", [](Damageable& d) { Put16(d.bytes, 0x20, 7); }, "Failed"},
        {"header cut short", [](Damageable& d) { d.bytes.resize(300); }, "Failed"},
        {"signature broken", [](Damageable& d) { d.bytes[7] = 0; }, "NotCompound"},
        {"empty", [](Damageable& d) { d.bytes.clear(); }, "NotCompound"},
        {"text", [](Damageable& d) { d.bytes.assign(2000, 'x'); }, "NotCompound"},
    };
    for (const auto& c : cases) {
        Damageable d;
        c.patch(d);
        EXPECT_EQ(Summary(OpenBytes(d.bytes), d.data), c.expected) << c.what;
        EXPECT_EQ(DirectorySummary(OpenBytes(d.bytes), d.data), c.expected) << c.what << " (directory)";
    }
}

// Elements that a damaged link cuts off are named by the root, the topmost
// of each cut-off part only.
TEST(CompoundFileDamage, CutOffElementsAreNamed) {
    const std::vector<DamageCase> cases = {
        {"intact", [](Damageable&) {}, ""},
        {"right sibling out of range", [](Damageable& d) { d.Set("a2", kRight, 0x12345); }, "a3"},
        {"child out of range", [](Damageable& d) { d.Set("B", kChild, 1000); }, "b1"},
        {"entry shared by two storages", [](Damageable& d) { d.Set("B", kChild, d.Id("a1")); }, "b1"},
        {"storage cut off with its streams", [](Damageable& d) { d.Set("Root Entry", kChild, d.Id("B")); },
         "A"},
        {"below an element of another type", [](Damageable& d) { d.bytes[d.Entry("B") + 0x42] = 7; }, ""},
        {"sibling cycle", [](Damageable& d) { d.Set("a3", kRight, d.Id("a1")); }, ""},
    };
    for (const auto& c : cases) {
        Damageable d;
        c.patch(d);
        const OpenResult opened = OpenBytes(d.bytes);
        ASSERT_TRUE(opened.root) << c.what;
        std::string names;
        for (const ElementInfo& e : opened.root->LostElements())
            names += (names.empty() ? "" : ",") + Utf8(e.name);
        EXPECT_EQ(names, c.expected) << c.what;
        auto child = opened.root->OpenStorage(u"A");
        if (child) {
            EXPECT_TRUE(child->LostElements().empty()) << c.what;
        }
        std::string throughDirectory;
        for (const ElementInfo& e : DirectoryOf(OpenBytes(d.bytes).root)->LostElements())
            throughDirectory += (throughDirectory.empty() ? "" : ",") + Utf8(e.name);
        EXPECT_EQ(throughDirectory, c.expected) << c.what << " (directory)";
    }
}

// Every prefix of a file opens cleanly; whatever reads successfully has the
// right bytes.
TEST(CompoundFileDamage, TruncatedFilesNeverMisread) {
    for (int shift : {9, 12}) {
        const Fixture f = WrittenFixture(shift);
        std::map<std::string, std::string> data;
        for (const auto& [path, element] : f.expected) data[path] = std::get<2>(element);
        for (size_t size = 0; size < f.bytes.size(); size += size < 4096 ? 97 : 4099) {
            const Bytes cut(f.bytes.begin(), f.bytes.begin() + static_cast<std::ptrdiff_t>(size));
            const std::string summary = Summary(OpenBytes(cut), data);
            EXPECT_EQ(summary.find('~'), std::string::npos)
                << "shift " << shift << ", " << size << " bytes: " << summary;
            EXPECT_EQ(DirectorySummary(OpenBytes(cut), data), summary) << "shift " << shift << ", " << size;
        }
    }
}

TEST(CompoundFileDamage, FilesThatAreNotCompound) {
    const std::string dir = testing::MakeTempDir();
    testing::WriteBytes(dir + "/empty", "");
    testing::WriteBytes(dir + "/short", "\xD0\xCF\x11");
    for (const std::string& path : {dir + "/missing", dir + "/empty", dir + "/short", dir}) {
        const OpenResult opened = OpenCompoundFile(path);
        EXPECT_EQ(opened.status, OpenResult::Status::NotCompound) << path;
        EXPECT_FALSE(opened.root);
        EXPECT_FALSE(opened.detail.empty());
    }
}

} // namespace
} // namespace kesta::storage
