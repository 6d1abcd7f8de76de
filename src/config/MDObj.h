// One record of the main metadata text (a brace list), or a module leaf that
// the tree builder adds under a metadata object.
#pragma once

#include "config/TreeSink.h"

#include <cstddef>
#include <string_view>

namespace kesta {

class MDNod;

class MDObj {
public:
    static constexpr size_t kKeySize = 12;
    static constexpr size_t kNameSize = 64;

    // First and second quoted value of the record's header, code page 1251:
    // views into the text that the record was read from (or another text
    // that outlives it). A leaf has neither.
    std::string_view Key() const { return key; }
    std::string_view Name() const { return name; }
    // Keeps the first kKeySize / kNameSize bytes of `value`.
    void SetKey(std::string_view value) { key = value.substr(0, kKeySize); }
    void SetName(std::string_view value) { name = value.substr(0, kNameSize); }

    std::string_view key;
    std::string_view name;
    MDObj* parent = nullptr;           // the enclosing record; null at the outermost level
    TreeSink::Node treeNode = nullptr; // the node that shows it; null until the tree is filled
    MDNod* stream = nullptr;           // a leaf's module stream; null for records
    // A leaf under a record that does not own its number (a reference entry
    // naming another object): the owner's module shown once more. Whatever
    // reads modules skips such leaves; the owner's leaf stands for the module.
    bool throughReference = false;
    // The record's whole header (the text from its "{" to the next brace) in
    // the parsed metadata text, which must outlive it; empty for a leaf.
    std::string_view header;
};

} // namespace kesta
