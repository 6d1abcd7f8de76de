// One opened element of a compound file: the root, a storage or a stream.
//
// A node holds the interfaces it opened (storage and enumerator for the root
// and for storages, the stream for streams) and, once its text is asked for,
// the extractor that read it. Nodes are created by the configuration walk
// (MDObTree::Walk) and by the external report reader; they are neither copied
// nor moved, since children keep a pointer to their parent.
//
// Constructors throw KestaError with one of the texts "Is not compound file",
// "fail to open storage", "fail to enumerate storage", "fail to open stream" or
// the element's name followed by " other  type". The code of "Is not compound
// file" tells why the file did not open (FileMissing, IsFolder, NotRegularFile,
// CannotRead, EmptyFile, NotCompound); every other one is Damaged.
#pragma once

#include "config/mdextract.h"
#include "platform/CompoundStorage.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kesta {

// Reads a decimal number the way the C library's atol does (leading blanks,
// an optional sign, digits up to the first non-digit; no digits give 0), but
// clamps to the 32-bit range instead of overflowing.
int32_t ReadDecimal(std::string_view text);

// The same, and false in `fits` when the digits give a number outside the
// 32-bit range (the result is then clamped as ReadDecimal clamps it).
int32_t ReadDecimal(std::string_view text, bool& fits);

// An element's name for messages, in UTF-8: characters without a byte in
// code page 1251 become "?", and at most 300 of them are kept.
std::string ElementNameForMessage(std::u16string_view name);

class MDNod {
public:
    // Opens the root of the compound file `path` read-only. Any path length.
    explicit MDNod(const std::string& path);
    // A root over a storage opened elsewhere (bytes in memory, a test's fake);
    // `path` only names it. A null `root` is "fail to open storage".
    MDNod(std::unique_ptr<storage::Storage> root, const std::string& path);
    // Opens one element that `parent`'s enumerator delivered.
    MDNod(MDNod* parent, storage::ElementInfo element);
    ~MDNod();
    MDNod(const MDNod&) = delete;
    MDNod& operator=(const MDNod&) = delete;

    // Length of the node's text, extracting it on the first call (later calls
    // reuse it). For anything but a stream: minus the type (-1 for a storage).
    int64_t LoadText();

    // The name in code page 1251; nullopt when a character of the name has no
    // byte in the code page or the name takes more than kMaxAnsiName bytes.
    // For the root: the path.
    std::optional<std::string_view> AnsiName() const {
        if (ansiLength < 0) return std::nullopt;
        return std::string_view(ansiName, static_cast<size_t>(ansiLength));
    }

    // The number after "_Number" in the name, or a negative code: -1 the name
    // does not convert, -3 it is shorter than 9 bytes, -2 it holds no
    // "_Number". `prefixOut`, when given, receives the part before "_Number"
    // (or the whole name; it is left alone for -1).
    int32_t NameNumber(std::string* prefixOut = nullptr) const;

    // True when the name holds "_Number" followed by digits that do not fit
    // in 32 bits: such a number would be clamped onto another object's.
    bool NameNumberOutOfRange() const;

    // The element's path in the file, from below the root, in UTF-8 (names
    // joined by "/"; characters without a byte in code page 1251 as "?").
    std::string PlaceInFile() const;

    MDNod* Parent() const { return parent; }

    static constexpr char16_t kModuleStreamName[] = u"MD Programm text";
    // Compound file names have at most 31 characters.
    static constexpr size_t kMaxAnsiName = 127;

    std::unique_ptr<mdextract> extractor;
    std::unique_ptr<storage::Storage> storage;
    std::unique_ptr<storage::Stream> stream;
    std::unique_ptr<storage::Enumerator> enumerator;
    std::u16string name;
    int32_t type = storage::kTypeStorage;
    uint32_t size = 0; // low 32 bits of the element's size
    bool isModuleStream = false;
    MDNod* parent = nullptr;

private:
    void OpenRoot(std::unique_ptr<storage::Storage> root);
    void ConvertName();

    // The name in code page 1251, converted once when the node opens;
    // ansiLength is -1 when it does not convert.
    char ansiName[kMaxAnsiName + 1];
    int16_t ansiLength = -1;
};

} // namespace kesta
