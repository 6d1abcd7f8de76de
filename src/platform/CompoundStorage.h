// Read-only access to compound files (the published MS-CFB format): a tree of
// storages (folders) and streams (files) inside one file.
//
// Storage mirrors structured storage: open the root, enumerate a storage's
// children one at a time, open a child storage or stream by name, read a
// stream whole. It is abstract so that tests can fake failures (a child that
// fails to open, an enumeration that fails, an element of another type)
// without crafting broken files. Directory is what the configuration walk
// uses: the same elements as plain records by handle, with the same points of
// failure; a compound file gives its own, anything else is adapted.
//
// Nothing here ever writes to a file. Failures are reported by return values;
// the node layer above turns them into the error texts users see.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::storage {

// Element types as the directory stores them: 1 storage, 2 stream. Any other
// value (an unused or root entry met inside a storage's tree) is passed on as it
// stands so that callers can refuse it.
enum : int32_t { kTypeStorage = 1, kTypeStream = 2 };

struct ElementInfo {
    static constexpr uint32_t kNoId = 0xFFFFFFFFu;
    std::u16string name;
    int32_t type = 0;
    uint64_t size = 0;   // stream length in bytes; 0 for storages
    uint32_t id = kNoId; // the reader's own handle of the element, if it has one
};

class Stream {
public:
    virtual ~Stream() = default;
    virtual uint64_t Size() const = 0;
    // Reads up to `count` bytes from the start of the stream into `buffer`.
    // Returns false when the stream's data cannot be read (a broken chain, a
    // sector past the end of the file); `bytesRead` then holds what was read.
    virtual bool Read(char* buffer, uint64_t count, uint64_t& bytesRead) = 0;
    // True when Read may run on several threads at once, on this stream and
    // on the other streams of its file; otherwise callers read one at a time.
    virtual bool ReadsInParallel() const { return false; }
};

class Enumerator {
public:
    enum class Result { Ok, End, Failed };
    virtual ~Enumerator() = default;
    // The next child in the order of an in-order walk of the storage's
    // red-black sibling tree.
    virtual Result Next(ElementInfo& out) = 0;
};

class Directory;

class Storage {
public:
    virtual ~Storage() = default;
    // Null when there is no such child storage or it cannot be opened.
    virtual std::unique_ptr<Storage> OpenStorage(const std::u16string& name) = 0;
    // Null when there is no such child stream or it cannot be opened.
    virtual std::unique_ptr<Stream> OpenStream(const std::u16string& name) = 0;
    // Null when the storage's children cannot be enumerated.
    virtual std::unique_ptr<Enumerator> EnumElements() = 0;

    // Opens an element that this storage's enumerator delivered: the same as
    // opening it by name, without looking the name up when the reader can
    // tell the element by its id.
    virtual std::unique_ptr<Storage> OpenStorage(const ElementInfo& element) {
        return OpenStorage(element.name);
    }
    virtual std::unique_ptr<Stream> OpenStream(const ElementInfo& element) {
        return OpenStream(element.name);
    }

    // Elements that the file holds but no storage's tree reaches: a damaged
    // link in the directory cut them off. Only the root of a file answers,
    // with the topmost element of each part cut off, in directory order
    // (`id` is the directory index); every other storage answers nothing.
    virtual std::vector<ElementInfo> LostElements() const { return {}; }

    // The directory behind a compound file's root, sharing its file; null for
    // any other storage (see DirectoryOf).
    virtual std::unique_ptr<Directory> OwnDirectory() const { return nullptr; }
};

// The elements of a whole file as plain records, for a walk that opens no
// object per element. A handle names an element the way the file's reader
// knows it (for a compound file: its directory index); a listing hands out
// each child's handle, and what is asked of an element later is asked by it.
// Names are views into the directory's own storage and stay valid while it
// lives. A stream's bytes are read only when they are asked for.
class Directory {
public:
    using Handle = uint32_t;
    static constexpr Handle kRoot = 0;

    struct Element {
        std::u16string_view name;
        int32_t type = 0;
        uint64_t size = 0; // stream length in bytes; 0 for storages
        Handle handle = 0;
    };

    // What opening an element gives: Ok, or the step that failed.
    enum class Opened { Ok, StorageUnopened, ListUnopened, StreamUnopened };

    virtual ~Directory() = default;
    // Opens the root or an element that a listing delivered: a storage and
    // its list of children, or a stream. Only opened elements may be listed
    // or read.
    virtual Opened Open(Handle element) = 0;
    // Appends the children of the opened storage `storage` to `out`, in the
    // order of the storage's enumerator. Failed when the list breaks part way
    // (the children before the break are appended), else End.
    virtual Enumerator::Result List(Handle storage, std::vector<Element>& out) = 0;
    // Reads up to `count` bytes from the start of the opened stream `stream`,
    // as Stream::Read does.
    virtual bool Read(Handle stream, char* buffer, uint64_t count, uint64_t& bytesRead) = 0;
    // True when several threads may call Read at once (see Stream).
    virtual bool ReadsInParallel() const { return false; }
    // The elements that no storage's tree reaches, as Storage::LostElements
    // of the root gives them.
    virtual std::vector<ElementInfo> LostElements() const = 0;
};

// One stream element of a directory, made on the stack when its bytes are
// read. The directory is not owned.
class ElementStream final : public Stream {
public:
    ElementStream(Directory& directory, Directory::Handle handle, uint64_t size)
        : directory_(directory), handle_(handle), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool Read(char* buffer, uint64_t count, uint64_t& bytesRead) override {
        return directory_.Read(handle_, buffer, count, bytesRead);
    }
    bool ReadsInParallel() const override { return directory_.ReadsInParallel(); }

private:
    Directory& directory_;
    Directory::Handle handle_;
    uint64_t size_;
};

// The directory of the file or fake that `root` belongs to, with `root` as its
// root. A compound file's root gives its own table of entries; any other
// storage (a test's fake) is adapted through the calls of Storage, which it
// keeps open. Null when `root` is null.
std::unique_ptr<Directory> DirectoryOf(std::unique_ptr<Storage> root);

struct OpenResult {
    enum class Status { Ok, NotCompound, Failed };
    // What lies behind a status other than Ok, finer than the status: Missing,
    // Folder, NotRegular, Unreadable, Empty and NoSignature come with
    // NotCompound, Damaged with Failed.
    enum class Cause { None, Missing, Folder, NotRegular, Unreadable, Empty, NoSignature, Damaged };
    Status status = Status::Failed;
    Cause cause = Cause::Damaged;
    std::unique_ptr<Storage> root;
    std::string detail; // what went wrong, in English, for diagnostics
};

// Opens a compound file read-only (`path` in UTF-8, see FileSystem.h).
// NotCompound when the file is missing, is not a regular file, cannot be
// opened, is empty or lacks the compound file signature; Failed when the
// header or its tables are unusable. Never blocks on a path that names a pipe
// or a device.
OpenResult OpenCompoundFile(const std::string& path);

// The same over bytes held in memory (fuzzing, tests).
OpenResult OpenCompoundBytes(std::shared_ptr<const std::vector<char>> bytes);

} // namespace kesta::storage
