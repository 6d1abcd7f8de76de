// Reading the controls of a form's dialog stream.
#include "config/DialogStream.h"
#include "platform/Cp1251.h"

#include "CompoundWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kesta {
namespace {

// One control a line: type "caption" identifier = formula (! for an action)
// ^parent; UTF-8.
std::vector<std::string> Print(const Dialog& dialog) {
    std::vector<std::string> lines;
    for (const DialogControl& c : dialog.controls) {
        std::string line = c.type + " \"" + c.caption + "\" " + c.identifier;
        if (!c.formula.empty()) line += (c.action ? " ! " : " = ") + c.formula;
        if (c.parent >= 0) line += " ^" + std::to_string(c.parent);
        lines.push_back(cp1251::ToUtf8(line));
    }
    return lines;
}

const char kForm[] = R"({"Form","Приходная накладная","","",0,0,400,300,"ФормаДокумента"},)";

TEST(DialogStream, ControlsOfSmallStreams) {
    struct Case {
        const char* name;
        std::string bytes; // UTF-8, converted to code page 1251
        std::vector<std::string> controls;
        const char* problem; // empty: read whole
    } cases[] = {
        {"buttons",
         std::string("{") + kForm +
             R"~({"Button","Печать","","ПоКнопкеПечать()",10,10,80,20,"КнопкаПечать",1},
{"Button","Провести","","ПоКнопкеПровести( 1 )",100,10,80,20,"",12,"2нет","КнопкаПровести"}})~",
         {R"~(Button "Печать" КнопкаПечать = ПоКнопкеПечать())~",
          R"~(Button "Провести" КнопкаПровести = ПоКнопкеПровести( 1 ))~"},
         ""},
        {"a table with columns",
         std::string("{") + kForm +
             R"~({"Table","","","",10,40,380,200,"Состав",
  {"Column","Товар","","Выбрать(""Товар"", Товар)",0,0,100,0,"Товар"},
  {"Column","Кол-во","","",0,0,60,0,"Количество"}},
{"Static","Итого:","","",0,0,10,10}})~",
         {R"~(Table "" Состав)~", R"~(Column "Товар" Товар = Выбрать("Товар", Товар) ^0)~",
          R"~(Column "Кол-во" Количество ^0)~", R"~(Static "Итого:" )~"},
         ""},
        {"doubled quotes and braces inside values",
         std::string("{") + kForm +
             R"~({"Button","Сказать ""да""","","Сообщить(""{не список}""); Выбрать(""Склад"", Склад)",1,1,1,1,"Да"}})~",
         {R"~(Button "Сказать "да"" Да = Сообщить("{не список}"); Выбрать("Склад", Склад))~"},
         ""},
        {"actions",
         std::string("{") + kForm +
             R"~({"Button","Закрыть","","#Закрыть",1,1,1,1,"КнопкаЗакрыть"},
{"Button","OK","",  " #Записать Закрыть",1,1,1,1,"КнопкаОК"},
{"Button","Хэш","","Сообщить(""#"")",1,1,1,1,"Кнопка3"}})~",
         {R"~(Button "Закрыть" КнопкаЗакрыть ! #Закрыть)~", R"~(Button "OK" КнопкаОК !  #Записать Закрыть)~",
          R"~(Button "Хэш" Кнопка3 = Сообщить("#"))~"},
         ""},
        {"lists that are no records",
         std::string("{{1,2,3,4},{\"Form\",\"\",\"\",\"\"},{\"Ф\",\"\",\"\",\"\",\"Х\"},") +
             R"~({"Button","три значения",""},{"Button","",{"Font",1,2},"#Закрыть",{"Button2","x"}},{"Edit",{},{}}})~",
         {R"~(Button ""  ! #Закрыть)~"},
         ""},
        {"header bytes",
         "\x01\x02junk" + std::string("{") + kForm + R"~({"Button","A","","Ф()",1,1,1,1,"А"}})~",
         {R"~(Button "A" А = Ф())~"},
         ""},
        {"a cut-off list",
         std::string("{") + kForm +
             R"~({"Button","Печать","","ПоКнопкеПечать()",10,10,80,20,"КнопкаПечать"},
{"Table","","","",10,40,380,200,"Состав",{"Column","Товар","","",0,0,100,0,"Товар"},{"Column","Цена","",)~",
         {R"~(Button "Печать" КнопкаПечать = ПоКнопкеПечать())~", R"~(Table "" Состав)~",
          R"~(Column "Товар" Товар ^1)~"},
         "список диалога оборван: не закрыто фигурных скобок: 3"},
        {"an unterminated quote",
         std::string("{") + kForm + R"~({"Button","A","","Ф()",1,1,1,1,"А"},{"Button","B","","Г(""x))~",
         {R"~(Button "A" А = Ф())~"},
         "в потоке диалога не закрыта кавычка, дальше не прочитано"},
        {"no list at all", "\x01garbage \"quoted\" }}", {}, "в потоке диалога нет списка в фигурных скобках"},
        {"empty", "", {}, "в потоке диалога нет списка в фигурных скобках"},
        {"what follows the list is not read",
         std::string("{") + kForm +
             R"~({"Button","A","","Ф()",1,1,1,1,"А"}}{"Button","B","","Г()",1,1,1,1,"Б"})~",
         {R"~(Button "A" А = Ф())~"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = cp1251::FromUtf8(c.bytes);
        const Dialog dialog = ReadDialog(bytes);
        EXPECT_EQ(Print(dialog), c.controls);
        EXPECT_EQ(dialog.problem, c.problem);
        // Every record points at its own '{'.
        const std::string_view text = std::string_view(bytes).substr(dialog.textStart);
        for (const DialogControl& control : dialog.controls)
            EXPECT_EQ(text.substr(control.record, control.type.size() + 2), "{\"" + control.type);
    }
}

TEST(DialogStream, LengthPrefixIsSkippedWhole) {
    // A prefix that declares the rest of the stream is header even when one
    // of its bytes is '{' (123 bytes follow it).
    std::string list = "{{\"Form\",\"\",\"\",\"\"},{\"Button\",\"A\",\"\",\"F()\",1,1,1,1,\"B\"}";
    list += std::string(123 - list.size() - 1, ' ') + "}";
    for (const std::string& bytes :
         {testing::MetadataStreamBytes(list), std::string("\xFF\x7B\x00", 3) + list,
          std::string("\xFF\xFF\xFF\x7B\x00\x00\x00", 7) + list}) {
        const Dialog dialog = ReadDialog(bytes);
        EXPECT_EQ(dialog.textStart, bytes.size() - list.size());
        ASSERT_EQ(dialog.controls.size(), 1u);
        EXPECT_EQ(dialog.controls[0].identifier, "B");
        EXPECT_EQ(dialog.controls[0].record, 19u);
        EXPECT_EQ(dialog.problem, "");
    }
}

TEST(DialogStream, PathologicalInputsStayBounded) {
    const Dialog deep = ReadDialog(std::string(100000, '{'));
    EXPECT_TRUE(deep.controls.empty());
    EXPECT_EQ(deep.problem, "вложенность списков диалога больше 256, дальше не прочитано");

    // Records nested as deep as the bound allows: each column's parent is the
    // record around it.
    std::string nested;
    for (int i = 0; i < 200; ++i) nested += "{\"Table\",\"\",\"\",\"F()\",";
    nested += std::string(200, '}');
    const Dialog chain = ReadDialog(nested);
    ASSERT_EQ(chain.controls.size(), 199u);
    EXPECT_EQ(chain.controls[0].parent, -1);
    EXPECT_EQ(chain.controls[198].parent, 197);
    EXPECT_EQ(chain.problem, "");

    // A 10 MB formula and 50,000 unclosed lists.
    const std::string huge =
        "{{\"Form\",\"\",\"\",\"\"},{\"Button\",\"\",\"\",\"" + std::string(10 << 20, 'x') + "\",\"Б\"}}";
    const Dialog big = ReadDialog(huge);
    ASSERT_EQ(big.controls.size(), 1u);
    EXPECT_EQ(big.controls[0].formula.size(), size_t{10} << 20);
    std::string open = "{";
    for (int i = 0; i < 50000; ++i) open += "{\"Button\",\"\",\"\",\"F()\"}";
    const Dialog cut = ReadDialog(open);
    EXPECT_EQ(cut.controls.size(), 49999u);
    EXPECT_EQ(cut.problem, "список диалога оборван: не закрыто фигурных скобок: 1");

    std::string binary;
    for (int i = 0; i < 1 << 16; ++i) binary.push_back(static_cast<char>((i * 7919) ^ (i >> 3)));
    for (const DialogControl& c : ReadDialog(binary).controls) EXPECT_LT(c.record, binary.size());
}

TEST(DialogStream, UnpackInflatesOnlyWholeDeflateData) {
    const std::string list =
        cp1251::FromUtf8("{{\"Form\",\"\",\"\",\"\"},{\"Button\",\"Печать\",\"\",\"П()\",1}}");
    const std::string packed = testing::DeflateRaw(list);
    EXPECT_EQ(UnpackDialog(packed), list);
    EXPECT_EQ(UnpackDialog(list), list);
    EXPECT_EQ(UnpackDialog(packed.substr(0, packed.size() / 2)), packed.substr(0, packed.size() / 2));
    EXPECT_EQ(UnpackDialog(""), "");
    // Data that inflates past the bound stays as stored.
    const std::string bomb = testing::DeflateRaw(std::string(kMaxDialogSize + 1, '{'), 1);
    EXPECT_EQ(UnpackDialog(bomb), bomb);
}

} // namespace
} // namespace kesta
