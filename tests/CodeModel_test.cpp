// Names resolved through a whole configuration: a document with head and
// table attributes, its form with a dialog (buttons, a field, an action, a
// table part with columns), its object module, a catalogue, an enumeration,
// a constant and the global module. Then usages and refs through the
// command line, dialog formulas included.
#include "config/DialogStream.h"
#include "config/MetadataCatalog.h"
#include "index/CodeModel.h"
#include "index/ConfigIndex.h"
#include "platform/Cp1251.h"

#include "CompoundWriter.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace kesta {
namespace {

using language::NameKind;
using language::NameRole;
using testing::Cp;

constexpr const char* kMetadata =
    "{\"MainDataContDef\",\"1\",\"\",\r\n"
    "{\"Consts\",{\"12\",\"ОсновнойСклад\",\"\",\"\",\"Справочник.Склады\"}},\r\n"
    "{\"SbCnts\",{\"20\",\"Склады\",\"\",\"\",\r\n{\"Params\",{\"101\",\"Адрес\",\"\"}}}},\r\n"
    "{\"Documents\",{\"40\",\"Приход\",\"\",\"\",\r\n"
    "{\"Head Fields\",{\"112\",\"Склад\",\"\"},{\"113\",\"Поставщик\",\"\"}},\r\n"
    "{\"Table Fields\",{\"115\",\"Товар\",\"\"},{\"116\",\"Количество\",\"\"}}}},\r\n"
    "{\"EnumList\",{\"60\",\"ВидыОплат\",\"\",\"\",\r\n{\"EnumVal\",{\"61\",\"Наличные\",\"\"}}}}\r\n"
    "}\r\n";

constexpr const char* kGlobal = "Перем глСклад Экспорт;\n"
                                "Процедура Общая() Экспорт\nКонецПроцедуры\n";

constexpr const char* kForm = "Процедура ПоКнопкеПечать()\n"
                              "  Сообщить(Склад + Товар + Поставщик);\n"
                              "  КнопкаПечать.Доступность(0);\n"
                              "КонецПроцедуры\n"
                              "Процедура ПриВыбореСклада()\n"
                              "  Склад = глСклад;\n"
                              "  Вид = Перечисление.ВидыОплат.Наличные;\n"
                              "  Нет = Перечисление.ВидыОплат.Безнал;\n"
                              "  Спр = СоздатьОбъект(\"Справочник.Склады\");\n"
                              "  Док = СоздатьОбъект(\"Документ.Расход\");\n"
                              "  Осн = Константа.ОсновнойСклад;\n"
                              "КонецПроцедуры\n";

constexpr const char* kObject = "Процедура ОбработкаПроведения()\n"
                                "  Если Количество > 0 Тогда Общая(); КонецЕсли;\n"
                                "КонецПроцедуры\n";

// The form's dialog: its own record, then the controls.
constexpr const char* kDialog =
    "{{\"Form\",\"Приход\",\"\",\"\",0,0,400,300,\"ФормаДокумента\"},\r\n"
    "{\"Button\",\"Печать\",\"\",\"ПоКнопкеПечать()\",10,10,80,20,\"КнопкаПечать\"},\r\n"
    "{\"Field\",\"\",\"\",\"ПриВыбореСклада()\",10,40,80,20,\"Склад\"},\r\n"
    "{\"Button\",\"Общая\",\"\",\"Общая()\",10,70,80,20,\"КнопкаОбщая\"},\r\n"
    "{\"Button\",\"Закрыть\",\"\",\"#Закрыть\",10,100,80,20,\"КнопкаЗакрыть\"},\r\n"
    "{\"Table\",\"\",\"\",\"\",10,130,380,100,\"Состав\",\r\n"
    "  {\"Column\",\"Товар\",\"\",\"\",0,0,100,0,\"Товар\"},\r\n"
    "  {\"Column\",\"Кол-во\",\"\",\"\",0,0,60,0,\"Количество\"}}}\r\n";

std::string WriteConfiguration(const std::string& file) {
    testing::CompoundWriter writer;
    writer.AddStream("Metadata/Main MetaData Stream", testing::MetadataStreamBytes(Cp(kMetadata)));
    const std::pair<const char*, const char*> modules[] = {
        {"TypedText/ModuleText_Number1/MD Programm text", kGlobal},
        {"Document/Document_Number40/WorkBook/MD Programm text", kForm},
        {"TypedText/Transact_Number40/MD Programm text", kObject},
    };
    for (const auto& [path, text] : modules)
        writer.AddStream(path, testing::DeflateRaw(testing::Cp1251WithCrLf(text)));
    // a few header bytes before the list, as the platform writes them
    writer.AddStream("Document/Document_Number40/WorkBook/Dialog Stream", "\xFF\xFF\x01\x00" + Cp(kDialog));
    std::string error;
    const std::vector<char> bytes = writer.WriteToBytes(&error);
    EXPECT_FALSE(bytes.empty()) << error;
    testing::WriteBytes(file, std::string(bytes.begin(), bytes.end()));
    return file;
}

class CodeModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testing::MakeTempDir();
        file = WriteConfiguration(dir + "/model.md");
        opening = ConfigIndex::OpenAndBuild(file);
        ASSERT_TRUE(opening.index) << opening.detail;
        index = opening.index.get();
        form = static_cast<size_t>(index->FindModule("40/form"));
        ASSERT_TRUE(index->Modules()[form].dialog);
        ASSERT_TRUE(index->Modules()[form].model);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // "Имя kind role" of every use in a module (UTF-8), in text order.
    std::vector<std::string> Uses(const std::string& address) const {
        const IndexedModule& m = index->Modules()[static_cast<size_t>(index->FindModule(address))];
        std::vector<std::string> out;
        for (const language::NameUse& u : m.model->uses)
            out.push_back(cp1251::ToUtf8(m.text.substr(u.offset, u.length)) + " " +
                          language::NameKindName(u.kind) + " " + language::NameRoleName(u.role));
        return out;
    }

