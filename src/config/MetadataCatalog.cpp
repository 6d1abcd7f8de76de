#include "config/MetadataCatalog.h"

#include "config/Categories.h"
#include "config/MDObTree.h"
#include "platform/Cp1251.h"

#include <array>
#include <iterator>
#include <limits>
#include <vector>

namespace kesta {

namespace {

constexpr KindWord kKindWords[] = {
    {"Справочник", "Reference", "SbCnts"},
    {"Документ", "Document", "Documents"},
    {"Регистр", "Register", "Registers"},
    {"Перечисление", "Enum", "EnumList"},
    {"Константа", "Const", "Consts"},
    {"Журнал", "Journal", "Journalister"},
    {"Отчет", "Report", "ReportList"},
    {"Обработка", nullptr, "CalcVars"},
    {"ПланСчетов", nullptr, "Plans"},
    {"ВидРасчета", nullptr, "Algorithms"},
    {"ЖурналРасчетов", "CalcJournal", "CJ"},
    {"Календарь", "Calendar", "Calendars"},
    {"Последовательность", "Sequence", "Document Str"},
    {"ВидСубконто", nullptr, "SbKind"},
};

// Letter case aside, and Ё read as Е.
std::string Fold(std::string_view text) {
    constexpr unsigned char kYo = 0xB8, kYe = 0xE5;
    std::string out(text);
    for (char& c : out) {
        const unsigned char lower = cp1251::Lower(static_cast<unsigned char>(c));
        c = static_cast<char>(lower == kYo ? kYe : lower);
    }
    return out;
}

bool EqualFolded(std::string_view folded, std::string_view text) {
    if (folded.size() != text.size()) return false;
    constexpr unsigned char kYo = 0xB8, kYe = 0xE5;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char lower = cp1251::Lower(static_cast<unsigned char>(text[i]));
        if (lower == kYo) lower = kYe;
        if (static_cast<unsigned char>(folded[i]) != lower) return false;
    }
    return true;
}

// The record's number: a key of decimal digits alone that fits; 0 otherwise.
int32_t NumberOf(std::string_view key) {
    if (key.empty()) return 0;
    int64_t value = 0;
    for (const char c : key) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int32_t>::max()) return 0;
    }
    return static_cast<int32_t>(value);
}

std::string LookupKey(const char* categoryKey, std::string_view foldedName) {
    std::string key(categoryKey);
    key += '\x01';
    key += foldedName;
    return key;
}

// A section of an object whose records are attributes: a category that names
// its records one by one and is neither an object nor a list form.
bool HoldsAttributes(const Category* section) {
    return section && !section->objects && section->noun && std::string_view(section->key) != "Form";
}

struct FoldedKindWord {
    std::string russian, english; // folded code page 1251; english empty for none
};

const std::array<FoldedKindWord, std::size(kKindWords)>& FoldedKindWords() {
    static const auto words = [] {
        std::array<FoldedKindWord, std::size(kKindWords)> out;
        for (size_t i = 0; i < out.size(); ++i) {
            out[i].russian = Fold(cp1251::FromUtf8(kKindWords[i].russian));
            if (kKindWords[i].english) out[i].english = Fold(kKindWords[i].english);
        }
        return out;
    }();
    return words;
}

} // namespace

const KindWord* KindWordsBegin() { return std::begin(kKindWords); }
const KindWord* KindWordsEnd() { return std::end(kKindWords); }

