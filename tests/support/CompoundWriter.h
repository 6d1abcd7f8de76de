// Writes compound files (MS-CFB) for tests, benchmarks and sample building,
// over libgsf's OLE writer. Never used by the product, which only reads.
//
// Paths are "Storage/Sub/Name" in UTF-8; storages on the way are created as
// needed. The output depends only on what was added: no timestamps, no class
// ids, so the same tree always gives the same bytes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::testing {

class CompoundWriter {
public:
    // 9: version 3 file with 512-byte sectors; 12: version 4 with 4096-byte
    // sectors. Any other value makes Write fail.
    explicit CompoundWriter(int sectorShift = 9);
    ~CompoundWriter();
    CompoundWriter(const CompoundWriter&) = delete;
    CompoundWriter& operator=(const CompoundWriter&) = delete;

    void AddStorage(const std::string& path);
    // Adding the same stream twice keeps the later bytes.
    void AddStream(const std::string& path, std::string bytes);

    bool Write(const std::string& file, std::string* error = nullptr);
    // Empty when writing failed.
    std::vector<char> WriteToBytes(std::string* error = nullptr);

    struct Node; // one storage or stream of the tree being built

private:
    Node* Walk(const std::string& path, bool lastIsStorage);

    int sectorShift_;
    std::unique_ptr<Node> root_;
};

// Raw deflate (no zlib header, window bits -15), as module streams are stored.
std::string DeflateRaw(std::string_view bytes, int level = 6);

// The bytes of the main metadata stream: the text behind a serialized-string
// length prefix.
std::string MetadataStreamBytes(std::string_view cp1251Text);

// UTF-8 text with LF line ends to code page 1251 with CR LF line ends.
std::string Cp1251WithCrLf(std::string_view utf8);

} // namespace kesta::testing
