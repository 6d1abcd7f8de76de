// The one error type of the configuration layer: an exception that carries a
// short text. The storage layer's failures use fixed English texts
// ("Is not compound file", "fail to open storage", "fail to enumerate storage",
// "fail to open stream", a name followed by " other  type"); callers compare
// them, show them to the user or carry them into a message of their own.
#pragma once

#include <stdexcept>
#include <string>

namespace kesta {

class KestaError : public std::runtime_error {
public:
    explicit KestaError(const std::string& text, std::string detail = {})
        : std::runtime_error(text), detail_(std::move(detail)) {}

    // What the layer below said, in English, for diagnostics; may be empty.
    const std::string& detail() const noexcept { return detail_; }

private:
    std::string detail_;
};

} // namespace kesta
