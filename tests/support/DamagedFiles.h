// Damaged configurations and external reports for tests: a small intact file
// written by CompoundWriter, then harmed in one way, by writing bad module
// data or by patching bytes of the written file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kesta::testing {

enum class Harm {
    None,
    UnreadableStream,        // 36/form: its size runs past the end of the file
    BadCompressedData,       // 36/form: binary bytes that do not inflate at all
    BrokenCompressedData,    // 36/form: inflates, then a block of a reserved type
    CompressedDataEndsEarly, // 36/form: inflates, then the data ends
    UnreachableElement,      // Subconto_Number36: the link to it is cut
    OtherType,               // Subconto_Number36: an element of type 7
    NumberOutOfRange,        // one more object, Subconto_Number2147483648
    MetadataUnreadable,      // the main metadata stream runs past the end
    GlobalUnreadable,        // the global module runs past the end
    MetadataCutOff,          // the link to the Metadata storage is cut
    RootLinkCut,             // the root's link to its children is cut: every element is lost
    MetadataUnbalanced,      // the metadata text closes one brace too many after Склады
};

// The text (code page 1251, CR LF) of the module that names itself `name`.
std::string ModuleText(const std::string& name);

// A configuration with the global module, Сотрудники (35: form), Склады
// (36: form) and Приход (40: form, document), harmed by `harm`, written as
// `dir`/1cv7.md; returns its path.
std::string WriteDamagedConfiguration(const std::string& dir, Harm harm);

// An external report whose module is `moduleBytes` (as stored), written as
// `dir`/report.ert; returns its path. With `lostEntry`, the report also has a
// storage "Dialogs" whose link to its one stream "Form" is cut.
std::string WriteExternalReport(const std::string& dir, const std::string& moduleBytes,
                                bool lostEntry = false);

// Raw deflate data of `text` that stops after a flush, without its last
// block; with `broken`, a block header of the reserved type follows.
std::string DeflateWithoutEnd(std::string_view text, bool broken);

// Byte patches of a written compound file (512-byte sectors).
class CompoundPatch {
public:
    explicit CompoundPatch(std::vector<char> bytes) : bytes_(std::move(bytes)) {}

    // Index of the directory entry named `name` (and of `size`, when not
    // ~0); throws when there is none or more than one.
    uint32_t Entry(std::u16string_view name, uint64_t size = ~uint64_t{0}) const;
    // Offset of entry `id` in the file.
    size_t EntryOffset(uint32_t id) const;
    void Put32(size_t at, uint32_t value);
    void SetType(uint32_t id, uint8_t type);
    uint32_t Get32(size_t at) const;
    // Every sibling or child link that points at `id` now points nowhere.
    void CutLinksTo(uint32_t id);

    const std::vector<char>& Bytes() const { return bytes_; }

private:
    std::vector<uint32_t> DirectorySectors() const;
    std::vector<char> bytes_;
};

} // namespace kesta::testing
