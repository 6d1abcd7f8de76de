// A stream of the one compound file read under a lock shared by every thread
// that reads the file: reads are serialised, what follows them (inflating,
// writing) runs in parallel. Neither the stream nor the mutex is owned.
#pragma once

#include "platform/CompoundStorage.h"

#include <cstdint>
#include <mutex>

namespace kesta {

class LockedStream : public storage::Stream {
public:
    LockedStream(storage::Stream& stream, std::mutex& mutex) : stream_(stream), mutex_(mutex) {}
    uint64_t Size() const override { return stream_.Size(); }
    bool Read(char* buffer, uint64_t count, uint64_t& bytesRead) override {
        std::lock_guard lock(mutex_);
        return stream_.Read(buffer, count, bytesRead);
    }

private:
    storage::Stream& stream_;
    std::mutex& mutex_;
};

} // namespace kesta
