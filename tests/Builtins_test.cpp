// The table of the language's built-in names and its lookup.
#include "language/Builtins.h"
#include "platform/Cp1251.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kesta {
namespace {

TEST(Builtins, FindsARowByEitherNameInAnyCase) {
    const struct {
        const char* name; // UTF-8, converted to code page 1251 for the lookup
        const char* russian;
        BuiltinKind kind;
        int min, max;
    } cases[] = {
        {"СтрДлина", "СтрДлина", BuiltinKind::Function, 1, 1},
        {"стрдлина", "СтрДлина", BuiltinKind::Function, 1, 1},
        {"STRLEN", "СтрДлина", BuiltinKind::Function, 1, 1},
        {"strlen", "СтрДлина", BuiltinKind::Function, 1, 1},
        {"СРЕД", "Сред", BuiltinKind::Function, 2, 3},
        {"Mid", "Сред", BuiltinKind::Function, 2, 3},
        {"макс", "Макс", BuiltinKind::Function, 1, kAnyArgumentCount},
        {"Лог10", "Лог10", BuiltinKind::Function, 1, 1},
        {"ОчиститьОкноСообщЁний", "ОчиститьОкноСообщений", BuiltinKind::Procedure, 0, 0},
        {"сообщить", "Сообщить", BuiltinKind::Procedure, 1, 2},
        {"DoMessageBox", "Предупреждение", BuiltinKind::Procedure, 1, 2},
        {"ТекущееВремя", "ТекущееВремя", BuiltinKind::Function, 0, 3},
        {"УстановитьТАНа", "УстановитьТАна", BuiltinKind::Procedure, 1, 2},
        {"константа", "Константа", BuiltinKind::Attribute, 0, 0},
        {"Enum", "Перечисление", BuiltinKind::Attribute, 0, 0},
        {"ТАБЛИЦАЗНАЧЕНИЙ", "ТаблицаЗначений", BuiltinKind::ObjectType, 0, 0},
        {"xbase", "XBase", BuiltinKind::ObjectType, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Builtin* b = FindBuiltin(cp1251::FromUtf8(c.name));
        ASSERT_NE(b, nullptr);
        EXPECT_STREQ(b->russian, c.russian);
        EXPECT_EQ(b->kind, c.kind);
        EXPECT_EQ(b->minArguments, c.min);
        EXPECT_EQ(b->maxArguments, c.max);
    }
}

TEST(Builtins, NamesTheLanguageLacksFindNothing) {
    const char* names[] = {
        "",     "Ё",         "СтрДлин",   "СтрДлинаА",     " СтрДлина", "СтрДлина ",
        "Если", "КонецЕсли", "Procedure", "ЧислоПрописью", "Абв",       "str len",
    };
    for (const char* name : names) EXPECT_EQ(FindBuiltin(cp1251::FromUtf8(name)), nullptr) << name;
    EXPECT_EQ(FindBuiltin(std::string(1 << 20, '\xC0')), nullptr);
    EXPECT_EQ(FindBuiltin(std::string_view("\0\0\0", 3)), nullptr);
}

TEST(Builtins, ArgumentCountsFitTheRow) {
    const Builtin& mid = *FindBuiltin("Mid");
    EXPECT_FALSE(AcceptsArgumentCount(mid, 1));
    EXPECT_TRUE(AcceptsArgumentCount(mid, 2));
    EXPECT_TRUE(AcceptsArgumentCount(mid, 3));
    EXPECT_FALSE(AcceptsArgumentCount(mid, 4));
    const Builtin& max = *FindBuiltin("Max");
    EXPECT_FALSE(AcceptsArgumentCount(max, 0));
    EXPECT_TRUE(AcceptsArgumentCount(max, 1000));
}

bool IsIdentifier(const std::string& cp) {
    if (cp.empty() || (cp[0] >= '0' && cp[0] <= '9')) return false;
    for (char c : cp)
        if (!cp1251::IsWordChar(static_cast<unsigned char>(c))) return false;
    return true;
}

// Every row is well formed, every name leads back to its own row, and no
// name stands for two rows.
TEST(Builtins, EveryRowIsFoundByItsOwnNamesAlone) {
    std::map<std::string, const Builtin*> seen; // folded name -> row
    std::set<BuiltinKind> kinds;
    for (const Builtin& b : AllBuiltins()) {
        SCOPED_TRACE(b.russian);
        kinds.insert(b.kind);
        ASSERT_NE(b.description, nullptr);
        EXPECT_GT(std::strlen(b.description), 0u);
        EXPECT_LE(b.minArguments, b.maxArguments);
        if (b.kind == BuiltinKind::Attribute || b.kind == BuiltinKind::ObjectType) {
            EXPECT_EQ(b.maxArguments, 0);
        }

        std::vector<std::string> names{cp1251::FromUtf8(b.russian)};
        if (b.english) names.emplace_back(b.english);
        for (const std::string& name : names) {
            EXPECT_TRUE(IsIdentifier(name)) << cp1251::ToUtf8(name);
            EXPECT_EQ(FindBuiltin(name), &b) << cp1251::ToUtf8(name);
            std::string folded;
            for (char c : name) {
                unsigned char l = cp1251::Lower(static_cast<unsigned char>(c));
                folded += static_cast<char>(l == 0xB8 ? 0xE5 : l);
            }
            auto [it, fresh] = seen.emplace(folded, &b);
            EXPECT_TRUE(fresh || it->second == &b)
                << cp1251::ToUtf8(name) << " is also " << it->second->russian;
        }
        for (const char* p = b.english; p && *p; ++p) {
            EXPECT_LT(static_cast<unsigned char>(*p), 0x80u);
        }
    }
    EXPECT_EQ(kinds.size(), 4u);
}

} // namespace
} // namespace kesta
