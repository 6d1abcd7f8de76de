// The check engine on small modules: where the checks that could raise false
// alarms stay silent, silencing by comment and by settings, the selection of
// codes, and a module too deep to walk.
#include "analysis/Checks.h"
#include "index/ConfigIndex.h"
#include "output/CheckWriters.h"
#include "platform/Cp1251.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kesta {
namespace {

// "строка: КОД" of every finding of a module text (UTF-8) with every check on.
std::vector<std::string> Check(const std::string& utf8, const CheckSelection* selection = nullptr) {
    CheckSelection all;
    all.SetAll(true);
    const auto index = ConfigIndex::FromReport("m", cp1251::FromUtf8(utf8));
    std::vector<std::string> out;
    for (const Finding& f : RunChecks(*index, selection ? *selection : all))
        out.push_back(std::to_string(f.line) + ": " + f.code);
    return out;
}

using Lines = std::vector<std::string>;

TEST(Checks, StaySilentWhereCodeIsRight) {
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"a Далее header before the call", "Процедура Б() Далее\nПроцедура А() Экспорт\n "
                                           "Б();\nКонецПроцедуры\nПроцедура Б() Экспорт\nКонецПроцедуры\n"},
        {"every branch returns",
         "Функция Ф(А) Экспорт\n Если А Тогда Возврат 1; ИначеЕсли А > 1 Тогда Возврат 2; Иначе Возврат 3; "
         "КонецЕсли;\nКонецФункции\n"},
        {"an exception ends the function", "Функция Ф(А) Экспорт\n Если А Тогда Возврат 1; КонецЕсли;\n "
                                           "ВызватьИсключение(\"нет значения\");\nКонецФункции\n"},
        {"both parts of a try return",
         "Функция Ф() Экспорт\n Попытка Возврат 1; Исключение Возврат 0; КонецПопытки;\nКонецФункции\n"},
        {"a label after Возврат is reached by a jump",
         "Процедура П(А) Экспорт\n Если А Тогда Перейти ~Б; КонецЕсли;\n Возврат;\n ~Б: "
         "Сообщить(А);\nКонецПроцедуры\n"},
        {"a parameter without Знач assigned returns a value",
         "Процедура П(Результат) Экспорт\n Результат = 1;\nКонецПроцедуры\n"},
        {"a local read by a template string",
         "Процедура П() Экспорт\n Сумма = 1;\n Сообщить(Шаблон(\"[Сумма]\"));\nКонецПроцедуры\n"},
        {"locals of a procedure that prints a table's sections",
         "Процедура П(Таб) Экспорт\n Итог = 1;\n Таб.ВывестиСекцию(\"Итог\");\nКонецПроцедуры\n"},
        {"a procedure called by its name in a string",
         "Процедура Тик()\nКонецПроцедуры\nОбработкаОжидания(\"Тик\", 5);\n"},
        {"a default parameter left out", "Процедура П(А, Б = 0)\n Сообщить(А + Б);\nКонецПроцедуры\nП(1);\n"},
        {"a built-in called with its optional arguments left out", "Сообщить(ТекущееВремя());\n"},
        {"a loop's counter that only counts the turns",
         "Процедура П() Экспорт\n Для Сч = 1 По 3 Цикл Сигнал(); КонецЦикла;\nКонецПроцедуры\n"},
        {"a function that leaves an endless loop by Возврат",
         "Функция Ф(А) Экспорт\n Пока 1 = 1 Цикл Если А Тогда Возврат 1; КонецЕсли; "
         "КонецЦикла;\nКонецФункции\n"},
        {"a procedure calling itself ahead of nothing",
         "Процедура П(Н) Экспорт\n Если Н > 0 Тогда П(Н - 1); КонецЕсли;\nКонецПроцедуры\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Check(c.text), Lines{});
    }
}

