// Output gathered in a string and written to a stream in pieces, so that a
// long output never waits whole in memory.
#pragma once

#include <ostream>
#include <string>

namespace kesta {

class OutputBuffer {
public:
    explicit OutputBuffer(std::ostream& out) : out_(out) {}
    ~OutputBuffer() { Flush(); }
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    std::string& Text() { return text_; }
    // Writes what was gathered once it passes a chunk.
    void MaybeFlush() {
        if (text_.size() > kChunk) Flush();
    }
    void Flush() {
        out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
        text_.clear();
    }
    // Writes the rest; false when the stream failed.
    bool Ok() {
        Flush();
        out_.flush();
        return static_cast<bool>(out_);
    }

    static constexpr size_t kChunk = size_t{1} << 16;

private:
    std::ostream& out_;
    std::string text_;
};

} // namespace kesta
