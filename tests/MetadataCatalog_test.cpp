// The catalogue of metadata objects: which records are objects and which are
// their attributes, the lookups by kind word and name, and the owner of any
// record's number; on a small metadata text, on the sample configuration and
// on metadata far larger than any real one.
#include "config/MetadataCatalog.h"

#include "config/Categories.h"
#include "config/MDObTree.h"
#include "index/ConfigIndex.h"
#include "platform/Cp1251.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

namespace kesta {
namespace {

using testing::Cp;

// A catalogue, a document with a head and a table part, a journal whose
// columns refer to the document's attributes, a document with a reference
// entry naming the first, an enumeration, constants and a register.
const char* const kMetadata =
    "{\"MainDataContDef\",\"1\",\r\n"
    "{\"TaskItem\",{\"1\",\"Задача\",\"\"}},\r\n"
    "{\"Consts\",{\"12\",\"Валюта\",\"\",\"S\"},{\"13\",\"ДатаЗапрета\",\"\",\"D\"}},\r\n"
    "{\"SbCnts\",{\"20\",\"Склады\",\"\",\"0\",\r\n"
    "  {\"Params\",{\"101\",\"Адрес\",\"\"},{\"102\",\"Счёт\",\"\"}},\r\n"
    "  {\"Form\",{\"23\",\"ФормаСписка\",\"\"}}}},\r\n"
    "{\"Documents\",{\"40\",\"Приход\",\"\",\r\n"
    "  {\"Head Fields\",{\"112\",\"Склад\",\"\"}},\r\n"
    "  {\"Table Fields\",{\"115\",\"Товар\",\"\"},{\"116\",\"Сумма\",\"\"}}},\r\n"
    " {\"45\",\"Возврат\",\"\",{\"Refers\",{\"40\",\"Приход\",\"\"}}}},\r\n"
    "{\"Journalister\",{\"50\",\"Складские\",\"\",\r\n"
    "  {\"JournalFld\",{\"127\",\"Склад\",\"\",{\"Refers\",{\"112\",\"Приход.Склад\"}}}}}},\r\n"
    "{\"EnumList\",{\"60\",\"ВидыОплат\",\"\",{\"EnumVal\",{\"61\",\"Наличные\",\"нал\"}}}},\r\n"
    "{\"Registers\",{\"70\",\"Остатки\",\"\",{\"Props\",{\"129\",\"Склад\",\"\"}},\r\n"
    "  {\"Figures\",{\"131\",\"Количество\",\"\"}},{\"Flds\",{\"133\",\"Цена\",\"\"}}}},\r\n"
    "{\"CRC\",{\"1893246571\",\"3108\"}}}\r\n";

// One line per object: category, number, name, then its attributes as
// section:name (a table part's marked with *).
std::string Dump(const MetadataCatalog& catalog) {
    std::string out;
    for (const MetadataObject& object : catalog.Objects()) {
        out += std::string(object.category->key) + " " + std::to_string(object.number) + " " +
               cp1251::ToUtf8(object.name);
        for (const MetadataAttribute& a : object.attributes)
            out += " " + a.sectionKey + ":" + cp1251::ToUtf8(a.name) + (a.tablePart ? "*" : "") + "(" +
                   std::to_string(a.number) + ")";
        out += "\n";
    }
    return out;
}

struct ParsedCatalog {
    explicit ParsedCatalog(const char* utf8) : text(Cp(utf8)) {
        tree.ParseMetadata(text.data());
        catalog = MetadataCatalog::FromTree(tree);
    }
    std::string text;
    MDObTree tree;
    MetadataCatalog catalog;
};

const KindWord& Kind(const char* word) {
    const KindWord* kind = MetadataCatalog::FindKindWord(Cp(word));
    EXPECT_TRUE(kind) << word;
    static const KindWord none{"", nullptr, ""};
    return kind ? *kind : none;
}

TEST(MetadataCatalog, ObjectsAndTheirAttributes) {
    const ParsedCatalog parsed(kMetadata);
    EXPECT_EQ(Dump(parsed.catalog),
              "Consts 12 Валюта\n"
              "Consts 13 ДатаЗапрета\n"
              "SbCnts 20 Склады Params:Адрес(101) Params:Счёт(102)\n"
              "Documents 40 Приход Head Fields:Склад(112) Table Fields:Товар*(115) "
              "Table Fields:Сумма*(116)\n"
              "Documents 45 Возврат\n"
              "Journalister 50 Складские JournalFld:Склад(127)\n"
              "EnumList 60 ВидыОплат EnumVal:Наличные(61)\n"
              "Registers 70 Остатки Props:Склад(129) Figures:Количество(131) Flds:Цена(133)\n");
}

TEST(MetadataCatalog, EveryRecordInsideAnObjectLeadsToIt) {
    const ParsedCatalog parsed(kMetadata);
    const struct {
        int32_t number;
        const char* owner; // null: none
    } cases[] = {
        {20, "Склады"},        {23, "Склады"}, // a list form
        {102, "Склады"},       {116, "Приход"}, {127, "Складские"},
        {61, "ВидыОплат"},     {12, "Валюта"},  {40, "Приход"}, // also named by 45's reference entry
        {112, "Приход"}, // also named by the journal column's reference
        {1, nullptr},    // a record of no object category
        {1893246571, nullptr}, {0, nullptr},    {999, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const MetadataObject* owner = parsed.catalog.ObjectOf(c.number);
        if (!c.owner) {
            EXPECT_EQ(owner, nullptr);
            continue;
        }
        ASSERT_NE(owner, nullptr);
        EXPECT_EQ(cp1251::ToUtf8(owner->name), c.owner);
    }
}

TEST(MetadataCatalog, NamesAreFoundLetterCaseAsideAndYoAsYe) {
    const ParsedCatalog parsed(kMetadata);
    const MetadataCatalog& catalog = parsed.catalog;
    const struct {
        const char* kind;
        const char* name;
        int32_t number; // 0: none
    } cases[] = {
        {"Справочник", "Склады", 20}, {"СПРАВОЧНИК", "склады", 20},      {"reference", "СКЛАДЫ", 20},
        {"Документ", "Возврат", 45},  {"Document", "приход", 40},        {"Константа", "ДатаЗапрета", 13},
        {"Const", "валюта", 12},      {"Перечисление", "ВидыОплат", 60}, {"Журнал", "Складские", 50},
        {"Регистр", "Остатки", 70},   {"Справочник", "Приход", 0}, // a document, not a catalogue
        {"Документ", "Склады", 0},    {"Справочник", "Склад", 0},        {"Отчет", "Склады", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + "." + c.name);
        const MetadataObject* found = catalog.Find(Kind(c.kind), Cp(c.name));
        EXPECT_EQ(found ? found->number : 0, c.number);
    }

    const MetadataObject* stores = catalog.Find(Kind("Справочник"), Cp("Склады"));
    ASSERT_TRUE(stores);
    for (const char* name : {"счет", "СЧЁТ", "Счет"}) {
        const MetadataAttribute* account = MetadataCatalog::FindAttribute(*stores, Cp(name));
        ASSERT_TRUE(account) << name;
        EXPECT_EQ(account->number, 102);
    }
    EXPECT_EQ(MetadataCatalog::FindAttribute(*stores, Cp("ФормаСписка")), nullptr);
    EXPECT_EQ(MetadataCatalog::FindAttribute(*stores, Cp("Адре")), nullptr);
}

TEST(MetadataCatalog, KindWordsNameCategoriesOfObjects) {
    for (const KindWord* word = KindWordsBegin(); word != KindWordsEnd(); ++word) {
        SCOPED_TRACE(word->russian);
        const Category* category = CategoryByKey(word->categoryKey);
        ASSERT_TRUE(category);
        EXPECT_TRUE(category->objects);
        EXPECT_EQ(MetadataCatalog::FindKindWord(Cp(word->russian)), word);
        if (word->english) {
            EXPECT_EQ(MetadataCatalog::FindKindWord(word->english), word);
        }
    }
    EXPECT_EQ(MetadataCatalog::FindKindWord(Cp("ЖУРНАЛРАСЧЁТОВ")),
              MetadataCatalog::FindKindWord(Cp("ЖурналРасчетов")));
    for (const char* notKind : {"Справочники", "Справочни", "", "Форма", "Константы"})
        EXPECT_EQ(MetadataCatalog::FindKindWord(Cp(notKind)), nullptr) << notKind;
}

TEST(MetadataCatalog, TheIndexKeepsTheSampleConfigurationsCatalogue) {
    const IndexOpening opened = ConfigIndex::OpenAndBuild(KESTA_SAMPLES "/1cv7.md");
    ASSERT_TRUE(opened.index);
    const MetadataCatalog& catalog = opened.index->Catalog();
    EXPECT_EQ(catalog.Objects().size(), 21u);

    const MetadataObject* income = catalog.Find(Kind("Документ"), Cp("ПриходнаяНакладная"));
    ASSERT_TRUE(income);
    std::string attributes;
    for (const MetadataAttribute& a : income->attributes)
        attributes += cp1251::ToUtf8(a.name) + (a.tablePart ? "* " : " ");
    EXPECT_EQ(attributes, "Склад Поставщик ВидОплаты Товар* Количество* Цена* Сумма* ");
    EXPECT_EQ(catalog.ObjectOf(40), income);
    EXPECT_EQ(catalog.ObjectOf(118), income); // not the journal whose column names it

    // Every module of the configuration but the global one has its object.
    for (const IndexedModule& module : opened.index->Modules()) {
        if (module.address == "global") continue;
        SCOPED_TRACE(module.address);
        EXPECT_TRUE(catalog.ObjectOf(std::stoi(module.address)));
    }
    EXPECT_EQ(catalog.ObjectOf(39), catalog.Find(Kind("Справочник"), Cp("Сотрудники"))); // a list form
    const MetadataObject* pay = catalog.Find(Kind("Перечисление"), Cp("ВидыОплат"));
    ASSERT_TRUE(pay);
    EXPECT_TRUE(MetadataCatalog::FindAttribute(*pay, Cp("безналичные")));
    EXPECT_TRUE(catalog.Find(Kind("Константа"), Cp("инн")));
    EXPECT_TRUE(catalog.Find(Kind("Отчет"), Cp("ОстаткиНаСкладах")));
    EXPECT_TRUE(catalog.Find(Kind("Обработка"), Cp("ЗакрытиеМесяца")));
    EXPECT_TRUE(catalog.Find(Kind("Последовательность"), Cp("ТоварныеОперации")));
    EXPECT_GE(opened.index->MemoryBytes(), catalog.MemoryBytes());

    const IndexOpening report = ConfigIndex::OpenAndBuild(KESTA_SAMPLES "/report.ert");
    ASSERT_TRUE(report.index);
    EXPECT_TRUE(report.index->Catalog().Objects().empty());
}

TEST(MetadataCatalog, HugeMetadataTakesMemoryInProportion) {
    // One catalogue of 200,000 attributes, then records nested 100,000 deep
    // inside a document.
    constexpr size_t kAttributes = 200'000, kDepth = 100'000;
    std::string text = "{\"M\",{\"SbCnts\",{\"20\",\"Big\",{\"Params\"";
    for (size_t i = 0; i < kAttributes; ++i)
        text += ",{\"" + std::to_string(1000 + i) + "\",\"A" + std::to_string(i) + "\"}";
    text += "}}},{\"Documents\",{\"40\",\"Deep\"";
    for (size_t i = 0; i < kDepth; ++i) text += ",{\"D\",\"x\"";
    text += std::string(kDepth, '}') + "}}}";
    MDObTree tree;
    tree.ParseMetadata(text.data());
    const MetadataCatalog catalog = MetadataCatalog::FromTree(tree);
    ASSERT_EQ(catalog.Objects().size(), 2u);
    EXPECT_EQ(catalog.Objects()[0].attributes.size(), kAttributes);
    EXPECT_TRUE(catalog.Objects()[1].attributes.empty());
    EXPECT_EQ(catalog.ObjectOf(int32_t{1000 + kAttributes - 1}), &catalog.Objects()[0]);
    EXPECT_LT(catalog.MemoryBytes(), (kAttributes + kDepth) * 160);
}

} // namespace
} // namespace kesta
