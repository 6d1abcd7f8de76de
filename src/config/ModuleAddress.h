// Short names of a configuration's modules, as the command line takes them:
// "global" for the global module, "N/form", "N/document", "N/description" and
// "N/groupform" for the modules of the metadata object numbered N.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kesta {

class MDNod;
class MDObj;
class MDObTree;

struct ModuleAddress {
    enum class Kind { Global, Form, Document, Description, GroupForm };
    Kind kind = Kind::Global;
    int32_t number = 0; // the object's number; 1 for the global module

    // nullopt when `text` is not an address (N must be a positive decimal).
    static std::optional<ModuleAddress> Parse(std::string_view text);
    // The address of a module leaf of the tree; nullopt for anything else.
    static std::optional<ModuleAddress> OfLeaf(const MDObTree& tree, const MDObj& leaf);

    std::string ToString() const;
    // The module's stream node; null when the configuration has none there.
    MDNod* Find(const MDObTree& tree) const;
};

} // namespace kesta
