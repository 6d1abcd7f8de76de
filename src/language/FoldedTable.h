// A table of folded names (NameResolution.h's FoldName) to values, for the
// readers' scopes: open addressing, the names' bytes kept in one buffer, and
// Clear keeps the storage, so a table reused for procedure after procedure
// stops allocating once it has grown to the largest.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kesta::language {

// The hash of a folded name (the same for every table of folded names),
// taken a byte at a time through Add, or at once by HashFolded.
class FoldedHasher {
public:
    explicit FoldedHasher(size_t size) : h_(0x9e3779b97f4a7c15ull ^ size) {}
    void Add(unsigned char byte) {
        word_ |= static_cast<uint64_t>(byte) << shift_;
        shift_ += 8;
        if (shift_ == 64) {
            h_ = (h_ ^ word_) * kMultiplier;
            h_ ^= h_ >> 32;
            word_ = 0;
            shift_ = 0;
        }
    }
    size_t Hash() const {
        uint64_t h = shift_ != 0 ? (h_ ^ word_) * kMultiplier : h_;
        h ^= h >> 29;
        h *= 0xc4ceb9fe1a85ec53ull;
        h ^= h >> 32;
        return static_cast<size_t>(h);
    }

private:
    static constexpr uint64_t kMultiplier = 0xff51afd7ed558ccdull;
    uint64_t h_, word_ = 0;
    unsigned shift_ = 0;
};

inline size_t HashFolded(std::string_view folded) {
    FoldedHasher hasher(folded.size());
    for (const char c : folded) hasher.Add(static_cast<unsigned char>(c));
    return hasher.Hash();
}

// A folded name with its hash, so that one name looked up in several
// tables is hashed once.
struct FoldedKey {
    std::string_view text;
    size_t hash = 0;
};
inline bool operator==(const FoldedKey& a, const std::string& b) { return a.text == b; }
inline bool operator==(const std::string& a, const FoldedKey& b) { return a == b.text; }

template <class Value> class FoldedTable {
public:
    size_t Size() const { return used_.size(); }
    bool Empty() const { return used_.empty(); }

    void Clear() {
        for (const uint32_t s : used_) slots_[s].used = false;
        used_.clear();
        bytes_.clear();
    }

    const Value* Find(const FoldedKey& key) const {
        if (used_.empty()) return nullptr;
        const size_t mask = slots_.size() - 1;
        for (size_t i = key.hash & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (!s.used) return nullptr;
            if (Same(s, key)) return &s.value;
        }
    }

    // Adds the name unless it is there; the value kept, and whether it was added.
    std::pair<Value*, bool> Insert(const FoldedKey& key, const Value& value) {
        if ((used_.size() + 1) * 2 > slots_.size()) Grow();
        const size_t mask = slots_.size() - 1;
        size_t i = key.hash & mask;
        for (;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (!s.used) break;
            if (Same(s, key)) return {&s.value, false};
        }
        const size_t offset = bytes_.size();
        bytes_.append(key.text); // the one step that may throw: before the slot is taken
        Slot& s = slots_[i];
        s.used = true;
        s.hash = key.hash;
        s.offset = static_cast<uint32_t>(offset);
        s.length = static_cast<uint32_t>(key.text.size());
        s.value = value;
        used_.push_back(static_cast<uint32_t>(i)); // within the capacity Grow reserved
        return {&s.value, true};
    }

    // Adds the name or replaces its value.
    void Assign(const FoldedKey& key, const Value& value) {
        auto [kept, added] = Insert(key, value);
        if (!added) *kept = value;
    }

private:
    struct Slot {
        size_t hash = 0;
        uint32_t offset = 0, length = 0;
        Value value{};
        bool used = false;
    };

    bool Same(const Slot& s, const FoldedKey& key) const {
        return s.hash == key.hash && s.length == key.text.size() &&
               (s.length == 0 || std::memcmp(bytes_.data() + s.offset, key.text.data(), s.length) == 0);
    }

    // Doubles the slots; on bad_alloc the table stays as it was.
    void Grow() {
        std::vector<Slot> grown(slots_.empty() ? 16 : slots_.size() * 2);
        std::vector<uint32_t> used;
        used.reserve(grown.size() / 2);
        const size_t mask = grown.size() - 1;
        for (const uint32_t old : used_) {
            const Slot& s = slots_[old];
            size_t i = s.hash & mask;
            while (grown[i].used) i = (i + 1) & mask;
            grown[i] = s;
            used.push_back(static_cast<uint32_t>(i));
        }
        slots_.swap(grown);
        used_.swap(used);
    }

    std::vector<Slot> slots_; // a power of two of them, at most half used
    std::vector<uint32_t> used_;
    std::string bytes_;
};

} // namespace kesta::language
