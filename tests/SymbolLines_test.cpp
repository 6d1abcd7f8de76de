// The lines of a module's symbols are the same whether the reader counts
// them itself (forward, or from its own line starts when asked out of
// order) or is given the text's line starts: under every kind of line end,
// with procedures sharing a line, strings over several lines and a CR LF
// cut by nothing.
#include "language/ModuleSymbols.h"
#include "markup/LineRule.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kesta::language {
namespace {

using testing::Cp;

std::vector<uint32_t> Lines(const ModuleSymbols& s) {
    std::vector<uint32_t> lines;
    for (const VariableSymbol& v : s.variables) lines.push_back(v.line);
    for (const ForwardSymbol& f : s.forwards) lines.push_back(f.line);
    for (const ProcedureSymbol& p : s.procedures) {
        lines.push_back(p.line);
        lines.push_back(p.endLine);
        for (const LocalSymbol& l : p.locals) lines.push_back(l.line);
    }
    return lines;
}

TEST(SymbolLines, CountedAsTheLineStartsSay) {
    const std::string texts[] = {
        Cp("Перем А;\r\nПроцедура П(Б)\rПерем В;\nКонецПроцедуры\r\n"),
        Cp("Процедура П() КонецПроцедуры Процедура Р() Х = 1; КонецПроцедуры\n\n\rФункция Ф()\r\n"
           "Возврат 1;\r\nКонецФункции"),
        Cp("Перем А Экспорт;\r\r\n\nПроцедура Д() Далее\r\nПроцедура Д()\r\n  С = \"строка\n"
           "  |продолжение\r\n  |конец\";\r\n  Т = 2;\rКонецПроцедуры\r\n\r\n"),
        Cp("\n\n\nФункция Ф(А = 1,\r\n Б)\r\n  Если А Тогда\r\n    В = 1;\r\n  КонецЕсли;\r\nКонецФункции"),
        Cp("Процедура Оборванная()\r\n  А = 1;\r\n"),
    };
    for (const std::string& text : texts) {
        const SyntaxTree tree = SyntaxTree::Parse(text);
        const std::vector<uint32_t> starts = LineStarts(text);
        EXPECT_EQ(Lines(ReadDefinitions(tree)), Lines(ReadDefinitions(tree, &starts))) << text;
        EXPECT_EQ(Lines(ReadSymbols(tree)), Lines(ReadSymbols(tree, {}, &starts))) << text;
        EXPECT_FALSE(Lines(ReadSymbols(tree)).empty()) << text;
    }
}

} // namespace
} // namespace kesta::language
