#include "analysis/ConfigurationDiff.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace kesta {

namespace {

template <class Item, class Key>
std::unordered_map<std::string_view, const Item*> IndexBy(const std::vector<Item>& items, Key key) {
    std::unordered_map<std::string_view, const Item*> index;
    index.reserve(items.size());
    for (const Item& item : items) index.emplace(key(item), &item); // the first of a repeated key
    return index;
}

} // namespace

bool ConfigurationDiff::HasUnreadable() const {
    for (const ModuleChange& m : modules)
        if (m.change == Change::Unreadable) return true;
    return false;
}

const char* ChangeName(Change change) {
    switch (change) {
    case Change::Added: return "добавлен";
    case Change::Removed: return "удален";
    case Change::Changed: return "изменен";
    case Change::Unreadable: return "не прочитан";
    }
    return "";
}

ConfigurationDiff CompareConfigurations(const ConfigurationContents& a,
                                        const ConfigurationContents& b, int context) {
    ConfigurationDiff result;

    auto recordKey = [](const MetadataRecord& r) { return std::string_view(r.identity); };
    const auto recordsA = IndexBy(a.records, recordKey);
    const auto recordsB = IndexBy(b.records, recordKey);
    for (const MetadataRecord& rb : b.records) {
        if (!rb.isObject) continue;
        auto found = recordsA.find(rb.identity);
        const MetadataRecord* ra = found != recordsA.end() ? found->second : nullptr;
        RecordChange c;
        c.identity = rb.identity;
        c.pathB = rb.path;
        c.nameB = rb.name;
        c.propertiesB = rb.properties;
        if (!ra || !ra->isObject) {
            c.change = Change::Added;
        } else {
            c.renamed = ra->name != rb.name;
            c.propertiesChanged = ra->properties != rb.properties;
            if (!c.renamed && !c.propertiesChanged) continue;
            c.change = Change::Changed;
            c.pathA = ra->path;
            c.nameA = ra->name;
            c.propertiesA = ra->properties;
        }
        result.records.push_back(std::move(c));
    }
    for (const MetadataRecord& ra : a.records) {
        if (!ra.isObject) continue;
        auto found = recordsB.find(ra.identity);
        if (found != recordsB.end() && found->second->isObject) continue;
        RecordChange c;
        c.change = Change::Removed;
        c.identity = ra.identity;
        c.pathA = ra.path;
        c.nameA = ra.name;
        c.propertiesA = ra.properties;
        result.records.push_back(std::move(c));
    }

    auto moduleKey = [](const ModuleEntry& m) { return std::string_view(m.address); };
    const auto modulesA = IndexBy(a.modules, moduleKey);
    const auto modulesB = IndexBy(b.modules, moduleKey);
    auto unreadable = [](const ModuleEntry* ma, const ModuleEntry* mb) {
        ModuleChange c;
        c.change = Change::Unreadable;
        if (ma) {
            c.address = ma->address;
            c.pathA = ma->path;
            if (!ma->readable) c.errorA = ma->error;
        }
        if (mb) {
            c.address = mb->address;
            c.pathB = mb->path;
            if (!mb->readable) c.errorB = mb->error;
        }
        return c;
    };
    std::unordered_set<std::string_view> done;
    for (const ModuleEntry& mb : b.modules) {
        if (!done.insert(mb.address).second) continue;
        auto found = modulesA.find(mb.address);
        const ModuleEntry* ma = found != modulesA.end() ? found->second : nullptr;
        if ((ma && !ma->readable) || !mb.readable) {
            result.modules.push_back(unreadable(ma, &mb));
            continue;
        }
        if (ma && SameLines(ma->text, mb.text)) {
            ++result.sameModules;
            continue;
        }
        ModuleChange c;
        c.change = ma ? Change::Changed : Change::Added;
        c.address = mb.address;
        c.pathB = mb.path;
        if (ma) c.pathA = ma->path;
        c.diff = DiffModules(ma ? std::string_view(ma->text) : std::string_view(), mb.text, context);
        result.modules.push_back(std::move(c));
    }
    for (const ModuleEntry& ma : a.modules) {
        if (modulesB.count(ma.address) || !done.insert(ma.address).second) continue;
        if (!ma.readable) {
            result.modules.push_back(unreadable(&ma, nullptr));
            continue;
        }
        ModuleChange c;
        c.change = Change::Removed;
        c.address = ma.address;
        c.pathA = ma.path;
        c.diff = DiffModules(ma.text, {}, context);
        result.modules.push_back(std::move(c));
    }
    return result;
}

} // namespace kesta
