#include "CompoundWriter.h"

#include "platform/Cp1251.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <mutex>
#include <stdexcept>

namespace kesta::testing {

struct CompoundWriter::Node {
    bool isStorage = true;
    std::string bytes;
    std::map<std::string, std::unique_ptr<Node>> children;
};

namespace {

void InitGsf() {
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

uint32_t Get32(const std::vector<char>& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;

// libgsf 1.14.50 lists, for 4096-byte sectors, a FAT sector that lies past
// the end of what it writes. Append the sectors it left out: zero-filled, they
// read as free FAT entries, which is what the missing table would hold anyway
// apart from its own self-marking, so mark that too.
void CompleteLargeSectorFile(std::vector<char>& bytes, int sectorShift) {
    const size_t sectorSize = size_t{1} << sectorShift;
    if (bytes.size() < 512) return;
    if (bytes.size() % sectorSize != 0)
        bytes.resize((bytes.size() + sectorSize - 1) / sectorSize * sectorSize, 0);
    const uint32_t fatCount = Get32(bytes, 0x2C);
    std::vector<uint32_t> fatSectors;
    for (uint32_t i = 0; i < fatCount && i < 109; ++i) fatSectors.push_back(Get32(bytes, 0x4C + 4 * i));
    // Files this large (over 109 FAT sectors) are not written by tests.
    uint32_t highest = 0;
    for (uint32_t s : fatSectors)
        if (s <= kMaxRegularSector) highest = std::max(highest, s);
    const size_t needed = (size_t{highest} + 2) * sectorSize;
    if (bytes.size() >= needed) return;
    const size_t oldSize = bytes.size();
    bytes.resize(needed, 0);
    // Sectors appended: free (0xFFFFFFFF), FAT sectors themselves: FATSECT.
    const size_t perFat = sectorSize / 4;
    auto setFat = [&](uint32_t sector, uint32_t value) {
        const size_t fatIndex = sector / perFat;
        if (fatIndex >= fatSectors.size()) return;
        const size_t at = (size_t{fatSectors[fatIndex]} + 1) * sectorSize + (sector % perFat) * 4;
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    for (size_t off = oldSize; off < needed; off += sectorSize) {
        const uint32_t sector = static_cast<uint32_t>(off / sectorSize - 1);
        setFat(sector, 0xFFFFFFFF);
    }
    // Every other entry of a freshly appended FAT sector must read as free too.
    for (uint32_t s : fatSectors) {
        if ((size_t{s} + 1) * sectorSize < oldSize) continue;
        std::memset(bytes.data() + (size_t{s} + 1) * sectorSize, 0xFF, sectorSize);
    }
    for (uint32_t s : fatSectors) setFat(s, 0xFFFFFFFD);
}

} // namespace

CompoundWriter::CompoundWriter(int sectorShift)
    : sectorShift_(sectorShift), root_(std::make_unique<Node>()) {}
CompoundWriter::~CompoundWriter() = default;

CompoundWriter::Node* CompoundWriter::Walk(const std::string& path, bool lastIsStorage) {
    Node* node = root_.get();
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(start, slash - start);
        start = slash + 1;
        if (part.empty()) continue;
        const bool last = slash == path.size();
        auto& child = node->children[part];
        if (!child) {
            child = std::make_unique<Node>();
            child->isStorage = !last || lastIsStorage;
        } else if (!last) {
            child->isStorage = true;
        }
        node = child.get();
    }
    return node;
}

void CompoundWriter::AddStorage(const std::string& path) { Walk(path, true); }

void CompoundWriter::AddStream(const std::string& path, std::string bytes) {
    Node* node = Walk(path, false);
    if (node == root_.get()) return;
    node->isStorage = false;
    node->children.clear();
    node->bytes = std::move(bytes);
}

namespace {

bool WriteNode(GsfOutfile* parent, const std::string& name, const CompoundWriter::Node& node,
               std::string* error);

bool WriteChildren(GsfOutfile* out, const CompoundWriter::Node& node, std::string* error) {
    for (const auto& [name, child] : node.children)
        if (!WriteNode(out, name, *child, error)) return false;
    return true;
}

bool WriteNode(GsfOutfile* parent, const std::string& name, const CompoundWriter::Node& node,
               std::string* error) {
    GsfOutput* out = gsf_outfile_new_child(parent, name.c_str(), node.isStorage ? TRUE : FALSE);
    if (!out) {
        if (error) *error = "cannot create element " + name;
        return false;
    }
    bool ok = true;
    if (node.isStorage) {
        ok = WriteChildren(GSF_OUTFILE(out), node, error);
    } else if (!node.bytes.empty()) {
        ok = gsf_output_write(out, node.bytes.size(), reinterpret_cast<const guint8*>(node.bytes.data()));
        if (!ok && error) *error = "cannot write stream " + name;
    }
    if (!gsf_output_close(out) && ok) {
        ok = false;
        if (error) *error = "cannot close element " + name;
    }
    g_object_unref(out);
    return ok;
}

} // namespace

std::vector<char> CompoundWriter::WriteToBytes(std::string* error) {
    if (sectorShift_ != 9 && sectorShift_ != 12) {
        if (error) *error = "sector shift must be 9 or 12";
        return {};
    }
    InitGsf();
    GsfOutput* sink = gsf_output_memory_new();
    GsfOutfile* ole = gsf_outfile_msole_new_full(sink, 1u << sectorShift_, 64);
    std::vector<char> bytes;
    bool ok = ole != nullptr;
    if (!ok && error) *error = "cannot start the compound file";
    if (ok) {
        ok = WriteChildren(ole, *root_, error);
        if (!gsf_output_close(GSF_OUTPUT(ole)) && ok) {
            ok = false;
            if (error) *error = "cannot finish the compound file";
        }
        g_object_unref(ole);
    }
    if (ok) {
        const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
        const gsf_off_t size = gsf_output_size(sink);
        if (data && size > 0)
            bytes.assign(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    }
    if (!gsf_output_is_closed(sink)) gsf_output_close(sink);
    g_object_unref(sink);
    if (!ok) return {};
    if (sectorShift_ == 12) CompleteLargeSectorFile(bytes, sectorShift_);
    return bytes;
}

bool CompoundWriter::Write(const std::string& file, std::string* error) {
    std::vector<char> bytes = WriteToBytes(error);
    if (bytes.empty()) return false;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        if (error) *error = "cannot write " + file;
        return false;
    }
    return true;
}

std::string DeflateRaw(std::string_view bytes, int level) {
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out(deflateBound(&zs, static_cast<uLong>(bytes.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
    return out;
}

std::string MetadataStreamBytes(std::string_view cp1251Text) {
    std::string out;
    const uint64_t n = cp1251Text.size();
    auto put = [&](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    if (n < 0xFF) {
        put(n, 1);
    } else if (n < 0xFFFF) {
        put(0xFF, 1);
        put(n, 2);
    } else {
        put(0xFFFFFF, 3);
        put(n, 4);
    }
    out.append(cp1251Text);
    return out;
}

std::string Cp1251WithCrLf(std::string_view utf8) {
    const std::string text = cp1251::FromUtf8(utf8);
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
        out.push_back(text[i]);
    }
    return out;
}

} // namespace kesta::testing
