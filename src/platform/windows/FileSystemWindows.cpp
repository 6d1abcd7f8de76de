// FileSystem.h on Windows: wide-character calls on UTF-16 names, positioned
// reads, CREATE_NEW and MoveFileEx. Paths too long for the classic limit are
// passed in their "\\?\" form.
#include "platform/FileSystem.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

namespace kesta::platform {

namespace fs = std::filesystem;

namespace {

// The text is converted twice: the first call only measures it, the second fills a string of
// exactly that size. The length is passed explicitly, so no closing zero is counted or written.
// Empty input returns early because the system call treats a length of zero as an error.
std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

std::string SystemText(DWORD error) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system makes the buffer and stores its address through the cast
    // pointer, so it must go back through LocalFree. IGNORE_INSERTS leaves marks such as %1 alone,
    // since no arguments are passed for them.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length && text ? std::wstring(text, length) : std::wstring();
    if (text) LocalFree(text);
    // System messages end in a line break, which would split the caller's text. A code without a
    // message, say 12345, comes out as "system error 12345", so the result is never empty.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return message.empty() ? "system error " + std::to_string(error) : Utf8(message);
}

// The name to hand to the system: as it stands while it is short, the
// "\\?\" form of the absolute path when it would pass MAX_PATH.
std::wstring SystemName(const fs::path& path) {
    const std::wstring& native = path.native();
    if (native.size() < 240) return native;
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) return native;
    // The system takes a "\\?\" name literally, so dots and forward slashes have to be resolved
    // before the prefix goes on.
    std::wstring full = absolute.lexically_normal().make_preferred().native();
    // This test comes before the next one because a name already in this form also begins with two
    // backslashes and would otherwise get a second prefix.
    if (full.rfind(L"\\\\?\\", 0) == 0) return full;
    // A network name loses its two leading backslashes: \\server\share\a becomes
    // \\?\UNC\server\share\a.
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// The second code means that a folder on the way to the name does not exist.
bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Sharing everything lets other programs write, rename or delete the file while it is open here.
// The caller checks for INVALID_HANDLE_VALUE and owns the handle.
HANDLE OpenForReading(const std::wstring& name) {
    return CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Why a file does not open for reading: a folder stands there, or what the
// system said.
ReadOnlyFile::OpenStatus OpenFailure(const std::wstring& name, std::string& error) {
    // Must be called straight after the failed open: the code is taken first because
    // GetFileAttributesW may replace it. A folder opened this way is refused with a general error,
    // so only its attributes tell it apart.
    const DWORD code = GetLastError();
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = "a folder, not a file";
        return ReadOnlyFile::OpenStatus::Folder;
    }
    error = SystemText(code);
    return IsMissing(code) ? ReadOnlyFile::OpenStatus::Missing : ReadOnlyFile::OpenStatus::Failed;
}

// Writes `bytes` into the new file `file` made at `made` and closes it; the
// file is removed again when anything fails.
WriteStatus FillNewFile(HANDLE file, const std::wstring& made, std::string_view bytes, std::string& error) {
    bool ok = true;
    DWORD code = 0;
    for (size_t done = 0; ok && done < bytes.size();) {
        // WriteFile counts in 32 bits, so a long text goes out in pieces of at most 1 GiB: 2.5 GiB
        // takes two full pieces and one of half a GiB.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, size_t{1} << 30));
        DWORD wrote = 0;
        ok = WriteFile(file, bytes.data() + done, chunk, &wrote, nullptr) && wrote > 0;
        if (!ok) code = GetLastError();
        done += wrote;
    }
    // The handle is closed whether or not the writing went well, since the close stands first in
    // the condition. A failed close counts as a failed write, but does not replace an earlier
    // error code.
    if (!CloseHandle(file) && ok) {
        ok = false;
        code = GetLastError();
    }
    if (ok) return WriteStatus::Ok;
    // The file was opened without sharing, so it can be deleted only after the close above.
    DeleteFileW(made.c_str());
    error = SystemText(code);
    return WriteStatus::Failed;
}

} // namespace

std::unique_ptr<ReadOnlyFile> ReadOnlyFile::Open(const std::string& utf8Path, OpenStatus& status,
                                                 std::string& error) {
    const std::wstring name = SystemName(PathFromUtf8(utf8Path));
    HANDLE file = OpenForReading(name);
    if (file == INVALID_HANDLE_VALUE) {
        status = OpenFailure(name, error);
        return nullptr;
    }
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        status = OpenStatus::NotRegular;
        error = "not a regular file";
        return nullptr;
    }
    status = OpenStatus::Ok;
    // From here the object owns the handle and its destructor closes it. The size is the one at
    // opening and later bounds each ReadAt.
    return std::unique_ptr<ReadOnlyFile>(
        new ReadOnlyFile(reinterpret_cast<intptr_t>(file), static_cast<uint64_t>(size.QuadPart)));
}

