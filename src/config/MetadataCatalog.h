// The objects of a configuration as code names them: each object's kind,
// identifier and number, with its attributes (of every section: a
// catalogue's attributes, a document's head and table part, a register's
// dimensions, resources and attributes, an enumeration's values ...). Read
// once from the records of the metadata text; names are code page 1251 as
// written there and are looked up letter case aside (Ё is Е).
//
// Code names an object by a kind word and its identifier: `Справочник.Товары`,
// `СоздатьОбъект("Документ.Приход")`, `Перечисление.Пол.Мужской`. The kind
// words, in both of the language's spellings, and the category of objects each
// names are one table here (KindWords).
//
// An object is every record of a category of objects (Category::objects):
// catalogues, documents, constants, registers, enumerations, journals ...
// Its attributes are the named records of its sections that describe data
// (catalogue "Params", document "Head Fields" and "Table Fields", register
// "Props", "Figures" and "Flds", enumeration "EnumVal", journal
// "JournalFld" ...); list forms ("Form") and reference entries ("Refers")
// are not attributes. Where two objects of one kind, or two attributes of
// one object, share a name, the first in the text is the one found.
//
// Memory grows with the records read, which MDObTree bounds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kesta {

class MDObTree;
struct Category;

struct MetadataAttribute {
    std::string name;       // identifier, code page 1251
    int32_t number = 0;     // the record's number
    std::string sectionKey; // "Params", "Head Fields", "Table Fields", "EnumVal" ...
    bool tablePart = false; // an attribute of a table part ("Table Fields")
};

struct MetadataObject {
    const Category* category = nullptr; // never null
    std::string name;                   // identifier, code page 1251
    int32_t number = 0;
    std::vector<MetadataAttribute> attributes; // in the order of the text
};

// A word that code puts before an object's identifier.
struct KindWord {
    const char* russian; // UTF-8: "Справочник"
    // ASCII: "Reference"; null where the English spelling is not known for
    // sure (the word is then recognised in Russian only).
    const char* english;
    const char* categoryKey; // "SbCnts"
};
const KindWord* KindWordsBegin();
const KindWord* KindWordsEnd();

class MetadataCatalog {
public:
    // The objects of a configuration whose tree has been read (records
    // parsed); an empty catalogue for a tree without metadata.
    static MetadataCatalog FromTree(const MDObTree& tree);

    const std::vector<MetadataObject>& Objects() const { return objects_; }

    // Whether `word` (code page 1251) is a kind word; null when it is not.
    static const KindWord* FindKindWord(std::string_view word);
    // The object `kind`.`name` names; null when the configuration has none.
    const MetadataObject* Find(const KindWord& kind, std::string_view name) const;
    // The object whose record, or one of whose records (forms, attributes),
    // has `number`; null for none. A module's owner is ObjectOf(address.number).
    const MetadataObject* ObjectOf(int32_t number) const;
    // An attribute of `object` by name; null when it has none so called.
    static const MetadataAttribute* FindAttribute(const MetadataObject& object, std::string_view name);

    size_t MemoryBytes() const;

private:
    std::vector<MetadataObject> objects_;
    std::unordered_map<std::string, uint32_t> byKindAndName_; // "SbCnts\x01лower name" -> index
    std::unordered_map<int32_t, uint32_t> byNumber_;
};

} // namespace kesta
