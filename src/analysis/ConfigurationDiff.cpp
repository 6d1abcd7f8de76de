#include "analysis/ConfigurationDiff.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace kesta {

namespace {

// Finds the item of a key, expecting the lists to run mostly in the same
// order: the item after the last one found is tried first, and a map of all
// keys is built only when that fails.
template <class Item, class Key> class Matcher {
public:
    Matcher(const std::vector<Item>& items, Key key) : items_(items), key_(key) {}

    const Item* Find(std::string_view k) {
        if (next_ < items_.size() && key_(items_[next_]) == k) return &items_[next_++];
        if (index_.empty())
            for (size_t i = items_.size(); i-- > 0;)
                index_[key_(items_[i])] = i; // the first of a repeated key
        auto found = index_.find(k);
        if (found == index_.end()) return nullptr;
        next_ = found->second + 1;
        return &items_[found->second];
    }

private:
    const std::vector<Item>& items_;
    Key key_;
    size_t next_ = 0;
    std::unordered_map<std::string_view, size_t> index_;
};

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

ConfigurationDiff CompareConfigurations(const ConfigurationContents& a, const ConfigurationContents& b,
                                        int context) {
    ConfigurationDiff result;

    auto recordKey = [](const MetadataRecord& r) { return std::string_view(r.identity); };
    Matcher recordsA(a.records, recordKey);
    std::vector<bool> matchedA(a.records.size());
    auto full = [&] {
        if (result.records.size() < ConfigurationDiff::kMaxRecordChanges) return false;
        result.stopped = "изменений в объектах больше " +
                         std::to_string(ConfigurationDiff::kMaxRecordChanges) + ": остальные не показаны";
        return true;
    };
    for (const MetadataRecord& rb : b.records) {
        const MetadataRecord* ra = recordsA.Find(rb.identity);
        if (ra) matchedA[static_cast<size_t>(ra - a.records.data())] = true;
        if (!result.stopped.empty()) continue;
        RecordChange c;
        c.identity = rb.identity;
        c.nameB = rb.name;
        c.propertiesB = rb.properties;
        c.referencesB = rb.references;
        c.rowB = rb.row;
        if (!ra) {
            c.change = Change::Added;
        } else {
            c.renamed = ra->name != rb.name;
            c.propertiesChanged = ra->properties != rb.properties;
            c.referencesChanged = ra->references != rb.references;
            if (!c.renamed && !c.propertiesChanged && !c.referencesChanged) continue;
            c.change = Change::Changed;
            c.pathA = PathOf(a.rows, ra->row);
            c.nameA = ra->name;
            c.propertiesA = ra->properties;
            c.referencesA = ra->references;
        }
        if (full()) continue;
        c.pathB = PathOf(b.rows, rb.row);
        result.records.push_back(std::move(c));
    }
    for (size_t i = 0; i < a.records.size() && result.stopped.empty(); ++i) {
        const MetadataRecord& ra = a.records[i];
        if (matchedA[i] || full()) continue;
        RecordChange c;
        c.change = Change::Removed;
        c.identity = ra.identity;
        c.pathA = PathOf(a.rows, ra.row);
        c.nameA = ra.name;
        c.propertiesA = ra.properties;
        c.referencesA = ra.references;
        result.records.push_back(std::move(c));
    }

    auto moduleKey = [](const ModuleEntry& m) { return std::string_view(m.address); };
    Matcher modulesA(a.modules, moduleKey);
    std::vector<bool> matchedModulesA(a.modules.size());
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
            c.ownerRowB = mb->ownerRow;
            if (!mb->readable) c.errorB = mb->error;
        }
        return c;
    };
    std::unordered_set<std::string_view> done;
    for (const ModuleEntry& mb : b.modules) {
        if (!done.insert(mb.address).second) continue;
        const ModuleEntry* ma = modulesA.Find(mb.address);
        if (ma) matchedModulesA[static_cast<size_t>(ma - a.modules.data())] = true;
        if ((ma && !ma->readable) || !mb.readable) {
            result.modules.push_back(unreadable(ma, &mb));
            continue;
        }
        if (ma && ((ma->sameStoredBytes && mb.sameStoredBytes) || SameLines(ma->text, mb.text))) {
            ++result.sameModules;
            continue;
        }
        ModuleChange c;
        c.change = ma ? Change::Changed : Change::Added;
        c.address = mb.address;
        c.pathB = mb.path;
        c.ownerRowB = mb.ownerRow;
        if (ma) c.pathA = ma->path;
        c.diff = DiffModules(ma ? ma->text : std::string_view(), mb.text, context);
        result.modules.push_back(std::move(c));
    }
    for (size_t i = 0; i < a.modules.size(); ++i) {
        const ModuleEntry& ma = a.modules[i];
        if (matchedModulesA[i] || !done.insert(ma.address).second) continue;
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
