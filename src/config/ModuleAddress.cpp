#include "config/ModuleAddress.h"

#include "config/MDObTree.h"

#include <charconv>

namespace kesta {

namespace {

struct KindRow {
    ModuleAddress::Kind kind;
    std::string_view name;
    MDNod* ModuleSlots::*field;
};

constexpr KindRow kKinds[] = {
    {ModuleAddress::Kind::Global, "global", &ModuleSlots::moduleText},
    {ModuleAddress::Kind::Form, "form", &ModuleSlots::formModule},
    {ModuleAddress::Kind::Document, "document", &ModuleSlots::documentModule},
    {ModuleAddress::Kind::Description, "description", &ModuleSlots::description},
    {ModuleAddress::Kind::GroupForm, "groupform", &ModuleSlots::groupFormModule},
    {ModuleAddress::Kind::Report, "report", nullptr},
};

const KindRow& RowOf(ModuleAddress::Kind kind) {
    for (const KindRow& row : kKinds)
        if (row.kind == kind) return row;
    return kKinds[0];
}

} // namespace

std::optional<ModuleAddress> ModuleAddress::Parse(std::string_view text) {
    if (text == "global") return ModuleAddress{Kind::Global, MDObTree::kGlobalModuleNumber};
    if (text == "report") return Report();
    const size_t slash = text.find('/');
    if (slash == std::string_view::npos || slash == 0) return std::nullopt;
    int32_t number = 0;
    const std::string_view digits = text.substr(0, slash);
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (ec != std::errc() || end != digits.data() + digits.size() || number <= 0) return std::nullopt;
    const std::string_view kind = text.substr(slash + 1);
    for (const KindRow& row : kKinds)
        if (row.kind != Kind::Global && row.kind != Kind::Report && row.name == kind)
            return ModuleAddress{row.kind, number};
    return std::nullopt;
}

std::optional<ModuleAddress> ModuleAddress::OfLeaf(const MDObTree& tree, const MDObj& leaf) {
    if (!leaf.stream || !leaf.parent) return std::nullopt;
    const int32_t number = ReadDecimal(leaf.parent->Key());
    const ModuleSlots* slot = tree.slots.Find(number);
    if (!slot) return std::nullopt;
    for (const KindRow& row : kKinds)
        if (row.field && row.kind != Kind::Global && slot->*row.field == leaf.stream)
            return ModuleAddress{row.kind, number};
    return std::nullopt;
}

std::string ModuleAddress::ToString() const {
    const KindRow& row = RowOf(kind);
    if (kind == Kind::Global || kind == Kind::Report) return std::string(row.name);
    return std::to_string(number) + "/" + std::string(row.name);
}

MDNod* ModuleAddress::Find(const MDObTree& tree) const {
    const KindRow& row = RowOf(kind);
    if (!row.field) return nullptr;
    const ModuleSlots* slot = tree.slots.Find(number);
    return slot ? slot->*row.field : nullptr;
}

} // namespace kesta