TEST(Checks, FindTheFaultsThatHideNearRightCode) {
    const struct {
        const char* name;
        const char* text;
        Lines expected;
    } cases[] = {
        {"a Далее header after the call",
         "Процедура А() Экспорт\n Б();\nКонецПроцедуры\nПроцедура Б() Далее\nПроцедура Б() "
         "Экспорт\nКонецПроцедуры\n",
         {"2: K002"}},
        {"a branch without Иначе falls through",
         "Функция Ф(А) Экспорт\n Если А Тогда Возврат 1; КонецЕсли;\nКонецФункции\n",
         {"1: K014"}},
        {"a bare Возврат in a function", "Функция Ф() Экспорт\n Возврат;\nКонецФункции\n", {"1: K014"}},
        {"a recursive procedure called by nothing else",
         "Процедура П(Н)\n Если Н > 0 Тогда П(Н - 1); КонецЕсли;\nКонецПроцедуры\n",
         {"1: K016"}},
        {"a parameter given too few arguments", "Процедура П(А, Б)\nКонецПроцедуры\nП(1);\n", {"3: K005"}},
        {"code after Продолжить in a loop",
         "Пока 1 Цикл\n Продолжить;\n Сообщить(1);\nКонецЦикла;\n",
         {"3: K008"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Check(c.text), c.expected);
    }
}

TEST(Checks, CommentsSilenceALineOrAProcedure) {
    const std::string text = "// kesta: не проверять K016\n"
                             "Процедура А()\n"
                             " Перем Х, У;\n"
                             "КонецПроцедуры\n"
                             "Процедура Б() // KESTA: не проверять\n"
                             " Перем Х;\n"
                             "КонецПроцедуры\n"
                             "Процедура В()\n"
                             " Перем Х; // kesta: не проверять К010\n"
                             " Перем У;\n"
                             "КонецПроцедуры\n";
    EXPECT_EQ(Check(text), (Lines{"3: K010", "3: K010", "8: K016", "10: K010"}));
}

TEST(Checks, SelectionAndSettingsTurnChecksOnAndOff) {
    CheckSelection s;
    EXPECT_TRUE(s.On("K001"));
    EXPECT_FALSE(s.On("K004"));
    std::string error;
    EXPECT_TRUE(s.Apply("k004,K016", true, error));
    EXPECT_TRUE(s.On("K004"));
    EXPECT_FALSE(s.Apply("K001,K999", false, error));
    EXPECT_EQ(error, "нет проверки с кодом \"K999\"");
    EXPECT_TRUE(s.ApplySettings("# проверки\r\nK016 = off\nK010=выкл  # шумит\n\nK004 = on\n", error));
    EXPECT_FALSE(s.On("K016"));
    EXPECT_FALSE(s.On("K010"));
    EXPECT_TRUE(s.On("K004"));
    EXPECT_FALSE(s.ApplySettings("K011 = off\nK012 = может быть\nK013 = off\n", error));
    EXPECT_EQ(error, "строка 2: нужно \"КОД = on\" или \"КОД = off\"");
    EXPECT_FALSE(s.On("K011"));
    EXPECT_FALSE(s.On("K013")); // the good lines are applied

    CheckSelection only;
    only.SetAll(false);
    only.Set("K010", true);
    EXPECT_EQ(Check("Процедура П()\n Перем Х;\n Возврат 1;\nКонецПроцедуры\n", &only), Lines{"2: K010"});
}

TEST(Checks, DeepNestingIsCheckedWithoutRunningOutOfStack) {
    std::string text = "Функция Ф(А)\n";
    for (int i = 0; i < 20000; ++i) text += "Если А Тогда\n";
    text += "Возврат 1;\n";
    for (int i = 0; i < 20000; ++i) text += "КонецЕсли;\n";
    text += "КонецФункции\nФ(1);\n";
    const std::vector<std::string> found = Check(text);
    EXPECT_FALSE(found.empty());
    EXPECT_EQ(found.front().substr(found.front().find(' ') + 1), "K001"); // too deep is a syntax error
}

TEST(CheckWriters, SarifNamesRulesAndModulesByTheirExportPaths) {
    EXPECT_EQ(PathToUri("Документы/Приход товаров/Модуль формы.txt"),
              "%D0%94%D0%BE%D0%BA%D1%83%D0%BC%D0%B5%D0%BD%D1%82%D1%8B/"
              "%D0%9F%D1%80%D0%B8%D1%85%D0%BE%D0%B4%20%D1%82%D0%BE%D0%B2%D0%B0%D1%80%D0%BE%D0%B2/"
              "%D0%9C%D0%BE%D0%B4%D1%83%D0%BB%D1%8C%20%D1%84%D0%BE%D1%80%D0%BC%D1%8B.txt");
    std::ostringstream stream;
    {
        OutputBuffer out(stream);
        const std::vector<Finding> findings = {{"K010", CheckSeverity::Warning, 0, 10, 3, 2, "Значение «Х»"}};
        WriteFindingsSarif(out, findings, {{"40/form"}, {"Документ/Модуль формы.txt"}}, CheckSelection(),
                           "1.0");
    }
    const std::string sarif = stream.str();
    EXPECT_NE(sarif.find("\"version\": \"2.1.0\""), std::string::npos);
    EXPECT_NE(sarif.find("{\"id\": \"K016\""), std::string::npos);
    EXPECT_NE(
        sarif.find("{\"id\": \"K004\", \"shortDescription\": {\"text\": \"Вызов неопределенной процедуры или "
                   "функции\"}, \"help\": {\"text\": \"docs/checks/K004.md\"}, \"defaultConfiguration\": "
                   "{\"enabled\": false, \"level\": \"error\"}}"),
        std::string::npos);
    EXPECT_NE(
        sarif.find("{\"ruleId\": \"K010\", \"ruleIndex\": 9, \"level\": \"warning\", \"message\": {\"text\": "
                   "\"Значение «Х»\"}, \"locations\": [{\"physicalLocation\": {\"artifactLocation\": "
                   "{\"uri\": \"%D0%94%D0%BE%D0%BA%D1%83%D0%BC%D0%B5%D0%BD%D1%82/"),
        std::string::npos);
    EXPECT_NE(sarif.find("\"region\": {\"startLine\": 3, \"startColumn\": 2}"), std::string::npos);
}

} // namespace
} // namespace kesta