ReadOnlyFile::~ReadOnlyFile() { CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

size_t ReadOnlyFile::ReadAt(uint64_t offset, char* out, size_t count) const {
    if (offset >= size_) return 0;
    // Comparing with the remainder avoids adding offset and count, which could wrap. With a size
    // of 100, an offset of 90 and a count of 20, 10 bytes are read.
    if (count > size_ - offset) count = static_cast<size_t>(size_ - offset);
    size_t done = 0;
    while (done < count) {
        OVERLAPPED at{};
        const uint64_t position = offset + done;
        // The position travels in two 32-bit halves with each read, so no call depends on where
        // another left the file pointer. Position 0x100000010 gives Offset 0x10 and OffsetHigh 1.
        at.Offset = static_cast<DWORD>(position);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - done, size_t{1} << 30));
        DWORD got = 0;
        // A failure or an early end stops the loop, and the caller learns of it only from a count
        // smaller than asked for.
        if (!ReadFile(reinterpret_cast<HANDLE>(handle_), out + done, chunk, &got, &at) || got == 0) break;
        done += got;
    }
    return done;
}

ReadOnlyFile::OpenStatus ReadWholeFile(const std::string& utf8Path, std::string& bytes, std::string& error) {
    const std::wstring name = SystemName(PathFromUtf8(utf8Path));
    HANDLE file = OpenForReading(name);
    if (file == INVALID_HANDLE_VALUE) return OpenFailure(name, error);
    // Only a file on disk is read: a pipe would block, a device never end.
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        error = "not a regular file";
        return ReadOnlyFile::OpenStatus::NotRegular;
    }
    bytes.clear();
    // The size only saves reallocations; the loop reads until the file gives no more, so a file
    // that grows meanwhile is still read to its end.
    bytes.reserve(static_cast<size_t>(size.QuadPart));
    char buffer[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            const DWORD code = GetLastError();
            if (code == ERROR_BROKEN_PIPE) break; // the writing end of a pipe closed: its end
            error = SystemText(code);
            CloseHandle(file);
            return ReadOnlyFile::OpenStatus::Failed;
        }
        if (got == 0) break;
        bytes.append(buffer, got);
    }
    CloseHandle(file);
    return ReadOnlyFile::OpenStatus::Ok;
}

WriteStatus MakeFolder(const fs::path& path, std::string& error) {
    const std::wstring name = SystemName(path);
    if (CreateDirectoryW(name.c_str(), nullptr)) return WriteStatus::Ok;
    // Kept before the next call can overwrite it. An existing name of any kind gives
    // ERROR_ALREADY_EXISTS, so the attributes decide what stands there.
    const DWORD code = GetLastError();
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (code != ERROR_ALREADY_EXISTS || attributes == INVALID_FILE_ATTRIBUTES) {
        error = SystemText(code);
        return WriteStatus::Failed;
    }
    // Tested before the folder bit, because a link to a folder carries both.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return WriteStatus::LinkInPlace;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? WriteStatus::Ok : WriteStatus::FileInPlace;
}

WriteStatus WriteFileAnew(const fs::path& path, std::string_view bytes, std::string& error) {
    const std::wstring name = SystemName(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return WriteStatus::LinkInPlace;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return WriteStatus::FolderInPlace;
    } else if (IsMissing(GetLastError())) {
        // Nothing at the name: the new file is made there at once. CREATE_NEW
        // refuses anything that appeared meanwhile, and then the file is
        // written beside it and moved as below.
        HANDLE file =
            CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) return FillNewFile(file, name, bytes, error);
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            error = SystemText(code);
            return WriteStatus::Failed;
        }
    }

    // The new file gets a name of its own in the same folder (so that the
    // move stays within one volume); CREATE_NEW never opens what exists.
    static std::atomic<unsigned long> counter{0};
    const std::wstring prefix = L".kesta-" + std::to_wstring(GetCurrentProcessId()) + L"-";
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD code = 0;
    // A name left over from another run, such as .kesta-4120-0.tmp, makes CREATE_NEW fail, and the
    // next number is tried, up to 100 times. Any other error would come back for each number, so
    // it ends the loop at once.
    for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < 100; ++attempt) {
        temporary =
            SystemName(path.parent_path() / (prefix + std::to_wstring(counter.fetch_add(1)) + L".tmp"));
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            code = GetLastError();
            if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) break;
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        error = SystemText(code);
        return WriteStatus::Failed;
    }
    // The file has to be complete and closed before the move: until then the old contents stay in
    // place, and a failed write leaves them untouched.
    const WriteStatus filled = FillNewFile(file, temporary, bytes, error);
    if (filled != WriteStatus::Ok) return filled;
    if (MoveFileExW(temporary.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING)) return WriteStatus::Ok;
    code = GetLastError();
    DeleteFileW(temporary.c_str());
    // A folder may have appeared at the name since the first check; it is reported as such rather
    // than as a system error.
    const DWORD now = GetFileAttributesW(name.c_str());
    if (now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_DIRECTORY)) return WriteStatus::FolderInPlace;
    error = SystemText(code);
    return WriteStatus::Failed;
}

} // namespace kesta::platform
