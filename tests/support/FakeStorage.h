// An in-memory stand-in for a compound file's storages and streams, for tests
// of the configuration walk: elements that fail to open, enumerations that
// fail at once or part way, reads that fail, elements of other types, and a
// storage that contains itself.
#pragma once

#include "platform/CompoundStorage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kesta::testing {

struct FakeElement {
    std::u16string name;
    int32_t type = storage::kTypeStorage;
    std::string data;                  // a stream's bytes
    std::vector<FakeElement> children; // a storage's elements, in enumeration order
    bool failOpen = false;             // OpenStorage / OpenStream gives null
    bool failEnumerate = false;        // EnumElements gives null
    int enumerationFailsAfter = -1;    // Next fails after this many elements
    bool failRead = false;             // Read reports failure
    bool containsItself = false;       // every child storage opens as this storage again
};

// UTF-8 to the UTF-16 of an element name (through code page 1251).
std::u16string Name(const std::string& utf8);

FakeElement FakeStorageElement(const std::string& name, std::vector<FakeElement> children = {});
FakeElement FakeStreamElement(const std::string& name, std::string data = {});

// Adds the storage or stream at a "A/B/Name" path (UTF-8) below `root`,
// creating the storages on the way; children keep the order they were first
// added in. The reference is valid until the next element is added.
FakeElement& AddFakeStorage(FakeElement& root, const std::string& path);
FakeElement& AddFakeStream(FakeElement& root, const std::string& path, std::string data = {});

// How often streams were read, over every storage opened from one root.
struct FakeCounters {
    int reads = 0;
};

// The root storage of a fake file. The tree is shared by everything opened
// from it and must not change while they live.
std::unique_ptr<storage::Storage> OpenFake(std::shared_ptr<const FakeElement> root,
                                           std::shared_ptr<FakeCounters> counters = nullptr);
std::unique_ptr<storage::Storage> OpenFake(FakeElement root,
                                           std::shared_ptr<FakeCounters> counters = nullptr);

// A stream over bytes in memory.
class MemoryStream : public storage::Stream {
public:
    explicit MemoryStream(std::string bytes, bool failRead = false)
        : bytes_(std::move(bytes)), failRead_(failRead) {}
    uint64_t Size() const override { return bytes_.size(); }
    bool Read(char* buffer, uint64_t count, uint64_t& bytesRead) override;

private:
    std::string bytes_;
    bool failRead_;
};

} // namespace kesta::testing
