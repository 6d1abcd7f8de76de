// A module's symbols from its syntax tree: a table of small modules, each
// with its symbols in a compact form; the places (offsets, lines, ranges)
// under every kind of line end; headers over several lines.
#include "language/ModuleSymbols.h"
#include "platform/Cp1251.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace kesta::language {
namespace {

using testing::Cp;

std::string U(std::string_view cp1251Text) { return cp1251::ToUtf8(cp1251Text); }

// One line a symbol:
//   Перем Имя [Экспорт] @СТРОКА
//   Далее Имя @СТРОКА [без тела]
//   Процедура|Функция Имя @СТРОКА-КОНЕЦ (параметры) [Экспорт] [Далее] [ошибка]
//     локальные: Имя[:Перем] ...
std::string Summary(const ModuleSymbols& s) {
    std::string out;
    for (const VariableSymbol& v : s.variables)
        out += "Перем " + U(v.name) + (v.exported ? " Экспорт" : "") + " @" + std::to_string(v.line) + "\n";
    for (const ForwardSymbol& f : s.forwards)
        out += "Далее " + U(f.name) + " @" + std::to_string(f.line) + (f.defined ? "" : " без тела") + "\n";
    for (const ProcedureSymbol& p : s.procedures) {
        out += std::string(p.function ? "Функция " : "Процедура ") + U(p.name) + " @" +
               std::to_string(p.line) + "-" + std::to_string(p.endLine) + " (";
        for (size_t i = 0; i < p.parameters.size(); ++i) {
            const ParameterSymbol& param = p.parameters[i];
            out += (i ? ", " : "") + std::string(param.byValue ? "Знач " : "") + U(param.name);
            if (param.defaultValue) out += " = " + U(*param.defaultValue);
        }
        out += ")";
        if (p.exported) out += " Экспорт";
        if (p.forward) out += " Далее";
        if (p.broken) out += " ошибка";
        out += "\n";
        if (p.locals.empty()) continue;
        out += "  локальные:";
        for (const LocalSymbol& local : p.locals)
            out += " " + U(local.name) + (local.declared ? ":Перем" : "");
        out += "\n";
    }
    return out;
}

std::string SymbolsOf(const char* utf8Module) {
    const std::string text = Cp(utf8Module);
    return Summary(ReadSymbols(SyntaxTree::Parse(text)));
}

struct SymbolCase {
    const char* what;
    const char* module;
    const char* expected;
};

const SymbolCase kCases[] = {
    {"module variables, exported or not, before the procedures",
     "Перем А, Б Экспорт;\n"
     "Перем Массив[10] Экспорт;\n"
     "Процедура П()\n"
     "КонецПроцедуры\n",
     "Перем А @1\n"
     "Перем Б Экспорт @1\n"
     "Перем Массив Экспорт @2\n"
     "Процедура П @3-4 ()\n"},
    {"a forward header with Далее on a later line is one procedure",
     "Процедура Позже(А)\n"
     "Далее;\n"
     "Функция Раньше() Экспорт\n"
     "\tПозже(1);\n"
     "КонецФункции\n"
     "Процедура Позже(А)\n"
     "КонецПроцедуры\n"
     "Процедура Никогда() Далее\n",
     "Далее Позже @1\n"
     "Далее Никогда @8 без тела\n"
     "Функция Раньше @3-5 () Экспорт\n"
     "Процедура Позже @6-7 (А) Далее\n"},
    {"Знач and defaults as written, English words",
     "Function F(Знач А, Б = 1, В = \"а, б\", Val Г = -2.5, Д = 'Дата') Export\n"
     "EndFunction\n",
     "Функция F @1-2 (Знач А, Б = 1, В = \"а, б\", Знач Г = -2.5, Д = 'Дата') Экспорт\n"},
    {"locals by Перем and by assignment; not parameters, module variables or members",
     "Перем Общая Экспорт;\n"
     "Перем Своя;\n"
     "Процедура П(Парам)\n"
     "\tПерем Л;\n"
     "\tПарам = 1; Общая = 2; своя = 3; Новая = Л; НОВАЯ = 5; Л = 6;\n"
     "\tДля Сч = 1 По 3 Цикл\n"
     "\t\tОбъект.Поле = Сч; Массив[1] = 2; Ф(Внутри);\n"
     "\t\tЕсли Сч = 2 Тогда Вложенная = ?(Сч > 1, 1, 2); КонецЕсли;\n"
     "\tКонецЦикла;\n"
     "\tПерем Поздняя;\n"
     "\tПерем Новая;\n"
     "КонецПроцедуры\n"
     "Процедура Другая()\n"
     "\tНовая = 1;\n"
     "КонецПроцедуры\n",
     "Перем Общая Экспорт @1\n"
     "Перем Своя @2\n"
     "Процедура П @3-12 (Парам)\n"
     "  локальные: Л:Перем Новая Сч Вложенная Поздняя:Перем\n"
     "Процедура Другая @13-15 ()\n"
     "  локальные: Новая\n"},
    {"procedures cut by errors keep what was parsed",
     "Процедура Целая()\n"
     "КонецПроцедуры\n"
     "Процедура Сломанная(А, Б = )\n"
     "\tЕсли А Тогда\n"
     "\t\tХ = 1;\n"
     "КонецПроцедуры\n"
     "Функция Оборванная(А\n"
     "\tБ = 1;\n"
     "КонецФункции\n"
     "Процедура БезКонца(В) Экспорт\n"
     "\tГ = В;\n",
     "Процедура Целая @1-2 ()\n"
     "Процедура Сломанная @3-6 (А, Б) ошибка\n"
     "  локальные: Х\n"
     "Функция Оборванная @7-9 (А) ошибка\n"
     "  локальные: Б\n"
     "Процедура БезКонца @10-11 (В) Экспорт ошибка\n"
     "  локальные: Г\n"},
    {"a header without a name names nothing; the main program adds no locals",
     "Процедура (А)\n"
     "КонецПроцедуры\n"
     "Х = 1;\n",
     ""},
};

TEST(ModuleSymbols, CasesOfSmallModules) {
    for (const SymbolCase& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SymbolsOf(c.module), c.expected);
    }
}