    std::string dir, file;
    IndexOpening opening;
    const ConfigIndex* index = nullptr;
    size_t form = 0;
};

TEST_F(CodeModelTest, FormNamesResolveToControlsAttributesGlobalsAndMetadata) {
    const std::vector<std::string> expected = {
        "ПоКнопкеПечать procedure declaration",
        "Сообщить builtin call",
        "Склад control read", // a control comes before the attribute it shows
        "Товар control read", // a column of the table part
        "Поставщик attribute read",
        "КнопкаПечать control read",
        "ПриВыбореСклада procedure declaration",
        "Склад control write", // no local: the form knows the name
        "глСклад global-variable read",
        "Вид local write",
        "ВидыОплат metadata read",
        "Наличные metadata-attribute read",
        "Нет local write",
        "ВидыОплат metadata read",
        "Безнал unknown-metadata read",
        "Спр local write",
        "СоздатьОбъект builtin call",
        "Склады metadata create",
        "Док local write",
        "СоздатьОбъект builtin call",
        "Документ.Расход unknown-metadata create",
        "Осн local write",
        "ОсновнойСклад metadata read",
    };
    EXPECT_EQ(Uses("40/form"), expected);
    const auto& locals = index->Modules()[form].model->symbols.procedures[1].locals;
    ASSERT_EQ(locals.size(), 5u);
    EXPECT_EQ(cp1251::ToUtf8(locals[0].name), "Вид");
}

TEST_F(CodeModelTest, TheObjectModuleSeesTheDocumentsAttributes) {
    EXPECT_EQ(Uses("40/document"),
              (std::vector<std::string>{"ОбработкаПроведения procedure declaration",
                                        "Количество attribute read", "Общая global-procedure call"}));
}

TEST_F(CodeModelTest, FormulasAreCallsMadeByTheirControls) {
    const ModuleModel& model = *index->Modules()[form].model;
    const Dialog& dialog = *index->Modules()[form].dialog;
    std::map<std::string, std::string> calls; // control -> what its formula calls
    for (const FormulaUse& f : model.formulas)
        calls[cp1251::ToUtf8(dialog.controls[f.control].identifier)] += language::NameKindName(f.use.kind);
    EXPECT_EQ(calls, (std::map<std::string, std::string>{{"КнопкаПечать", "procedure"},
                                                         {"Склад", "procedure"},
                                                         {"КнопкаОбщая", "global-procedure"}}));
}

TEST_F(CodeModelTest, ReferencesOfAnAttributeCrossItsModules) {
    const std::vector<CodeSymbol> symbols = SymbolsNamed(*index, Cp("Документ.Приход.Количество"));
    ASSERT_EQ(symbols.size(), 1u);
    const std::vector<CodeReference> refs = ReferencesTo(*index, symbols[0]);
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(index->Modules()[refs[0].module].address, "40/document");
    // the English kind word names the same object
    EXPECT_EQ(SymbolsNamed(*index, "Document." + Cp("Приход")), SymbolsNamed(*index, Cp("Документ.Приход")));
}

TEST_F(CodeModelTest, UsagesAndRefsOnTheCommandLine) {
    const testing::ProcessResult usages = testing::RunProgram(KESTA_CLI, {"usages", file, "Общая"});
    EXPECT_EQ(usages.exitCode, 0);
    EXPECT_EQ(usages.out, "40/form:диалог:КнопкаОбщая: Общая()\n"
                          "40/document:2: Если Количество > 0 Тогда Общая(); КонецЕсли;\n");
    const testing::ProcessResult refs = testing::RunProgram(KESTA_CLI, {"refs", file, "ПоКнопкеПечать"});
    EXPECT_EQ(refs.exitCode, 0);
    EXPECT_EQ(refs.out, "40/form:1: объявление Процедура ПоКнопкеПечать()\n"
                        "40/form:диалог:КнопкаПечать: вызов ПоКнопкеПечать()\n");
    const testing::ProcessResult json =
        testing::RunProgram(KESTA_CLI, {"refs", "--json", file, "Справочник.Склады"});
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_NE(json.out.find("\"role\": \"create\""), std::string::npos) << json.out;
    const testing::ProcessResult none = testing::RunProgram(KESTA_CLI, {"refs", file, "Справочник.Нет"});
    EXPECT_EQ(none.exitCode, 1);
}

} // namespace
} // namespace kesta
