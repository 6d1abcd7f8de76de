// Short names of a configuration's modules, as the command line takes them:
// "global" for the global module, "N/form", "N/document", "N/description" and
// "N/groupform" for the modules of the metadata object numbered N, "report"
// for the one module of an external report. An address is a module's
// identity: every front end prints it the same way, and a module reached
// through another object's reference entry has its owner's address.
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
    enum class Kind { Global, Form, Document, Description, GroupForm, Report };
    Kind kind = Kind::Global;
    int32_t number = 0; // the object's number; 1 for the global module, 0 for a report's

    // nullopt when `text` is not an address (N must be a positive decimal).
    static std::optional<ModuleAddress> Parse(std::string_view text);
    // The address of a module leaf of the tree; nullopt for anything else.
    static std::optional<ModuleAddress> OfLeaf(const MDObTree& tree, const MDObj& leaf);

    static ModuleAddress Report() { return ModuleAddress{Kind::Report, 0}; }

    std::string ToString() const;
    // The module's stream node; null when the configuration has none there
    // (always for a report's module, which is read through ExternalReport).
    MDNod* Find(const MDObTree& tree) const;

    friend bool operator==(const ModuleAddress& a, const ModuleAddress& b) {
        return a.kind == b.kind && a.number == b.number;
    }
    friend bool operator!=(const ModuleAddress& a, const ModuleAddress& b) { return !(a == b); }
    // By number, then by kind in the order of Kind.
    friend bool operator<(const ModuleAddress& a, const ModuleAddress& b) {
        return a.number != b.number ? a.number < b.number : a.kind < b.kind;
    }
};

} // namespace kesta
