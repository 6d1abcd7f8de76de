// FileSystem.h on POSIX systems: file descriptors, pread, O_NOFOLLOW, rename.
#include "platform/FileSystem.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kesta::platform {

namespace fs = std::filesystem;

namespace {

std::string SystemText(int error) { return std::strerror(error); }

ReadOnlyFile::OpenStatus OpenFailure(int error) {
    return error == ENOENT || error == ENOTDIR ? ReadOnlyFile::OpenStatus::Missing
                                               : ReadOnlyFile::OpenStatus::Failed;
}

bool WriteAll(int fd, std::string_view bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes `bytes` into the new file `fd` made at `made` and closes it; the
// file is removed again when anything fails.
WriteStatus FillNewFile(int fd, const fs::path& made, std::string_view bytes, std::string& error) {
    bool ok = WriteAll(fd, bytes);
    int failure = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok) return WriteStatus::Ok;
    ::unlink(made.c_str());
    error = SystemText(failure);
    return WriteStatus::Failed;
}

} // namespace

std::unique_ptr<ReadOnlyFile> ReadOnlyFile::Open(const std::string& utf8Path, OpenStatus& status,
                                                 std::string& error) {
    // Without O_NONBLOCK, opening a pipe would wait for a writer; for a
    // regular file the flag changes nothing (reads go through pread).
    const int fd = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        status = OpenFailure(errno);
        error = SystemText(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = SystemText(errno);
        ::close(fd);
        status = OpenStatus::Failed;
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        status = S_ISDIR(st.st_mode) ? OpenStatus::Folder : OpenStatus::NotRegular;
        error = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
        return nullptr;
    }
    status = OpenStatus::Ok;
    return std::unique_ptr<ReadOnlyFile>(new ReadOnlyFile(fd, static_cast<uint64_t>(st.st_size)));
}

ReadOnlyFile::~ReadOnlyFile() { ::close(static_cast<int>(handle_)); }

size_t ReadOnlyFile::ReadAt(uint64_t offset, char* out, size_t count) const {
    if (offset >= size_) return 0;
    if (count > size_ - offset) count = static_cast<size_t>(size_ - offset);
    size_t done = 0;
    while (done < count) {
        const ssize_t n =
            ::pread(static_cast<int>(handle_), out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

ReadOnlyFile::OpenStatus ReadWholeFile(const std::string& utf8Path, std::string& bytes, std::string& error) {
    // Only a regular file is read: a pipe would block, a device never end.
    const int fd = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = SystemText(errno);
        return OpenFailure(errno);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = SystemText(errno);
        ::close(fd);
        return ReadOnlyFile::OpenStatus::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        error = S_ISDIR(st.st_mode) ? SystemText(EISDIR) : "not a regular file";
        return S_ISDIR(st.st_mode) ? ReadOnlyFile::OpenStatus::Folder : ReadOnlyFile::OpenStatus::NotRegular;
    }
    bytes.clear();
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = SystemText(errno);
            ::close(fd);
            return ReadOnlyFile::OpenStatus::Failed;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ReadOnlyFile::OpenStatus::Ok;
}

WriteStatus MakeFolder(const fs::path& path, std::string& error) {
    if (::mkdir(path.c_str(), 0755) == 0) return WriteStatus::Ok;
    if (errno != EEXIST) {
        error = SystemText(errno);
        return WriteStatus::Failed;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        error = SystemText(errno);
        return WriteStatus::Failed;
    }
    if (S_ISDIR(st.st_mode)) return WriteStatus::Ok;
    return S_ISLNK(st.st_mode) ? WriteStatus::LinkInPlace : WriteStatus::FileInPlace;
}

WriteStatus WriteFileAnew(const fs::path& path, std::string_view bytes, std::string& error) {
    // Nothing at the name (a new export): the new file is made there at once.
    // O_EXCL with O_NOFOLLOW refuses anything that stands there, a link
    // included, and then it is looked at and the file is written beside it
    // and renamed over the name.
    if (const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        fd >= 0)
        return FillNewFile(fd, path, bytes, error);
    if (errno != EEXIST) {
        error = SystemText(errno);
        return WriteStatus::Failed;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) return WriteStatus::LinkInPlace;
        if (S_ISDIR(st.st_mode)) return WriteStatus::FolderInPlace;
    }

    // The new file gets a name of its own in the same folder (so that the
    // rename stays within one file system); O_EXCL never opens what exists.
    static std::atomic<unsigned long> counter{0};
    const std::string prefix = ".kesta-" + std::to_string(::getpid()) + "-";
    fs::path temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = path.parent_path() / (prefix + std::to_string(counter.fetch_add(1)) + ".tmp");
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = SystemText(errno);
        return WriteStatus::Failed;
    }
    const WriteStatus filled = FillNewFile(fd, temporary, bytes, error);
    if (filled != WriteStatus::Ok) return filled;
    if (::rename(temporary.c_str(), path.c_str()) == 0) return WriteStatus::Ok;
    const int failure = errno;
    ::unlink(temporary.c_str());
    if (failure == EISDIR) return WriteStatus::FolderInPlace;
    error = SystemText(failure);
    return WriteStatus::Failed;
}

} // namespace kesta::platform
