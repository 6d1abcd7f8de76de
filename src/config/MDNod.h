// One element of an opened compound file, as a plain record: the root, a
// storage or a stream. A node opens no object of its own: it names its element
// by the directory's handle, and a stream's bytes are read through the
// directory when they are asked for. Its names are views: the UTF-16 name into
// the directory, the code page 1251 name into the arena of the configuration
// that made it. Nodes are made by the configuration walk (MDObTree::Walk),
// which owns them, their directory and their names; children keep a pointer
// to their parent.
//
// Opening the file throws KestaError with one of the texts "Is not compound
// file", "fail to open storage" or "fail to enumerate storage"; an element
// that does not open gives "fail to open storage", "fail to enumerate
// storage", "fail to open stream" or its name followed by " other  type". The
// code of "Is not compound file" tells why the file did not open (FileMissing,
// IsFolder, NotRegularFile, CannotRead, EmptyFile, NotCompound); every other
// one is Damaged.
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

class NameArena;

// Opens the compound file `path` (any path length) read-only, or the file or
// fake behind a root storage opened elsewhere (a null `root` is "fail to open
// storage"), and the root's list. Throws KestaError (texts above).
std::unique_ptr<storage::Directory> OpenCompoundDirectory(const std::string& path);
std::unique_ptr<storage::Directory> OpenCompoundDirectory(std::unique_ptr<storage::Storage> root);

// Opens an element that a listing of `directory` delivered. Empty when it
// opened; else the error text (above).
std::string OpenElement(storage::Directory& directory, const storage::Directory::Element& element);

class MDNod {
public:
    MDNod() = default;
    MDNod(const MDNod&) = delete;
    MDNod& operator=(const MDNod&) = delete;

    // Fills the names: `utf16` must outlive the node; its code page 1251
    // form is kept in `arena`.
    void SetName(std::u16string_view utf16, NameArena& arena);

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
    bool NameNumberOutOfRange() const { return numberOutOfRange; }

    // The element's path in the file, from below the root, in UTF-8 (names
    // joined by "/"; characters without a byte in code page 1251 as "?").
    std::string PlaceInFile() const;

    MDNod* Parent() const { return parent; }

    bool IsStream() const { return type == storage::kTypeStream && file; }
    // The stream's bytes, read through the directory when they are read. Only
    // for a stream (IsStream); the stream lives on the caller's stack.
    storage::ElementStream Data() const { return storage::ElementStream(*file, handle, length); }

    static constexpr char16_t kModuleStreamName[] = u"MD Programm text";
    // Compound file names have at most 31 characters.
    static constexpr size_t kMaxAnsiName = 127;

    std::unique_ptr<mdextract> extractor; // null until the text is asked for
    storage::Directory* file = nullptr;   // not owned
    std::u16string_view name;
    MDNod* parent = nullptr;
    uint64_t length = 0; // the element's size
    storage::Directory::Handle handle = storage::Directory::kRoot;
    int32_t type = storage::kTypeStorage;
    uint32_t size = 0; // low 32 bits of the element's size
    bool isModuleStream = false;

private:
    // Reads the number of the name once, when the name is set.
    void ReadNumber();

    // The name in code page 1251 (in the arena); ansiLength is -1 when it
    // does not convert.
    const char* ansiName = nullptr;
    int16_t ansiLength = -1;
    bool numberOutOfRange = false;
    int32_t number = -1; // NameNumber()
};

} // namespace kesta
