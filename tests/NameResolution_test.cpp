// Name resolution within a module and against the global module: a table of
// small modules, each with every use of a name in a compact form
// ("Имя kind role"), in text order.
#include "language/Builtins.h"
#include "language/NameResolution.h"
#include "platform/Cp1251.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace kesta::language {
namespace {

using testing::Cp;

// One line a use: the name as written, its kind, its role; a call adds its
// argument count, a use inside a procedure its procedure's name.
std::string Uses(const SyntaxTree& tree, const ModuleSymbols& symbols, const std::vector<NameUse>& uses) {
    std::string out;
    for (const NameUse& u : uses) {
        out += cp1251::ToUtf8(tree.Text().substr(u.offset, u.length)) + " " + NameKindName(u.kind) + " " +
               NameRoleName(u.role);
        if (u.role == NameRole::Call) out += "/" + std::to_string(u.member);
        if (u.procedure >= 0)
            out += " в " + cp1251::ToUtf8(symbols.procedures[static_cast<size_t>(u.procedure)].name);
        out += "\n";
    }
    return out;
}

struct Case {
    const char* name;
    const char* module; // UTF-8
    const char* uses;
};

// A global module for the cases: one exported variable, one exported
// procedure, one procedure of its own.
constexpr const char* kGlobal = "Перем ОбщийКурс Экспорт;\n"
                                "Перем Скрытая;\n"
                                "Процедура Общая(А) Экспорт\nКонецПроцедуры\n"
                                "Процедура Своя()\nКонецПроцедуры\n";

const Case kCases[] = {
    {"locals, parameters and module variables in 7.7's order",
     "Перем Счет;\n"
     "Процедура П(Знач А, Б)\n"
     "  Перем Л;\n"
     "  Л = А + Счет;\n"
     "  Новая = Б;\n"
     "КонецПроцедуры\n",
     "Счет variable declaration\n"
     "П procedure declaration в П\n"
     "А parameter declaration в П\n"
     "Б parameter declaration в П\n"
     "Л local declaration в П\n"
     "Л local write в П\n"
     "А parameter read в П\n"
     "Счет variable read в П\n"
     "Новая local write в П\n"
     "Б parameter read в П\n"},
    {"calls: the module's procedure (defined later too), the global export, a built-in, nothing",
     "Процедура А()\n"
     "  Б(1, 2);\n"
     "  Общая();\n"
     "  Сообщить(\"x\");\n"
     "  Своя();\n"
     "  Нет(, 2);\n"
     "КонецПроцедуры\n"
     "Процедура Б(Х, У)\nКонецПроцедуры\n",
     "А procedure declaration в А\n"
     "Б procedure call/2 в А\n"
     "Общая global-procedure call/0 в А\n"
     "Сообщить builtin call/1 в А\n"
     "Своя unresolved call/0 в А\n"
     "Нет unresolved call/2 в А\n"
     "Б procedure declaration в Б\n"
     "Х parameter declaration в Б\n"
     "У parameter declaration в Б\n"},
    {"global variables: exported only; an assignment to one makes no local",
     "Процедура А()\n"
     "  ОбщийКурс = Скрытая;\n"
     "КонецПроцедуры\n",
     "А procedure declaration в А\n"
     "ОбщийКурс global-variable write в А\n"
     "Скрытая unresolved read в А\n"},
    {"a local shadows a module variable of the same name only where declared",
     "Перем Итог;\n"
     "Процедура А()\n"
     "  Перем Итог;\n"
     "  Итог = 1;\n"
     "КонецПроцедуры\n"
     "Итог = 2;\n",
     "Итог variable declaration\n"
     "А procedure declaration в А\n"
     "Итог local declaration в А\n"
     "Итог local write в А\n"
     "Итог variable write\n"},
    {"the main program's own names; a member's name is not resolved, its object is",
     "Таб = СоздатьОбъект(\"ТаблицаЗначений\");\n"
     "Таб.НоваяСтрока();\n"
     "Для Н = 1 По Таб.КоличествоСтрок() Цикл\n"
     "  Сообщить(Н);\n"
     "КонецЦикла;\n",
     "Таб local write\n"
     "СоздатьОбъект builtin call/1\n"
     "Таб local read\n"
     "Н local write\n"
     "Таб local read\n"
     "Сообщить builtin call/1\n"
     "Н local read\n"},
    {"letter case and Ё: one name",
     "Процедура ЁЖик()\nКонецПроцедуры\n"
     "ежик();\n"
     "ОБЩАЯ(1);\n",
     "ЁЖик procedure declaration в ЁЖик\n"
     "ежик procedure call/0\n"
     "ОБЩАЯ global-procedure call/1\n"},
    {"a kind word with no catalogue is a plain name; built-ins",
     "А = Справочник.Товары;\n"
     "Б = РабочаяДата();\n",
     "А local write\n"
     "Справочник builtin read\n"
     "Б local write\n"
     "РабочаяДата builtin call/0\n"},
};

TEST(NameResolution, Cases) {
    const std::string globalText = Cp(kGlobal);
    const SyntaxTree globalTree = SyntaxTree::Parse(globalText);
    const ModuleSymbols globalSymbols = ReadSymbols(globalTree);
    const GlobalScope global(globalSymbols);
    ResolveContext context;
    context.global = &global;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string text = Cp(c.module);
        const SyntaxTree tree = SyntaxTree::Parse(text);
        const ModuleSymbols symbols = ReadSymbols(tree, ContextNames(context));
        const ResolvedModule resolved = Resolve(tree, symbols, context);
        EXPECT_EQ(Uses(tree, symbols, resolved.uses), c.uses);
    }
}

TEST(NameResolution, TheGlobalModuleSeesItsOwnProceduresAndVariables) {
    const std::string text = Cp(std::string(kGlobal) + "Своя();\nСкрытая = 1;\n");
    const SyntaxTree tree = SyntaxTree::Parse(text);
    const ModuleSymbols symbols = ReadSymbols(tree);
    const ResolvedModule resolved = Resolve(tree, symbols, {});
    const std::string uses = Uses(tree, symbols, resolved.uses);
    EXPECT_NE(uses.find("Своя procedure call/0\n"), std::string::npos) << uses;
    EXPECT_NE(uses.find("Скрытая variable write\n"), std::string::npos) << uses;
    EXPECT_TRUE(resolved.mainLocals.empty());
}

TEST(NameResolution, AFormulaIsTheModulesMainProgram) {
    const std::string module = Cp("Перем Режим;\nПроцедура ПоКнопке(Вид)\nКонецПроцедуры\n");
    const SyntaxTree tree = SyntaxTree::Parse(module);
    const ModuleSymbols symbols = ReadSymbols(tree);
    const std::string formula = Cp("ПоКнопке(Режим)");
    const SyntaxTree formulaTree = SyntaxTree::Parse(formula);
    EXPECT_EQ(Uses(formulaTree, symbols, ResolveFormula(formulaTree, symbols, {})),
              "ПоКнопке procedure call/1\nРежим variable read\n");
}

} // namespace
} // namespace kesta::language
