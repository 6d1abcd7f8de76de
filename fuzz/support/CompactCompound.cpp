#include "CompactCompound.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace kesta::fuzzing {

namespace {

const char* const kPaths[] = {
    "Metadata/Main MetaData Stream",
    "TypedText/ModuleText_Number1/MD Programm text",
    "Subconto/Subconto_Number35/WorkBook/MD Programm text",
    "SubFolder/SubFolder_Number35/WorkBook/MD Programm text",
    "Subconto/Subconto_Number36/WorkBook/MD Programm text",
    "Document/Document_Number40/WorkBook/MD Programm text",
    "TypedText/Transact_Number40/MD Programm text",
    "TypedText/UserHelp_Number40/MD Programm text",
    "CalcVar/CalcVar_Number41/WorkBook/MD Programm text",
    "Report/Report_Number42/WorkBook/MD Programm text",
    "MD Programm text",
    "Main MetaData Stream",
    "Subconto/Subconto_Number0/WorkBook/MD Programm text",
    "Subconto/Subconto_Number-5/WorkBook/MD Programm text",
    "Subconto/Subconto_Number2147483647/WorkBook/MD Programm text",
    "Subconto/Subconto_Number2147483648/WorkBook/MD Programm text",
    "Subconto/Subconto_Number99999999999999999999/WorkBook/MD Programm text",
    "TypedText/Transact_Number2147483648/MD Programm text",
    "TypedText/ModuleText_Number35/MD Programm text",
    "Subconto/Subconto_Number35/MD Programm text",
    "Subconto/Subconto_Number35/WorkBook/Other",
    "Metadata/Main MetaData Stream/x",
    "TypedText/ModuleText_Number1/MD Programm text/x",
    "A/B/C/D/E/F/G/H/MD Programm text",
    "Subconto/Subconto_Number35\xD0\x96/WorkBook/MD Programm text",   // a Cyrillic letter
    "Subconto/Subconto_Number\xE4\xB8\x80/WorkBook/MD Programm text", // no code page byte
    "Picture",
    "Container.Contents",
};
constexpr size_t kPathCount = sizeof kPaths / sizeof kPaths[0];
// More elements than a configuration's few kinds need only cost time.
constexpr size_t kMaxElements = 256;
constexpr uint8_t kPatch = 63;

constexpr uint32_t kFree = 0xFFFFFFFFu, kEnd = 0xFFFFFFFEu, kFatSector = 0xFFFFFFFDu;
constexpr size_t kSector = 512, kMini = 64, kCutoff = 4096;

std::string Deflate(const std::string& in, bool cut) {
    z_stream zs{};
    if (deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out(deflateBound(&zs, static_cast<uLong>(in.size())) + 8, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (cut) out.resize(out.size() / 2);
    return out;
}

std::string Prefixed(const std::string& in) {
    std::string out;
    if (in.size() < 0xFF) {
        out += static_cast<char>(in.size());
    } else {
        out += '\xFF';
        out += static_cast<char>(in.size() & 0xFF);
        out += static_cast<char>(in.size() >> 8);
    }
    return out + in;
}

struct Node {
    std::u16string name;
    bool storage = true;
    std::string data;
    std::vector<std::unique_ptr<Node>> children;
    uint32_t id = 0;
    uint32_t start = kEnd;
};

std::u16string Utf16(const std::string& utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        char32_t cp = c;
        size_t n = 1;
        if (c >= 0xE0 && i + 2 < utf8.size()) {
            cp = (c & 0x0F) << 12 | (utf8[i + 1] & 0x3F) << 6 | (utf8[i + 2] & 0x3F);
            n = 3;
        } else if (c >= 0xC0 && i + 1 < utf8.size()) {
            cp = (c & 0x1F) << 6 | (utf8[i + 1] & 0x3F);
            n = 2;
        }
        out += static_cast<char16_t>(cp);
        i += n;
    }
    return out.substr(0, 31);
}

// The table's paths as UTF-16 components, made once.
const std::vector<std::vector<std::u16string>>& PathComponents() {
    static const std::vector<std::vector<std::u16string>> components = [] {
        std::vector<std::vector<std::u16string>> all;
        for (const char* path : kPaths) {
            const std::string p = path;
            std::vector<std::u16string> parts;
            size_t from = 0;
            for (size_t slash; (slash = p.find('/', from)) != std::string::npos; from = slash + 1)
                parts.push_back(Utf16(p.substr(from, slash - from)));
            parts.push_back(Utf16(p.substr(from)));
            all.push_back(std::move(parts));
        }
        return all;
    }();
    return components;
}

Node* Child(Node& parent, const std::u16string& name, bool storage) {
    for (auto& c : parent.children)
        if (c->name == name && c->storage == storage) return c.get();
    parent.children.push_back(std::make_unique<Node>());
    parent.children.back()->name = name;
    parent.children.back()->storage = storage;
    return parent.children.back().get();
}

void Put32(std::vector<char>& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

} // namespace

bool IsCompoundFile(const uint8_t* data, size_t size) {
    static const uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    return size >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

std::vector<char> BuildCompoundFile(const uint8_t* data, size_t size, bool* patched) {
    Node root;
    std::vector<std::pair<size_t, char>> patches;
    size_t elements = 0;
    for (size_t i = 0; i < size && elements < kMaxElements; ++elements) {
        const uint8_t pick = data[i] & 0x3F, how = data[i] >> 6;
        ++i;
        if (pick == kPatch) {
            if (i + 3 > size) break;
            patches.emplace_back(size_t{data[i]} | size_t{data[i + 1]} << 8, static_cast<char>(data[i + 2]));
            i += 3;
            continue;
        }
        if (i >= size) break;
        size_t length = data[i++];
        if (length == 255 && i + 2 <= size) {
            length = size_t{data[i]} | size_t{data[i + 1]} << 8;
            i += 2;
        }
        length = std::min(length, size - i);
        std::string bytes(reinterpret_cast<const char*>(data + i), length);
        i += length;
        if (how == 1) bytes = Deflate(bytes, false);
        if (how == 2) bytes = Prefixed(bytes);
        if (how == 3) bytes = Deflate(bytes, true);

        const std::vector<std::u16string>& parts = PathComponents()[pick % kPathCount];
        Node* at = &root;
        for (size_t k = 0; k + 1 < parts.size(); ++k) at = Child(*at, parts[k], true);
        Child(*at, parts.back(), false)->data = std::move(bytes);
    }

    // Directory order: breadth first, the root first.
    std::vector<Node*> entries{&root};
    for (size_t k = 0; k < entries.size(); ++k)
        for (auto& c : entries[k]->children) {
            c->id = static_cast<uint32_t>(entries.size());
            entries.push_back(c.get());
        }

    // Small streams in the mini stream, the others in sectors of their own.
    std::string mini;
    std::vector<uint32_t> miniFat;
    for (Node* n : entries) {
        if (n->storage || n->data.empty() || n->data.size() >= kCutoff) continue;
        n->start = static_cast<uint32_t>(miniFat.size());
        const size_t sectors = (n->data.size() + kMini - 1) / kMini;
        for (size_t s = 0; s < sectors; ++s)
            miniFat.push_back(s + 1 < sectors ? n->start + static_cast<uint32_t>(s) + 1 : kEnd);
        mini += n->data;
        mini.resize(miniFat.size() * kMini, '\0');
    }
    root.data = mini;

    // Sector runs: directory, mini FAT, mini stream, large streams; FAT first.
    std::vector<std::pair<const std::string*, uint32_t*>> runs;
    std::string directory(((entries.size() + 3) / 4) * 4 * 128, '\0');
    std::string miniFatBytes(miniFat.size() * 4, '\0');
    for (size_t k = 0; k < miniFat.size(); ++k)
        for (size_t b = 0; b < 4; ++b) miniFatBytes[4 * k + b] = static_cast<char>(miniFat[k] >> (8 * b));
    uint32_t directoryStart = kEnd, miniFatStart = kEnd;
    runs.emplace_back(&directory, &directoryStart);
    runs.emplace_back(&miniFatBytes, &miniFatStart);
    runs.emplace_back(&root.data, &root.start);
    for (Node* n : entries)
        if (n != &root && !n->storage && n->data.size() >= kCutoff) runs.emplace_back(&n->data, &n->start);
    size_t dataSectors = 0;
    for (const auto& [bytes, start] : runs) dataSectors += (bytes->size() + kSector - 1) / kSector;
    size_t fatSectors = 1;
    while (fatSectors * (kSector / 4) < fatSectors + dataSectors) ++fatSectors;
    fatSectors = std::min<size_t>(fatSectors, 109);

    std::vector<uint32_t> fat(fatSectors * (kSector / 4), kFree);
    for (size_t s = 0; s < fatSectors; ++s) fat[s] = kFatSector;
    std::vector<char> file((1 + fatSectors + dataSectors) * kSector, '\0');
    size_t next = fatSectors;
    for (const auto& [bytes, start] : runs) {
        const size_t sectors = (bytes->size() + kSector - 1) / kSector;
        if (sectors == 0) continue;
        *start = static_cast<uint32_t>(next);
        for (size_t s = 0; s < sectors; ++s)
            if (next + s < fat.size())
                fat[next + s] = s + 1 < sectors ? static_cast<uint32_t>(next + s + 1) : kEnd;
        next += sectors;
    }

    // Directory entries, siblings chained to the right.
    for (Node* n : entries) {
        char* e = directory.data() + size_t{n->id} * 128;
        for (size_t k = 0; k < n->name.size(); ++k) {
            e[2 * k] = static_cast<char>(n->name[k] & 0xFF);
            e[2 * k + 1] = static_cast<char>(n->name[k] >> 8);
        }
        const size_t nameBytes = n == &root ? 22 : 2 * (n->name.size() + 1);
        if (n == &root)
            for (size_t k = 0; k < 10; ++k) e[2 * k] = "Root Entry"[k];
        e[0x40] = static_cast<char>(nameBytes);
        e[0x42] = static_cast<char>(n == &root ? 5 : n->storage ? 1 : 2);
        e[0x43] = 1;
        uint32_t links[3] = {kFree, kFree, n->children.empty() ? kFree : n->children[0]->id};
        for (size_t k = 0; k < 3; ++k)
            for (size_t b = 0; b < 4; ++b) e[0x44 + 4 * k + b] = static_cast<char>(links[k] >> (8 * b));
        const uint32_t start = n->storage && n != &root ? 0 : n->start;
        const uint32_t bytes = n->storage && n != &root ? 0 : static_cast<uint32_t>(n->data.size());
        for (size_t b = 0; b < 4; ++b) {
            e[0x74 + b] = static_cast<char>(start >> (8 * b));
            e[0x78 + b] = static_cast<char>(bytes >> (8 * b));
        }
    }
    // Each storage's children as a chain of right siblings.
    for (Node* n : entries)
        for (size_t c = 0; c + 1 < n->children.size(); ++c) {
            char* s = directory.data() + size_t{n->children[c]->id} * 128;
            const uint32_t right = n->children[c + 1]->id;
            for (size_t b = 0; b < 4; ++b) s[0x48 + b] = static_cast<char>(right >> (8 * b));
        }

    // Header.
    static const char kSignature[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};
    std::memcpy(file.data(), kSignature, 8);
    file[0x18] = 0x3E;
    file[0x1A] = 3;
    file[0x1C] = '\xFE';
    file[0x1D] = '\xFF';
    file[0x1E] = 9;
    file[0x20] = 6;
    Put32(file, 0x2C, static_cast<uint32_t>(fatSectors));
    Put32(file, 0x30, directoryStart);
    Put32(file, 0x38, kCutoff);
    Put32(file, 0x3C, miniFatStart);
    Put32(file, 0x40, static_cast<uint32_t>((miniFatBytes.size() + kSector - 1) / kSector));
    Put32(file, 0x44, kEnd);
    for (size_t k = 0; k < 109; ++k)
        Put32(file, 0x4C + 4 * k, k < fatSectors ? static_cast<uint32_t>(k) : kFree);

    for (size_t k = 0; k < fat.size(); ++k) Put32(file, kSector + 4 * k, fat[k]);
    for (const auto& [bytes, start] : runs)
        if (!bytes->empty() && *start != kEnd)
            std::memcpy(file.data() + (size_t{*start} + 1) * kSector, bytes->data(),
                        std::min(bytes->size(), file.size() - (size_t{*start} + 1) * kSector));
    for (const auto& [offset, value] : patches)
        if (offset < file.size()) file[offset] = value;
    if (patched) *patched = !patches.empty();
    return file;
}

} // namespace kesta::fuzzing
