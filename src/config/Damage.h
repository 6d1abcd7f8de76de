// What could not be read, or was read only in part, in a damaged file.
//
// The walk, the extractor and the export each add what they meet; the front
// ends print the list (DescribeDamage, one line each, sorted by place) and
// tell the user that the file was read in part. An intact file gives an
// empty list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kesta {

enum class DamageKind : uint8_t {
    None,
    // A stream whose bytes cannot be read: its declared size runs past the
    // end of the file, its chain is broken, the file is cut short. No text.
    UnreadableStream,
    // Module data that does not inflate from its first byte. No text.
    BadCompressedData,
    // Module data that inflates for a while and then fails: the text is cut
    // where it failed (`textBytes`).
    BrokenCompressedData,
    // Module data that ends before its last block: the text is cut there.
    CompressedDataEndsEarly,
    // A text that inflates past the program's bound (`limit`): cut there.
    TextTooLong,
    // An element that the walk met but could not open (`detail` says how).
    ElementUnopened,
    // A storage whose list of elements cannot be read.
    ListUnreadable,
    // An element of the file's directory that no storage reaches: a damaged
    // link cut it off, with everything below it. `entry` is its index.
    UnreachableElement,
    // An element named "..._NumberN" whose N does not fit: left out, so that
    // it never takes the place of another object.
    NumberOutOfRange,
    // The walk stopped at one of its bounds (`limit` elements or levels).
    TooManyElements,
    TooDeep,
    // The main metadata stream is missing, unreadable or holds no records:
    // the modules are listed under the names of their storages.
    MetadataUnreadable,
    // The main metadata text is damaged (`detail` says how: unbalanced
    // braces, too many records): what it lost is missing from the tree, and
    // the modules whose records are lost are listed under the names of their
    // storages.
    MetadataDamaged,
};

struct Damage {
    DamageKind kind = DamageKind::None;
    std::string place;      // UTF-8: the element's path in the file ("Subconto/Subconto_Number35/...")
    std::string module;     // the module's address ("35/form", "global") when it is one
    std::string title;      // UTF-8: the module by its place in the metadata tree
                            // ("Справочник Склады — Модуль формы"), when known
    uint64_t size = 0;      // the stream's declared size
    uint64_t bytesRead = 0; // bytes of the stream that could be read
    uint64_t textBytes = 0; // bytes of text kept
    uint64_t limit = 0;     // the bound that was reached
    uint64_t entry = 0;     // directory entry of an unreachable element; for damaged
                            // metadata, the number of modules listed by storage names
    std::string detail;     // the storage layer's own text, when it gave one

    // True for the kinds that leave a module's text cut, not missing.
    bool TextCut() const;
};

// One line in Russian (UTF-8): a module by its place in the metadata tree
// and its address, the reason, and the element of the file in parentheses;
// anything else by its place in the file, the module's address in brackets
// when it has one, and the reason.
std::string DescribeDamage(const Damage& damage);

// Only the reason, as a sentence: "сжатые данные повреждены, текст обрезан
// после 1234 байт".
std::string DamageReason(const Damage& damage);

// Sorts by place in the file (then by address), keeping the order of equal
// places.
void SortByPlace(std::vector<Damage>& list);

} // namespace kesta
