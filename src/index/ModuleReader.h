// Reading module streams for the configuration index, fast.
//
// The text is the one the extractor (mdextract) gives the views, byte for
// byte: the stream read whole (a buffer that grows with what the stream
// delivers, never with the size it declares), a module stream inflated
// (its output cut at mdextract::kFactors' last factor times the packed size,
// or kMaxInflatedSize; bytes that do not inflate are taken as they stand),
// every CR followed by another CR blanked, and the whole cut at its first
// zero byte as the views cut it. Unlike the extractor, a reader keeps its
// buffers from one module to the next and builds the line starts in the
// same pass that copies the text, so that reading a configuration costs
// little more than inflating it.
//
// One reader serves one thread.
#pragma once

#include "config/Damage.h"
#include "platform/CompoundStorage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kesta {

class ModuleReader {
public:
    struct Result {
        bool readFailed = false; // the stream's Read said no: no text
        bool inflated = false;   // the bytes inflated (module streams)
        uint64_t bytesRead = 0;
        // What the extractor would tell of this stream (its `damage`) and the
        // length of its text before the cut at a zero byte (its `length`).
        DamageKind damage = DamageKind::None;
        uint64_t textBytes = 0;
    };

    // Reads `stream` (`declaredSize` bytes as the directory says) into
    // `text` and `lineStarts` (by the line rule, markup/LineRule.h). `takeRaw` is
    // false for module streams.
    Result Read(storage::Stream& stream, uint64_t declaredSize, bool takeRaw, std::string& text,
                std::vector<uint32_t>& lineStarts);

    // The same in two halves, so that reads of one file can be done several
    // at a time under one lock, and the rest outside it.
    struct Packed {
        std::unique_ptr<char[]> bytes;
        size_t capacity = 0;
        uint64_t declaredSize = 0;
        uint64_t got = 0;
        bool ok = false;
    };
    static void ReadPacked(storage::Stream& stream, uint64_t declaredSize, Packed& packed);
    Result Extract(const Packed& packed, bool takeRaw, std::string& text, std::vector<uint32_t>& lineStarts);

    // The last steps alone, for text already in memory: cut at the first zero
    // byte, a CR before a CR blanked, line starts found (`lineStarts` grows; a caller
    // that keeps it copies it out at its size).
    static void Finish(const char* bytes, size_t length, std::string& text,
                       std::vector<uint32_t>& lineStarts);

private:
    Packed input_;
    std::unique_ptr<char[]> output_;
    size_t outputCapacity_ = 0;
    std::vector<uint32_t> lines_; // line starts before they are copied out
};

} // namespace kesta
