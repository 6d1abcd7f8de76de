/*
 * Builds a compound file with CompoundWriter and can spoil it in one chosen way. Harm to module
 * data or metadata text goes in before the file is written; harm to the file's structure is done
 * afterwards through CompoundPatch, which finds the directory by way of the header and the FAT and
 * overwrites fields of its entries. Entries are looked up by name, and by size where several
 * streams share a name. A failed lookup throws instead of leaving the file unharmed.
 */
#include "DamagedFiles.h"

#include "CompoundWriter.h"
#include "TestFiles.h"

#include <zlib.h>

#include <stdexcept>

namespace kesta::testing {

namespace {

const char* const kMetadata = "{\"MainDataContDef\",\"\",\r\n"
                              "{\"SbCnts\",{\"35\",\"Сотрудники\"},{\"36\",\"Склады\"}},\r\n"
                              "{\"Documents\",{\"40\",\"Приход\"}}\r\n"
                              "}\r\n";

// The four braces after Склады close item 36, SbCnts, the outer list, and then nothing, so the
// depth falls below zero before Documents begins.
const char* const kUnbalancedMetadata = "{\"MainDataContDef\",\"\",\r\n"
                                        "{\"SbCnts\",{\"35\",\"Сотрудники\"},{\"36\",\"Склады\"}}}},\r\n"
                                        "{\"Documents\",{\"40\",\"Приход\"}}\r\n"
                                        "}\r\n";

constexpr uint32_t kNoStream = 0xFFFFFFFFu;
// Matches CompoundWriter's default shift (1 << 9 = 512); in a file written with shift 12 the
// patches would land in the wrong places.
constexpr size_t kSector = 512;

} // namespace

// The text grows by three procedures per character of the name: 18 for the global module and 78
// for the form of 36, against 51 or 66 for the other modules of the intact file. Those two are the
// modules later found by packed size.
std::string ModuleText(const std::string& name) {
    std::string text = "// " + name + "\r\n";
    // Long enough that its packed size is its own among the file's streams.
    for (size_t i = 0; i < name.size() * 3; ++i)
        text += "Процедура П" + std::to_string(i) +
                "()\r\n\tЕсли 1 Тогда\r\n\t\tА = " + std::to_string(i * 7) +
                ";\r\n\tКонецЕсли;\r\nКонецПроцедуры\r\n";
    return Cp(text);
}

std::string DeflateWithoutEnd(std::string_view text, bool broken) {
    z_stream zs{};
    if (deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound is the limit for a finished stream; the extra bytes leave room for the flush
    // marker, so one call can take the whole text.
    std::string out(deflateBound(&zs, static_cast<uLong>(text.size())) + 16, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    // A sync flush writes out the input so far and ends on a byte boundary with an empty stored
    // block, but marks no block as final: an inflater gets the whole text and then waits for more.
    deflate(&zs, Z_SYNC_FLUSH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    // After a flush the next block starts on a byte: final, of type 3.
    if (broken) out += "\xFF\xFF";
    return out;
}

std::string WriteDamagedConfiguration(const std::string& dir, Harm harm) {
    const std::string form36 = ModuleText("Subconto_Number36 WorkBook");
    std::string stored36 = DeflateRaw(form36);
    if (harm == Harm::BadCompressedData) stored36 = std::string("\x07\x01\x02\x03\x00\x1F garbage", 15);
    if (harm == Harm::BrokenCompressedData) stored36 = DeflateWithoutEnd(form36, true);
    if (harm == Harm::CompressedDataEndsEarly) stored36 = DeflateWithoutEnd(form36, false);

    CompoundWriter writer;
    const std::string metadata =
        MetadataStreamBytes(Cp(harm == Harm::MetadataUnbalanced ? kUnbalancedMetadata : kMetadata));
    const std::string global = DeflateRaw(ModuleText("global"));
    writer.AddStream("Metadata/Main MetaData Stream", metadata);
    writer.AddStream("TypedText/ModuleText_Number1/MD Programm text", global);
    writer.AddStream("Subconto/Subconto_Number35/WorkBook/MD Programm text",
                     DeflateRaw(ModuleText("Subconto_Number35 form")));
    writer.AddStream("Subconto/Subconto_Number36/WorkBook/MD Programm text", stored36);
    writer.AddStream("Document/Document_Number40/WorkBook/MD Programm text",
                     DeflateRaw(ModuleText("Document_Number40 form")));
    writer.AddStream("TypedText/Transact_Number40/MD Programm text",
                     DeflateRaw(ModuleText("Transact_Number40")));
    if (harm == Harm::NumberOutOfRange)
        writer.AddStream("Subconto/Subconto_Number2147483648/WorkBook/MD Programm text",
                         DeflateRaw(ModuleText("Subconto_Number2147483648 form")));
    std::string error;
    std::vector<char> bytes = writer.WriteToBytes(&error);
    if (bytes.empty()) throw std::runtime_error(error);

    CompoundPatch patch(std::move(bytes));
    // The lookup goes by the size as written, so it has to come before the new size is put in at
    // 0x78. The value put there is far more than this small file holds.
    const auto pastTheEnd = [&](std::u16string_view name, uint64_t size) {
        patch.Put32(patch.EntryOffset(patch.Entry(name, size)) + 0x78, 0x7FFFFFF0u);
    };
    switch (harm) {
    case Harm::UnreadableStream: pastTheEnd(u"MD Programm text", stored36.size()); break;
    case Harm::UnreachableElement: patch.CutLinksTo(patch.Entry(u"Subconto_Number36")); break;
    case Harm::MetadataCutOff: patch.CutLinksTo(patch.Entry(u"Metadata")); break;
    case Harm::OtherType: patch.SetType(patch.Entry(u"Subconto_Number36"), 7); break;
    case Harm::MetadataUnreadable: pastTheEnd(u"Main MetaData Stream", metadata.size()); break;
    case Harm::GlobalUnreadable: pastTheEnd(u"MD Programm text", global.size()); break;
    case Harm::RootLinkCut: patch.Put32(patch.EntryOffset(0) + 0x4C, kNoStream); break;
    default: break;
    }
    const std::string file = dir + "/1cv7.md";
    WriteBytes(file, std::string_view(patch.Bytes().data(), patch.Bytes().size()));
    return file;
}

std::string WriteExternalReport(const std::string& dir, const std::string& moduleBytes, bool lostEntry) {
    CompoundWriter writer;
    writer.AddStream("Main MetaData Stream", MetadataStreamBytes("{}"));
    writer.AddStream("MD Programm text", moduleBytes);
    if (lostEntry) writer.AddStream("Dialogs/Form", "dialog");
    std::string error;
    std::vector<char> bytes = writer.WriteToBytes(&error);
    if (bytes.empty()) throw std::runtime_error(error);
    CompoundPatch patch(std::move(bytes));
    if (lostEntry) patch.CutLinksTo(patch.Entry(u"Form"));
    const std::string file = dir + "/report.ert";
    WriteBytes(file, std::string_view(patch.Bytes().data(), patch.Bytes().size()));
    return file;
}

uint32_t CompoundPatch::Get32(size_t at) const {
    uint32_t v = 0;
    // Little-endian, from the highest byte down: 80 01 00 00 gives 0x180. Without the unsigned
    // cast, bytes from 0x80 up would be sign-extended.
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(bytes_.at(at + static_cast<size_t>(i)));
    return v;
}

void CompoundPatch::SetType(uint32_t id, uint8_t type) {
    bytes_.at(EntryOffset(id) + 0x42) = static_cast<char>(type);
}

void CompoundPatch::Put32(size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) bytes_.at(at + i) = static_cast<char>(value >> (8 * i));
}

// Loads the FAT from the sectors listed in the header, at most the 109 it has room for, then
// follows the directory's chain from the sector named at 0x30. The end mark is larger than any FAT
// index, which ends the loop; the length test ends it on a chain that runs in a circle.
std::vector<uint32_t> CompoundPatch::DirectorySectors() const {
    std::vector<uint32_t> fat;
    const uint32_t fatSectors = Get32(0x2C);
    for (uint32_t i = 0; i < fatSectors && i < 109; ++i) {
        const size_t at = (size_t{Get32(0x4C + 4 * i)} + 1) * kSector;
        for (size_t j = 0; j < kSector / 4; ++j) fat.push_back(Get32(at + 4 * j));
    }
    std::vector<uint32_t> chain;
    for (uint32_t s = Get32(0x30); s < fat.size() && chain.size() <= fat.size(); s = fat[s])
        chain.push_back(s);
    return chain;
}

// A sector holds four 128-byte entries and sector 0 follows the 512-byte header. With the
// directory in sectors 1 and 7, entry 5 is at (7 + 1) * 512 + 128 = 4224.
size_t CompoundPatch::EntryOffset(uint32_t id) const {
    const std::vector<uint32_t> chain = DirectorySectors();
    return (size_t{chain.at(id / 4)} + 1) * kSector + (id % 4) * 128;
}

uint32_t CompoundPatch::Entry(std::u16string_view name, uint64_t size) const {
    const size_t entries = DirectorySectors().size() * 4;
    uint32_t found = kNoStream;
    for (uint32_t id = 0; id < entries; ++id) {
        const size_t at = EntryOffset(id);
        // The length at 0x40 is in bytes and includes the terminating zero, so Form has 10. The
        // mask drops the type and colour bytes behind it.
        if ((Get32(at + 0x40) & 0xFFFF) != 2 * (name.size() + 1)) continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) same = (Get32(at + 2 * i) & 0xFFFF) == name[i];
        if (!same || (size != ~uint64_t{0} && Get32(at + 0x78) != size)) continue;
        if (found != kNoStream) throw std::runtime_error("entry named twice");
        found = id;
    }
    if (found == kNoStream) throw std::runtime_error("no such entry");
    return found;
}

// The entry itself stays in the directory, but what was reached through it, its own siblings in
// the tree included, is lost with it.
void CompoundPatch::CutLinksTo(uint32_t id) {
    const size_t entries = DirectorySectors().size() * 4;
    for (uint32_t e = 0; e < entries; ++e)
        for (size_t field : {0x44, 0x48, 0x4C})
            if (Get32(EntryOffset(e) + field) == id) Put32(EntryOffset(e) + field, kNoStream);
}

} // namespace kesta::testing
