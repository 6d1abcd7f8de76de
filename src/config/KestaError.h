// The one error type of the configuration layer: an exception that carries a
// short fixed English text and a code. The storage layer's failures use the
// texts "Is not compound file", "fail to open storage", "fail to enumerate
// storage", "fail to open stream" and a name followed by " other  type"; the
// text is the internal one (diagnostics, the configuration walk), while a
// front end tells its user the cause by the code, in the user's language.
#pragma once

#include <stdexcept>
#include <string>

namespace kesta {

// Why an operation of the core failed, as a front end explains it. New causes
// are added here as the core names them; a front end maps any code it does not
// know like Other.
enum class ErrorCode {
    Other,          // none of the causes below, or not known
    FileMissing,    // the file does not exist
    IsFolder,       // the path names a folder
    NotRegularFile, // the path names a device, a pipe or a socket
    CannotRead,     // the file exists but cannot be opened or read (permission, I/O)
    EmptyFile,      // the file holds no bytes
    NotCompound,    // the file lacks the compound file signature: not a 1C file
    Damaged,        // a compound file whose structure cannot be read
};

class KestaError : public std::runtime_error {
public:
    explicit KestaError(const std::string& text, std::string detail = {}, ErrorCode code = ErrorCode::Other)
        : std::runtime_error(text), detail_(std::move(detail)), code_(code) {}
    KestaError(ErrorCode code, const std::string& text, std::string detail = {})
        : KestaError(text, std::move(detail), code) {}

    // What the layer below said, in English, for diagnostics; may be empty.
    const std::string& detail() const noexcept { return detail_; }
    ErrorCode code() const noexcept { return code_; }

private:
    std::string detail_;
    ErrorCode code_;
};

} // namespace kesta