MetadataCatalog MetadataCatalog::FromTree(const MDObTree& tree) {
    MetadataCatalog catalog;
    if (tree.listedByStorageNames) return catalog;

    // What each record is to the catalogue, found from its parent's. Records
    // come in the order of their "{", so the records open around one are its
    // ancestors: a stack of them is all the walk keeps.
    constexpr uint32_t kOutside = std::numeric_limits<uint32_t>::max();
    constexpr uint32_t kInReference = kOutside - 1;
    struct Open {
        const MDObj* record;
        uint32_t object;   // the object the record lies in, or one of the two marks
        bool objectRecord; // the object's own record
    };
    std::vector<Open> open;

    for (const MDObj* record : tree.objects) {
        while (!open.empty() && open.back().record != record->parent) open.pop_back();
        Open place{record, kOutside, false};
        if (!open.empty() && open.back().object != kOutside) {
            place.object = open.back().object;
            if (place.object != kInReference && record->Key() == "Refers") place.object = kInReference;
        } else if (const Category* category = record->parent ? CategoryByKey(record->parent->Key()) : nullptr;
                   category && category->objects) {
            place.object = static_cast<uint32_t>(catalog.objects_.size());
            place.objectRecord = true;
            MetadataObject& object = catalog.objects_.emplace_back();
            object.category = category;
            object.name = record->Name();
            object.number = NumberOf(record->Key());
            catalog.byKindAndName_.emplace(LookupKey(category->key, Fold(object.name)), place.object);
        }
        open.push_back(place);
        if (place.object == kOutside || place.object == kInReference) continue;

        const int32_t number = NumberOf(record->Key());
        if (number > 0) catalog.byNumber_.emplace(number, place.object);

        // An attribute: a named record of a section right under the object.
        const size_t depth = open.size();
        if (place.objectRecord || record->Name().empty() || depth < 3 || open[depth - 2].objectRecord ||
            !open[depth - 3].objectRecord)
            continue;
        const MDObj* section = open[depth - 2].record;
        if (!HoldsAttributes(CategoryByKey(section->Key()))) continue;
        MetadataAttribute& attribute = catalog.objects_[place.object].attributes.emplace_back();
        attribute.name = record->Name();
        attribute.number = number;
        attribute.sectionKey = section->Key();
        attribute.tablePart = section->Key() == "Table Fields";
    }
    return catalog;
}

const KindWord* MetadataCatalog::FindKindWord(std::string_view word) {
    const auto& folded = FoldedKindWords();
    for (size_t i = 0; i < folded.size(); ++i)
        if (EqualFolded(folded[i].russian, word) ||
            (!folded[i].english.empty() && EqualFolded(folded[i].english, word)))
            return &kKindWords[i];
    return nullptr;
}

const MetadataObject* MetadataCatalog::Find(const KindWord& kind, std::string_view name) const {
    const auto at = byKindAndName_.find(LookupKey(kind.categoryKey, Fold(name)));
    return at == byKindAndName_.end() ? nullptr : &objects_[at->second];
}

const MetadataObject* MetadataCatalog::ObjectOf(int32_t number) const {
    const auto at = byNumber_.find(number);
    return at == byNumber_.end() ? nullptr : &objects_[at->second];
}

const MetadataAttribute* MetadataCatalog::FindAttribute(const MetadataObject& object, std::string_view name) {
    const std::string folded = Fold(name);
    for (const MetadataAttribute& attribute : object.attributes)
        if (EqualFolded(folded, attribute.name)) return &attribute;
    return nullptr;
}

size_t MetadataCatalog::MemoryBytes() const {
    // Strings longer than the small-string buffer hold a block of their own.
    auto heap = [](const std::string& s) {
        return s.capacity() > std::string().capacity() ? s.capacity() + 1 : 0;
    };
    size_t bytes = sizeof *this + objects_.capacity() * sizeof(MetadataObject);
    for (const MetadataObject& object : objects_) {
        bytes += heap(object.name) + object.attributes.capacity() * sizeof(MetadataAttribute);
        for (const MetadataAttribute& attribute : object.attributes)
            bytes += heap(attribute.name) + heap(attribute.sectionKey);
    }
    // A hash node holds its value and the next pointer (and, for strings,
    // the cached hash); the bucket array one pointer per bucket.
    for (const auto& [key, index] : byKindAndName_)
        bytes += sizeof(void*) * 2 + sizeof key + sizeof index + heap(key);
    bytes += byKindAndName_.bucket_count() * sizeof(void*);
    bytes += byNumber_.size() * (sizeof(void*) + sizeof(std::pair<int32_t, uint32_t>));
    bytes += byNumber_.bucket_count() * sizeof(void*);
    return bytes;
}

} // namespace kesta