TEST(ModuleSymbols, PlacesUnderEveryLineEnd) {
    // Lines end in CR LF, a lone CR and a lone LF.
    const std::string text = Cp("Перем А;\r\nПроцедура П(Б)\rПерем В;\nКонецПроцедуры\r\n");
    const ModuleSymbols s = ReadSymbols(SyntaxTree::Parse(text));
    ASSERT_EQ(s.variables.size(), 1u);
    EXPECT_EQ(s.variables[0].offset, text.find(Cp("А;")));
    ASSERT_EQ(s.procedures.size(), 1u);
    const ProcedureSymbol& p = s.procedures[0];
    EXPECT_EQ(p.line, 2u);
    EXPECT_EQ(p.endLine, 4u);
    EXPECT_EQ(p.nameOffset, text.find(Cp("П(")));
    EXPECT_EQ(p.begin, text.find(Cp("Процедура")));
    EXPECT_EQ(p.end, text.find(Cp("КонецПроцедуры")) + Cp("КонецПроцедуры").size());
    EXPECT_EQ(text.substr(p.bodyBegin, p.bodyEnd - p.bodyBegin), Cp("Перем В;"));
    ASSERT_EQ(p.parameters.size(), 1u);
    EXPECT_EQ(p.parameters[0].offset, text.find(Cp("Б)")));
    ASSERT_EQ(p.locals.size(), 1u);
    EXPECT_EQ(p.locals[0].line, 3u);
    EXPECT_EQ(p.locals[0].offset, text.find(Cp("В;")));
}

// Headers whose words go on over the following lines, under every kind of
// line end: one procedure each, at the line of its first word.
TEST(ModuleSymbols, HeadersOverSeveralLines) {
    for (const char* lineEnd : {"\r\n", "\r", "\n"}) {
        std::string text =
            Cp("Процедура Позже(А,\n Б) Экспорт\n\nДалее;\n"
               "Функция Раньше()\n\tВозврат Позже(1, 2);\nКонецФункции\n"
               "Процедура Позже(А, Б) Экспорт\nКонецПроцедуры\n"
               "Функция Отдельно()\n\t// а Экспорт - ниже\nЭкспорт\n\tВозврат 1;\nКонецФункции\n");
        for (size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += std::strlen(lineEnd))
            text.replace(at, 1, lineEnd);
        SCOPED_TRACE(::testing::PrintToString(lineEnd));
        std::string shown;
        for (const ProcedureSymbol& p : ReadSymbols(SyntaxTree::Parse(text)).procedures)
            shown += U(p.name) + ":" + std::to_string(p.line) + (p.function ? " Ф" : " П") +
                     (p.exported ? " Экспорт" : "") + "\n";
        EXPECT_EQ(shown, "Раньше:5 Ф\nПозже:8 П Экспорт\nОтдельно:10 Ф Экспорт\n");
    }
}

} // namespace
} // namespace kesta::language
