#include "config/ModuleTitle.h"

#include "config/Categories.h"
#include "config/MDObTree.h"
#include "platform/Cp1251.h"

#include <string_view>
#include <utility>
#include <vector>

namespace kesta {

namespace {

// The nouns and captions in code page 1251, converted once.
struct Words {
    std::vector<std::pair<std::string_view, std::string>> nouns;
    std::string form, object, description, groupForm, report, global, none;
    Words() {
        for (const Category* c = CategoriesBegin(); c != CategoriesEnd(); ++c)
            if (c->objects && c->noun) nouns.emplace_back(c->key, cp1251::FromUtf8(c->noun));
        form = cp1251::FromUtf8("Модуль формы");
        object = cp1251::FromUtf8("Модуль документа");
        description = cp1251::FromUtf8("Описание");
        groupForm = cp1251::FromUtf8("Модуль формы гр.");
        report = cp1251::FromUtf8("Модуль отчета");
        global = cp1251::FromUtf8("Глобальный модуль");
    }
};

const Words& GetWords() {
    static const Words words;
    return words;
}

std::string NounOf(std::string_view key) {
    for (const auto& [k, noun] : GetWords().nouns)
        if (key == k) return noun;
    return {};
}

// The name of the object `object` and of those it lies in.
std::string RecordName(const MDObj* object) {
    std::vector<const MDObj*> chain;
    for (const MDObj* r = object; r && r->parent && chain.size() < 64; r = r->parent) chain.push_back(r);
    std::string noun, names;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const MDObj& record = **it;
        if (ReadDecimal(record.Key()) > 0) {
            if (!names.empty()) names += '.';
            names += record.Name();
        } else if (names.empty() && noun.empty()) {
            noun = NounOf(record.Key());
        }
    }
    if (noun.empty()) return names;
    return names.empty() ? noun : noun + ' ' + names;
}

} // namespace

std::string ObjectName(const MDObj& leaf) { return RecordName(leaf.parent); }

const std::string& ModuleCaption(ModuleAddress::Kind kind) {
    const Words& w = GetWords();
    switch (kind) {
    case ModuleAddress::Kind::Form: return w.form;
    case ModuleAddress::Kind::Document: return w.object;
    case ModuleAddress::Kind::Description: return w.description;
    case ModuleAddress::Kind::GroupForm: return w.groupForm;
    case ModuleAddress::Kind::Report: return w.report;
    case ModuleAddress::Kind::Global: break;
    }
    return w.none;
}

const std::string& GlobalModuleName() { return GetWords().global; }

std::string ModuleTitle(const MDObTree& tree, const MDNod* node) {
    const std::optional<ModuleAddress> address = ModuleAddress::Parse(tree.AddressOf(node));
    if (!address) return {};
    if (address->kind == ModuleAddress::Kind::Global) return GlobalModuleName();
    for (const MDObj* record : tree.objects) {
        if (!record->parent || ReadDecimal(record->Key()) != address->number) continue;
        return RecordName(record) + cp1251::FromUtf8(" — ") + ModuleCaption(address->kind);
    }
    return {};
}

} // namespace kesta
