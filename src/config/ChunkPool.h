// Objects made in chunks and kept in place until the pool dies: one
// allocation per chunk instead of one per object, and addresses that never
// move. The configuration keeps its tens of thousands of nodes and records
// this way.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace kesta {

template <class T, size_t kChunk = 64> class ChunkPool {
public:
    ChunkPool() = default;
    ChunkPool(const ChunkPool&) = delete;
    ChunkPool& operator=(const ChunkPool&) = delete;
    ~ChunkPool() { Clear(); }

    // Constructs an object in place. When the constructor throws, nothing is
    // kept and the exception passes on.
    template <class... Args> T* Emplace(Args&&... args) {
        if (chunks_.empty() || used_ == chunks_.back().capacity) AddChunk(kChunk);
        T* object =
            ::new (static_cast<void*>(chunks_.back().slots[used_].bytes)) T(std::forward<Args>(args)...);
        ++used_;
        ++size_;
        return object;
    }

    // Makes room for `count` more objects in one chunk, when they are known
    // to come: one allocation for all of them.
    void Reserve(size_t count) {
        if (count > kChunk && (chunks_.empty() || chunks_.back().capacity - used_ < count)) AddChunk(count);
    }

    size_t Size() const { return size_; }

    // Destroys every object, the latest first.
    void Clear() {
        for (size_t c = chunks_.size(); c-- > 0;) {
            const size_t count = c + 1 == chunks_.size() ? used_ : chunks_[c].used;
            for (size_t i = count; i-- > 0;)
                std::launder(reinterpret_cast<T*>(chunks_[c].slots[i].bytes))->~T();
        }
        chunks_.clear();
        used_ = 0;
        size_ = 0;
    }

private:
    struct Slot {
        alignas(T) unsigned char bytes[sizeof(T)];
    };
    struct Chunk {
        std::unique_ptr<Slot[]> slots;
        size_t capacity = 0;
        size_t used = 0; // of a chunk that is no longer the last one
    };
    void AddChunk(size_t capacity) {
        if (!chunks_.empty()) chunks_.back().used = used_;
        chunks_.push_back({std::unique_ptr<Slot[]>(new Slot[capacity]), capacity, 0});
        used_ = 0;
    }
    std::vector<Chunk> chunks_;
    size_t used_ = 0; // of the last chunk
    size_t size_ = 0;
};

// Short texts (names) stored one after another in blocks that never move:
// one allocation per block instead of one per text, and views that stay
// valid until the arena is cleared or dies.
class NameArena {
public:
    static constexpr size_t kBlock = size_t{1} << 16;

    std::string_view Store(std::string_view text) {
        if (text.empty()) return {};
        char* at;
        if (text.size() > kBlock) {
            at = large_.emplace_back(new char[text.size()]).get();
        } else {
            if (blocks_.empty() || kBlock - used_ < text.size()) {
                blocks_.push_back(std::unique_ptr<char[]>(new char[kBlock]));
                used_ = 0;
            }
            at = blocks_.back().get() + used_;
            used_ += text.size();
        }
        std::memcpy(at, text.data(), text.size());
        return std::string_view(at, text.size());
    }

    void Clear() {
        blocks_.clear();
        large_.clear();
        used_ = 0;
    }

private:
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::vector<std::unique_ptr<char[]>> large_; // texts longer than a block, one each
    size_t used_ = 0;
};

} // namespace kesta
