// The operating system's files, as the core uses them: a file opened
// read-only and read at any offset, a file read whole, folders made and files
// written without ever following a link. One implementation per system
// (platform/posix, platform/windows); the rest of the core has no system call.
//
// Paths are UTF-8 everywhere in the core and on the command line. On Windows
// they become the system's UTF-16 names here (PathFromUtf8), never through
// the ANSI code page, so names with Cyrillic letters work on every system.
//
// Error texts are the system's own description of the failure (English or
// the system's language), for diagnostics; callers tell their users what
// failed in their own words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace kesta::platform {

std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string PathToUtf8(const std::filesystem::path& path);

// A regular file opened read-only. Reads at an offset do not move a shared
// position, so several threads may read at once.
class ReadOnlyFile {
public:
    enum class OpenStatus { Ok, Missing, Folder, NotRegular, Failed };

    // Null when the file cannot be opened; `status` says why and `error`
    // holds the system's text.
    static std::unique_ptr<ReadOnlyFile> Open(const std::string& utf8Path, OpenStatus& status,
                                              std::string& error);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // The size when the file was opened.
    uint64_t Size() const { return size_; }
    // Copies up to `count` bytes at `offset`; returns how many were copied
    // (fewer only at the end of the file or on a read error).
    size_t ReadAt(uint64_t offset, char* out, size_t count) const;

private:
    ReadOnlyFile(intptr_t handle, uint64_t size) : handle_(handle), size_(size) {}
    intptr_t handle_;
    uint64_t size_;
};

// Reads a file whole: a regular file or anything else that reads to its end
// (a pipe); a folder is NotRegular.
ReadOnlyFile::OpenStatus ReadWholeFile(const std::string& utf8Path, std::string& bytes, std::string& error);

enum class WriteStatus {
    Ok,
    LinkInPlace,   // a symbolic link (or other reparse point) stands at the path
    FolderInPlace, // a folder stands where a file is to go
    FileInPlace,   // a file stands where a folder is to go
    Failed,        // the system refused; `error` says why
};

// Makes the folder `path` when it is missing; Ok too when a real folder is
// already there. A link at the path is refused, never followed.
WriteStatus MakeFolder(const std::filesystem::path& path, std::string& error);

// Writes `bytes` as the file `path`: into a new file beside it, then renamed
// over the name. Whatever stood at the name before is replaced, never written
// through: a hard link to a file elsewhere keeps that file as it was. A
// symbolic link or a folder at the name is refused and left alone. The new
// file is removed again when anything fails.
WriteStatus WriteFileAnew(const std::filesystem::path& path, std::string_view bytes, std::string& error);

} // namespace kesta::platform
