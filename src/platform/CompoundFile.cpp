// Read-only reader of compound files (MS-CFB) behind CompoundStorage.h.
//
// Opening reads the header and the tables only: the DIFAT, the FAT, the mini
// FAT, the directory and the chain of the mini stream. From the directory it
// works out, once, the children of every storage reachable from the root (in
// the order of an in-order walk of each storage's sibling tree) and an index
// of them by name. After that the file object never changes; storages, streams
// and enumerators share it, and stream data is read from the file only when a
// stream is read.
//
// Damage is contained: every id is checked against its table, every chain walk
// is bounded and refuses a sector met twice, an entry reachable twice counts
// only the first time, and a stream's size is checked against the file before
// anything is read or allocated for it. What cannot be used fails alone.
#include "CompoundStorage.h"

#include "platform/FileSystem.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace kesta::storage {

namespace {

constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kNoEntry = 0xFFFFFFFF;

constexpr size_t kHeaderSize = 512;
constexpr size_t kEntrySize = 128;
constexpr int kMiniSectorShift = 6;
constexpr uint64_t kMiniSectorSize = uint64_t{1} << kMiniSectorShift;
constexpr uint64_t kMiniStreamCutoff = 4096;
constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

constexpr uint8_t kTypeRoot = 5;

uint16_t Get16(const char* p) {
    return static_cast<uint16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
}

uint32_t Get32(const char* p) {
    return static_cast<uint32_t>(static_cast<unsigned char>(p[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(p[2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(p[3])) << 24;
}

uint64_t Get64(const char* p) { return Get32(p) | static_cast<uint64_t>(Get32(p + 4)) << 32; }

// Where the bytes come from: a file held open, or a buffer in memory.
class Source {
public:
    explicit Source(uint64_t size) : size_(size) {}
    virtual ~Source() = default;
    uint64_t Size() const { return size_; }
    // Copies the bytes at `offset` that the source holds, at most `count`;
    // returns how many were copied (fewer only at the end of the source or
    // on a read error).
    size_t ReadAt(uint64_t offset, char* out, size_t count) const {
        if (offset >= size_) return 0;
        count = static_cast<size_t>(std::min<uint64_t>(count, size_ - offset));
        return count == 0 ? 0 : DoRead(offset, out, count);
    }
    bool ReadExact(uint64_t offset, char* out, size_t count) const {
        return ReadAt(offset, out, count) == count;
    }

private:
    virtual size_t DoRead(uint64_t offset, char* out, size_t count) const = 0;
    uint64_t size_;
};

class FileSource final : public Source {
public:
    explicit FileSource(std::unique_ptr<platform::ReadOnlyFile> file)
        : Source(file->Size()), file_(std::move(file)) {}

private:
    size_t DoRead(uint64_t offset, char* out, size_t count) const override {
        return file_->ReadAt(offset, out, count);
    }
    std::unique_ptr<platform::ReadOnlyFile> file_;
};

class MemorySource final : public Source {
public:
    explicit MemorySource(std::shared_ptr<const std::vector<char>> bytes)
        : Source(bytes->size()), bytes_(std::move(bytes)) {}

private:
    size_t DoRead(uint64_t offset, char* out, size_t count) const override {
        std::memcpy(out, bytes_->data() + offset, count);
        return count;
    }
    std::shared_ptr<const std::vector<char>> bytes_;
};

// One directory entry as the reader keeps it: a plain record whose name lies
// in the file's one array of names.
struct Entry {
    uint32_t nameAt = 0; // offset of the name in the array of names
    uint8_t nameLength = 0;
    uint8_t type = 0;
    uint32_t parent = kNoEntry; // the storage whose child list holds the entry
    uint32_t left = kNoEntry;
    uint32_t right = kNoEntry;
    uint32_t child = kNoEntry;
    uint32_t start = kEndOfChain;
    uint64_t size = 0;
};

// Where a storage's children lie in the one array of child ids: an in-order
// walk of its sibling tree.
struct ChildRange {
    uint32_t begin = 0;
    uint32_t count = 0;
};

// Remembers the sectors of one chain walk so that a sector met twice stops it.
// Short walks compare directly; longer ones switch to a bitmap.
class SeenSectors {
public:
    explicit SeenSectors(size_t tableSize) : tableSize_(tableSize) {}
    // False when `sector` was met before.
    bool Add(uint32_t sector) {
        if (bitmap_.empty()) {
            if (std::find(list_.begin(), list_.end(), sector) != list_.end()) return false;
            list_.push_back(sector);
            if (list_.size() > 64) {
                bitmap_.assign(tableSize_, false);
                for (uint32_t s : list_) bitmap_[s] = true;
            }
            return true;
        }
        if (bitmap_[sector]) return false;
        bitmap_[sector] = true;
        return true;
    }

private:
    size_t tableSize_;
    std::vector<uint32_t> list_;
    std::vector<bool> bitmap_;
};

// Follows a chain through `table` from `start` until the end-of-chain mark or
// until `limit` sectors were collected. Returns false when the chain breaks
// first (an id outside the table or a special value, a sector met twice);
// `out` keeps the sectors met up to the break.
bool FollowChain(const std::vector<uint32_t>& table, uint32_t start, uint64_t limit,
                 std::vector<uint32_t>& out) {
    SeenSectors seen(table.size());
    uint32_t sector = start;
    while (out.size() < limit) {
        if (sector == kEndOfChain) return true;
        if (sector >= table.size() || !seen.Add(sector)) return false;
        out.push_back(sector);
        sector = table[sector];
    }
    return true;
}

class CompoundFile {
public:
    // Reads the header and the tables: the root, or the reason for failing.
    static OpenResult Open(std::unique_ptr<Source> source);

    const Entry& EntryAt(uint32_t id) const { return entries_[id]; }
    size_t EntryCount() const { return entries_.size(); }
    std::u16string_view NameOf(uint32_t id) const {
        return std::u16string_view(names_.data() + entries_[id].nameAt, entries_[id].nameLength);
    }
    // The children of a storage that a tree reached, in order; false for
    // any other entry.
    bool ChildrenOf(uint32_t storage, const uint32_t*& begin, const uint32_t*& end) const {
        if (storage >= ranges_.size() || ranges_[storage].count == kNoEntry) return false;
        begin = childIds_.data() + ranges_[storage].begin;
        end = begin + ranges_[storage].count;
        return true;
    }
    // The first child of `storage` named `name` with element type `type`.
    uint32_t FindChild(uint32_t storage, const std::u16string& name, uint8_t type) const;
    // `id` when it is a child of `storage` named `name` with type `type`;
    // otherwise the name is looked up.
    uint32_t ChildById(uint32_t storage, uint32_t id, const std::u16string& name, uint8_t type) const {
        if (id < entries_.size() && entries_[id].parent == storage && entries_[id].type == type &&
            NameOf(id) == name)
            return id;
        return FindChild(storage, name, type);
    }
    uint64_t StreamSize(uint32_t id) const { return entries_[id].size; }
    // Storages and streams that no storage's tree reached, the topmost of
    // each cut-off part (see BuildChildren).
    const std::vector<uint32_t>& Lost() const { return lost_; }
    bool ReadStream(uint32_t id, char* buffer, uint64_t count, uint64_t& bytesRead) const;

private:
    explicit CompoundFile(std::unique_ptr<Source> source) : source_(std::move(source)) {}

    uint64_t SectorOffset(uint32_t sector) const { return (uint64_t{sector} + 1) << sectorShift_; }
    // Reads one sector of a table; bytes past the end of the file read as `fill`.
    void ReadTableSector(uint32_t sector, char* out, unsigned char fill) const {
        const size_t got = source_->ReadAt(SectorOffset(sector), out, sectorSize_);
        if (got < sectorSize_) std::memset(out + got, fill, sectorSize_ - got);
    }
    // The sectors of a table one after another, runs of consecutive sectors
    // read at once; a sector past the end of the file reads as `fill`.
    struct Table {
        std::unique_ptr<char[]> bytes;
        size_t size = 0;
        const char* data() const { return bytes.get(); }
    };
    Table ReadTableSectors(const std::vector<uint32_t>& sectors, unsigned char fill) const;
    // The same for sectors[first, last), into `out`.
    void ReadSectorsInto(const std::vector<uint32_t>& sectors, size_t first, size_t last, unsigned char fill,
                         char* out) const;
    bool ReadHeader(const char* header, std::string& error);
    void ReadFat(const char* header);
    bool ReadDirectory(uint32_t start, std::string& error);
    // One entry of the directory; its name is appended to names_.
    Entry DecodeEntry(const char* raw);
    void ReadMiniFat(uint32_t start);
    void ReadMiniStreamChain();
    void BuildChildren();
    void WalkSiblingTree(uint32_t first, std::vector<bool>& claimed, std::vector<uint32_t>& out) const;
    bool ReadRegular(const Entry& entry, char* buffer, uint64_t count, uint64_t& bytesRead) const;
    bool ReadMini(const Entry& entry, char* buffer, uint64_t count, uint64_t& bytesRead) const;

    std::unique_ptr<Source> source_;
    int sectorShift_ = 9;
    size_t sectorSize_ = 512;
    bool fullSizes_ = false;   // version 4 with 4096-byte sectors: all 64 bits of sizes count
    uint32_t fileSectors_ = 0; // sectors that begin inside the file
    std::vector<uint32_t> fat_;
    std::vector<uint32_t> miniFat_;
    std::vector<Entry> entries_;
    std::vector<char16_t> names_;           // every entry's name, one after another
    std::vector<uint32_t> miniStreamChain_; // sectors of the root's stream
    uint64_t miniStreamSize_ = 0;           // bytes of it that can be read
    std::vector<ChildRange> ranges_;        // per entry; count kNoEntry for no list
    std::vector<uint32_t> childIds_;
    // Per storage, its children's ids stably sorted by name, made when a
    // name is first looked up there.
    mutable std::mutex byNameMutex_;
    mutable std::unordered_map<uint32_t, std::vector<uint32_t>> byName_;
    std::vector<uint32_t> lost_;
};

CompoundFile::Table CompoundFile::ReadTableSectors(const std::vector<uint32_t>& sectors,
                                                   unsigned char fill) const {
    Table out;
    out.size = sectors.size() * sectorSize_;
    out.bytes.reset(new char[out.size]); // every byte is read or filled
    ReadSectorsInto(sectors, 0, sectors.size(), fill, out.bytes.get());
    return out;
}

void CompoundFile::ReadSectorsInto(const std::vector<uint32_t>& sectors, size_t first, size_t last,
                                   unsigned char fill, char* out) const {
    for (size_t i = first; i < last;) {
        size_t j = i + 1;
        char* at = out + (i - first) * sectorSize_;
        if (sectors[i] < fileSectors_) {
            while (j < last && sectors[j] == sectors[j - 1] + 1) ++j;
            const size_t bytes = (j - i) * sectorSize_;
            const size_t got = source_->ReadAt(SectorOffset(sectors[i]), at, bytes);
            if (got < bytes) std::memset(at + got, fill, bytes - got);
        } else {
            std::memset(at, fill, sectorSize_);
        }
        i = j;
    }
}

bool CompoundFile::ReadHeader(const char* header, std::string& error) {
    const uint16_t majorVersion = Get16(header + 0x1A);
    const uint16_t sectorShift = Get16(header + 0x1E);
    const uint16_t miniShift = Get16(header + 0x20);
    if (sectorShift != 9 && sectorShift != 12) {
        error = "unsupported sector size (shift " + std::to_string(sectorShift) + ")";
        return false;
    }
    if (miniShift != kMiniSectorShift) {
        error = "unsupported mini sector size (shift " + std::to_string(miniShift) + ")";
        return false;
    }
    sectorShift_ = sectorShift;
    sectorSize_ = size_t{1} << sectorShift;
    fullSizes_ = majorVersion == 4 && sectorShift == 12;
    const uint64_t size = source_->Size();
    const uint64_t sectors = size > sectorSize_ ? (size - sectorSize_ + sectorSize_ - 1) / sectorSize_ : 0;
    fileSectors_ = static_cast<uint32_t>(std::min<uint64_t>(sectors, uint64_t{kMaxRegularSector} + 1));
    return true;
}

void CompoundFile::ReadFat(const char* header) {
    const size_t perSector = sectorSize_ / 4;
    const uint32_t fatCount = Get32(header + 0x2C);

    // The FAT's own sectors: 109 in the header, then along the DIFAT chain.
    std::vector<uint32_t> fatSectors;
    for (size_t i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(Get32(header + 0x4C + 4 * i));
    std::vector<bool> seen(fileSectors_, false);
    std::vector<char> buffer(sectorSize_);
    // FAT sectors beyond those that cover the file would describe nothing.
    const uint64_t useful = (uint64_t{fileSectors_} + perSector - 1) / perSector;
    for (uint32_t difat = Get32(header + 0x44);
         fatSectors.size() < std::min<uint64_t>(fatCount, useful) && difat < fileSectors_ && !seen[difat];) {
        seen[difat] = true;
        ReadTableSector(difat, buffer.data(), 0xFF);
        for (size_t i = 0; i + 1 < perSector && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(Get32(buffer.data() + 4 * i));
        difat = Get32(buffer.data() + 4 * (perSector - 1));
    }

    // Entries for sectors past the end of the file are of no use: a chain
    // that reaches one is broken whatever the table says. A FAT sector listed
    // past the end of the file reads as free entries.
    if (fatSectors.size() > useful) fatSectors.resize(static_cast<size_t>(useful));
    const Table table = ReadTableSectors(fatSectors, 0xFF);
    fat_.resize(std::min<size_t>(table.size / 4, fileSectors_));
    for (size_t i = 0; i < fat_.size(); ++i) fat_[i] = Get32(table.data() + 4 * i);
}

bool CompoundFile::ReadDirectory(uint32_t start, std::string& error) {
    std::vector<uint32_t> chain;
    FollowChain(fat_, start, fat_.size(), chain); // a broken chain keeps the entries before the break
    if (chain.empty()) {
        error = "the directory's first sector is invalid";
        return false;
    }
    const size_t perSector = sectorSize_ / kEntrySize;
    entries_.reserve(chain.size() * perSector);
    names_.reserve(chain.size() * perSector * 16);
    // A block at a time, decoded while it is still in the cache.
    const size_t blockSectors = (size_t{64} << 10) >> sectorShift_;
    std::unique_ptr<char[]> block(new char[blockSectors * sectorSize_]);
    for (size_t first = 0; first < chain.size(); first += blockSectors) {
        const size_t last = std::min(chain.size(), first + blockSectors);
        ReadSectorsInto(chain, first, last, 0, block.get());
        for (size_t at = 0; at < (last - first) * sectorSize_; at += kEntrySize)
            entries_.push_back(DecodeEntry(block.get() + at));
    }
    if (entries_[0].type != kTypeRoot) {
        error = "the first directory entry is not the root";
        return false;
    }
    return true;
}

Entry CompoundFile::DecodeEntry(const char* raw) {
    Entry e;
    e.type = static_cast<uint8_t>(raw[0x42]);
    // The name's length counts bytes and the terminator; the name ends at
    // the first zero unit in any case.
    const size_t units = std::min<size_t>(Get16(raw + 0x40), 64) / 2;
    size_t length = 0;
    while (length < units && (raw[2 * length] | raw[2 * length + 1]) != 0) ++length;
    e.nameAt = static_cast<uint32_t>(names_.size());
    e.nameLength = static_cast<uint8_t>(length);
    names_.resize(names_.size() + length);
    char16_t* name = names_.data() + e.nameAt;
    for (size_t u = 0; u < length; ++u) name[u] = static_cast<char16_t>(Get16(raw + 2 * u));
    e.left = Get32(raw + 0x44);
    e.right = Get32(raw + 0x48);
    e.child = Get32(raw + 0x4C);
    e.start = Get32(raw + 0x74);
    e.size = fullSizes_ ? Get64(raw + 0x78) : Get32(raw + 0x78);
    return e;
}

void CompoundFile::ReadMiniFat(uint32_t start) {
    std::vector<uint32_t> chain;
    FollowChain(fat_, start, fat_.size(), chain);
    const Table table = ReadTableSectors(chain, 0xFF);
    miniFat_.resize(table.size / 4);
    for (size_t i = 0; i < miniFat_.size(); ++i) miniFat_[i] = Get32(table.data() + 4 * i);
}

void CompoundFile::ReadMiniStreamChain() {
    const Entry& root = entries_[0];
    const uint64_t wanted = (root.size + sectorSize_ - 1) >> sectorShift_;
    FollowChain(fat_, root.start, std::min<uint64_t>(wanted, fat_.size()), miniStreamChain_);
    miniStreamSize_ = std::min<uint64_t>(root.size, uint64_t{miniStreamChain_.size()} << sectorShift_);
}

void CompoundFile::WalkSiblingTree(uint32_t first, std::vector<bool>& claimed,
                                   std::vector<uint32_t>& out) const {
    std::vector<uint32_t> stack;
    uint32_t current = first;
    for (;;) {
        while (current < entries_.size() && !claimed[current]) {
            claimed[current] = true;
            stack.push_back(current);
            current = entries_[current].left;
        }
        if (stack.empty()) break;
        const uint32_t node = stack.back();
        stack.pop_back();
        out.push_back(node);
        current = entries_[node].right;
    }
}

void CompoundFile::BuildChildren() {
    ranges_.assign(entries_.size(), ChildRange{0, kNoEntry});
    childIds_.reserve(entries_.size());
    std::vector<bool> claimed(entries_.size(), false);
    claimed[0] = true;
    std::vector<uint32_t> pending{0};
    for (size_t next = 0; next < pending.size(); ++next) {
        const uint32_t storage = pending[next];
        const size_t begin = childIds_.size();
        WalkSiblingTree(entries_[storage].child, claimed, childIds_);
        for (size_t k = begin; k < childIds_.size(); ++k) {
            const uint32_t id = childIds_[k];
            if (entries_[id].type == kTypeStorage) pending.push_back(id);
            entries_[id].parent = storage;
        }
        ranges_[storage] = {static_cast<uint32_t>(begin), static_cast<uint32_t>(childIds_.size() - begin)};
    }

    // Elements in use that no tree reached were cut off by a damaged link.
    // Those below an element of another type are left to the walk that
    // refuses that element; those below another cut-off storage are told by
    // their topmost one; when cut-off storages only reach each other, every
    // one of them is told.
    auto inUse = [this](size_t id) {
        return entries_[id].type == kTypeStorage || entries_[id].type == kTypeStream;
    };
    // Marks everything below `roots`, storages below storages included.
    auto spread = [this](std::vector<bool>& mark, std::vector<uint32_t> roots) {
        std::vector<uint32_t> reached;
        for (size_t k = 0; k < roots.size(); ++k) {
            reached.clear();
            WalkSiblingTree(entries_[roots[k]].child, mark, reached);
            for (uint32_t id : reached)
                if (entries_[id].type == kTypeStorage) roots.push_back(id);
        }
    };
    std::vector<bool> covered = claimed;
    std::vector<uint32_t> roots;
    for (size_t id = 1; id < entries_.size(); ++id)
        if (claimed[id] && !inUse(id)) roots.push_back(static_cast<uint32_t>(id));
    spread(covered, roots);
    std::vector<bool> below = covered;
    roots.clear();
    for (size_t id = 1; id < entries_.size(); ++id)
        if (!covered[id] && entries_[id].type == kTypeStorage) roots.push_back(static_cast<uint32_t>(id));
    spread(below, roots);
    for (size_t id = 1; id < entries_.size(); ++id)
        if (!covered[id] && inUse(id) && !below[id]) lost_.push_back(static_cast<uint32_t>(id));
    if (lost_.empty())
        for (size_t id = 1; id < entries_.size(); ++id)
            if (!covered[id] && inUse(id)) lost_.push_back(static_cast<uint32_t>(id));
}

uint32_t CompoundFile::FindChild(uint32_t storage, const std::u16string& name, uint8_t type) const {
    const uint32_t* begin = nullptr;
    const uint32_t* end = nullptr;
    if (!ChildrenOf(storage, begin, end)) return kNoEntry;
    // Lookups by name are rare (the walk opens what it enumerated by id), so
    // the sorted index is made only when one is asked for. Its vector never
    // moves once made: the map's nodes stay where they are.
    const std::vector<uint32_t>* sorted = nullptr;
    {
        std::lock_guard lock(byNameMutex_);
        auto [it, fresh] = byName_.try_emplace(storage);
        if (fresh) {
            it->second.assign(begin, end);
            std::stable_sort(it->second.begin(), it->second.end(),
                             [this](uint32_t a, uint32_t b) { return NameOf(a) < NameOf(b); });
        }
        sorted = &it->second;
    }
    const std::u16string_view wanted = name;
    auto it = std::lower_bound(sorted->begin(), sorted->end(), wanted,
                               [this](uint32_t id, std::u16string_view n) { return NameOf(id) < n; });
    for (; it != sorted->end() && NameOf(*it) == wanted; ++it)
        if (entries_[*it].type == type) return *it;
    return kNoEntry;
}

bool CompoundFile::ReadStream(uint32_t id, char* buffer, uint64_t count, uint64_t& bytesRead) const {
    bytesRead = 0;
    const Entry& entry = entries_[id];
    count = std::min(count, entry.size);
    // A stream cannot hold more than the file: refuse before reading anything.
    if (entry.size > source_->Size()) return false;
    if (count == 0) return true;
    return entry.size < kMiniStreamCutoff ? ReadMini(entry, buffer, count, bytesRead)
                                          : ReadRegular(entry, buffer, count, bytesRead);
}

bool CompoundFile::ReadRegular(const Entry& entry, char* buffer, uint64_t count, uint64_t& bytesRead) const {
    const uint64_t needed = (count + sectorSize_ - 1) >> sectorShift_;
    std::vector<uint32_t> chain;
    chain.reserve(static_cast<size_t>(std::min<uint64_t>(needed, fat_.size())));
    const bool whole = FollowChain(fat_, entry.start, needed, chain) && chain.size() == needed;
    // Runs of consecutive sectors are read at once.
    for (size_t i = 0; i < chain.size() && bytesRead < count;) {
        size_t j = i + 1;
        while (j < chain.size() && chain[j] == chain[j - 1] + 1) ++j;
        const uint64_t runBytes = std::min<uint64_t>(uint64_t{j - i} << sectorShift_, count - bytesRead);
        const size_t got =
            source_->ReadAt(SectorOffset(chain[i]), buffer + bytesRead, static_cast<size_t>(runBytes));
        bytesRead += got;
        if (got < runBytes) return false;
        i = j;
    }
    return whole && bytesRead == count;
}

bool CompoundFile::ReadMini(const Entry& entry, char* buffer, uint64_t count, uint64_t& bytesRead) const {
    if (entry.size > miniStreamSize_) return false;
    const uint64_t needed = (count + kMiniSectorSize - 1) >> kMiniSectorShift;
    const uint64_t miniSectors = miniStreamSize_ >> kMiniSectorShift;
    std::vector<uint32_t> chain;
    bool whole = FollowChain(miniFat_, entry.start, needed, chain) && chain.size() == needed;
    // Mini sectors that lie next to each other in the file are read at once.
    const uint64_t sectorMask = sectorSize_ - 1;
    uint64_t runOffset = 0;
    size_t runBytes = 0;
    auto flush = [&] {
        const size_t got = runBytes == 0 ? 0 : source_->ReadAt(runOffset, buffer + bytesRead, runBytes);
        bytesRead += got;
        const bool ok = got == runBytes;
        runBytes = 0;
        return ok;
    };
    for (uint32_t mini : chain) {
        if (mini >= miniSectors) {
            whole = false;
            break;
        }
        const uint64_t at = uint64_t{mini} << kMiniSectorShift;
        const uint64_t offset =
            SectorOffset(miniStreamChain_[static_cast<size_t>(at >> sectorShift_)]) + (at & sectorMask);
        const size_t piece =
            static_cast<size_t>(std::min<uint64_t>(kMiniSectorSize, count - bytesRead - runBytes));
        if (runBytes > 0 && offset != runOffset + runBytes && !flush()) return false;
        if (runBytes == 0) runOffset = offset;
        runBytes += piece;
    }
    if (!flush()) return false;
    return whole && bytesRead == count;
}

class CompoundStream final : public Stream {
public:
    CompoundStream(std::shared_ptr<const CompoundFile> file, uint32_t id) : file_(std::move(file)), id_(id) {}
    uint64_t Size() const override { return file_->StreamSize(id_); }
    bool Read(char* buffer, uint64_t count, uint64_t& bytesRead) override {
        return file_->ReadStream(id_, buffer, count, bytesRead);
    }
    // The file's tables are read when it opens and only read afterwards; the
    // bytes come from reads at an offset (a file's pread, or memory).
    bool ReadsInParallel() const override { return true; }

private:
    std::shared_ptr<const CompoundFile> file_;
    uint32_t id_;
};

class CompoundEnumerator final : public Enumerator {
public:
    CompoundEnumerator(std::shared_ptr<const CompoundFile> file, const uint32_t* begin, const uint32_t* end)
        : file_(std::move(file)), next_(begin), end_(end) {}
    Result Next(ElementInfo& out) override {
        if (next_ == end_) return Result::End;
        const uint32_t id = *next_++;
        const Entry& e = file_->EntryAt(id);
        out.name = file_->NameOf(id);
        out.type = e.type;
        out.size = e.type == kTypeStorage ? 0 : e.size;
        out.id = id;
        return Result::Ok;
    }

private:
    std::shared_ptr<const CompoundFile> file_;
    const uint32_t* next_;
    const uint32_t* end_;
};

// The directory of a compound file: its entries as they are, a storage's
// list straight from the array of child ids, a stream read by its entry.
class CompoundDirectory final : public Directory {
public:
    CompoundDirectory(std::shared_ptr<const CompoundFile> file, uint32_t root)
        : file_(std::move(file)), root_(root) {}
    Opened Open(Handle element) override {
        const uint32_t id = IdOf(element);
        if (id >= file_->EntryCount()) return Opened::StorageUnopened;
        const uint8_t type = file_->EntryAt(id).type;
        if (type == kTypeStream) return Opened::Ok;
        const uint32_t* begin = nullptr;
        const uint32_t* end = nullptr;
        return file_->ChildrenOf(id, begin, end) ? Opened::Ok : Opened::ListUnopened;
    }
    Enumerator::Result List(Handle storage, std::vector<Element>& out) override {
        const uint32_t* begin = nullptr;
        const uint32_t* end = nullptr;
        if (!file_->ChildrenOf(IdOf(storage), begin, end)) return Enumerator::Result::Failed;
        out.reserve(out.size() + static_cast<size_t>(end - begin));
        for (const uint32_t* id = begin; id != end; ++id) {
            const Entry& e = file_->EntryAt(*id);
            out.push_back({file_->NameOf(*id), e.type, e.type == kTypeStorage ? 0 : e.size, *id});
        }
        return Enumerator::Result::End;
    }
    bool Read(Handle stream, char* buffer, uint64_t count, uint64_t& bytesRead) override {
        return file_->ReadStream(IdOf(stream), buffer, count, bytesRead);
    }
    // Reads go to the file at an offset, as the streams' do.
    bool ReadsInParallel() const override { return true; }
    std::vector<ElementInfo> LostElements() const override {
        std::vector<ElementInfo> out;
        if (root_ != 0) return out;
        for (uint32_t id : file_->Lost()) {
            const Entry& e = file_->EntryAt(id);
            out.push_back(
                {std::u16string(file_->NameOf(id)), e.type, e.type == kTypeStorage ? 0 : e.size, id});
        }
        return out;
    }

private:
    // No child is ever entry 0 (the root entry), so the handle of the root
    // can stand for whichever storage this directory starts from.
    uint32_t IdOf(Handle handle) const { return handle == kRoot ? root_ : handle; }

    std::shared_ptr<const CompoundFile> file_;
    uint32_t root_;
};

class CompoundStorage final : public Storage {
public:
    CompoundStorage(std::shared_ptr<const CompoundFile> file, uint32_t id)
        : file_(std::move(file)), id_(id) {}
    std::unique_ptr<Storage> OpenStorage(const std::u16string& name) override {
        const uint32_t child = file_->FindChild(id_, name, kTypeStorage);
        if (child == kNoEntry) return nullptr;
        return std::make_unique<CompoundStorage>(file_, child);
    }
    std::unique_ptr<Stream> OpenStream(const std::u16string& name) override {
        const uint32_t child = file_->FindChild(id_, name, kTypeStream);
        if (child == kNoEntry) return nullptr;
        return std::make_unique<CompoundStream>(file_, child);
    }
    std::unique_ptr<Storage> OpenStorage(const ElementInfo& element) override {
        const uint32_t child = file_->ChildById(id_, element.id, element.name, kTypeStorage);
        if (child == kNoEntry) return nullptr;
        return std::make_unique<CompoundStorage>(file_, child);
    }
    std::unique_ptr<Stream> OpenStream(const ElementInfo& element) override {
        const uint32_t child = file_->ChildById(id_, element.id, element.name, kTypeStream);
        if (child == kNoEntry) return nullptr;
        return std::make_unique<CompoundStream>(file_, child);
    }
    std::vector<ElementInfo> LostElements() const override {
        return CompoundDirectory(file_, id_).LostElements();
    }
    std::unique_ptr<Enumerator> EnumElements() override {
        const uint32_t* begin = nullptr;
        const uint32_t* end = nullptr;
        if (!file_->ChildrenOf(id_, begin, end)) return nullptr;
        return std::make_unique<CompoundEnumerator>(file_, begin, end);
    }
    std::unique_ptr<Directory> OwnDirectory() const override {
        return std::make_unique<CompoundDirectory>(file_, id_);
    }

private:
    std::shared_ptr<const CompoundFile> file_;
    uint32_t id_;
};

OpenResult CompoundFile::Open(std::unique_ptr<Source> source) {
    OpenResult result;
    char header[kHeaderSize];
    const size_t got = source->ReadAt(0, header, kHeaderSize);
    if (got < std::min<uint64_t>(source->Size(), kHeaderSize)) {
        result.status = OpenResult::Status::NotCompound;
        result.cause = OpenResult::Cause::Unreadable;
        result.detail = "the file cannot be read";
        return result;
    }
    if (got < sizeof kSignature || std::memcmp(header, kSignature, sizeof kSignature) != 0) {
        result.status = OpenResult::Status::NotCompound;
        const bool empty = source->Size() == 0;
        result.cause = empty ? OpenResult::Cause::Empty : OpenResult::Cause::NoSignature;
        result.detail = empty ? "the file is empty" : "no compound file signature";
        return result;
    }
    result.status = OpenResult::Status::Failed;
    result.cause = OpenResult::Cause::Damaged;
    if (got < kHeaderSize) {
        result.detail = "the header is truncated";
        return result;
    }
    std::shared_ptr<CompoundFile> file(new CompoundFile(std::move(source)));
    if (!file->ReadHeader(header, result.detail)) return result;
    file->ReadFat(header);
    if (!file->ReadDirectory(Get32(header + 0x30), result.detail)) return result;
    file->ReadMiniFat(Get32(header + 0x3C));
    file->ReadMiniStreamChain();
    file->BuildChildren();
    result.status = OpenResult::Status::Ok;
    result.cause = OpenResult::Cause::None;
    result.root = std::make_unique<CompoundStorage>(std::move(file), 0);
    return result;
}

} // namespace

OpenResult OpenCompoundFile(const std::string& path) {
    OpenResult result;
    result.status = OpenResult::Status::NotCompound;
    platform::ReadOnlyFile::OpenStatus status{};
    std::string error;
    std::unique_ptr<platform::ReadOnlyFile> file = platform::ReadOnlyFile::Open(path, status, error);
    if (!file) {
        using Status = platform::ReadOnlyFile::OpenStatus;
        switch (status) {
        case Status::Missing: result.cause = OpenResult::Cause::Missing; break;
        case Status::Folder: result.cause = OpenResult::Cause::Folder; break;
        case Status::NotRegular: result.cause = OpenResult::Cause::NotRegular; break;
        default: result.cause = OpenResult::Cause::Unreadable; break;
        }
        result.detail = status == Status::Folder || status == Status::NotRegular
                            ? path + " is not a regular file"
                            : "cannot open " + path + ": " + error;
        return result;
    }
    return CompoundFile::Open(std::make_unique<FileSource>(std::move(file)));
}

OpenResult OpenCompoundBytes(std::shared_ptr<const std::vector<char>> bytes) {
    if (!bytes) bytes = std::make_shared<const std::vector<char>>();
    return CompoundFile::Open(std::make_unique<MemorySource>(std::move(bytes)));
}

} // namespace kesta::storage
