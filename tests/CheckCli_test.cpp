// kesta-cli check: compiler-style lines and exit codes on a module text
// file, the codes chosen by --select, --ignore and a .kesta-checks file
// beside the checked one, and the arguments it refuses.
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kesta {
namespace {

using testing::Cp;
using testing::ProcessResult;

ProcessResult Cli(const std::vector<std::string>& args) { return testing::RunProgram(KESTA_CLI, args); }

TEST(CheckCli, LinesExitCodesAndChoiceOfCodes) {
    const std::string dir = testing::MakeTempDir();
    const std::string module = dir + "/модуль.txt";
    testing::WriteBytes(module, Cp("Процедура П(Знач А)\r\n"
                                   "\tПерем Б;\r\n"
                                   "\tВозврат 1;\r\n"
                                   "КонецПроцедуры\r\n"));
    ProcessResult r = Cli({"check", module});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, module + ":1:11: K016 Процедура «П» нигде не вызывается\n" + module +
                         ":1:18: K011 Параметр «А» передан по значению (Знач) и нигде не читается\n" +
                         module + ":2:8: K010 Значение переменной «Б» нигде не читается\n" + module +
                         ":3:2: K013 Процедура «П» возвращает значение: Возврат со значением допустим "
                         "только в функции\n");

    r = Cli({"check", "--select", "K010,K011", "--ignore", "K011", module});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, module + ":2:8: K010 Значение переменной «Б» нигде не читается\n");

    testing::WriteBytes(dir + "/.kesta-checks",
                        "# шумные проверки\nK016 = off\nK010 = off\nK013=off\nK011 = off\n");
    r = Cli({"check", module});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    r = Cli({"check", "--select", "K013", module}); // the command line wins over the file
    EXPECT_EQ(r.exitCode, 1) << r.err;

    testing::WriteBytes(dir + "/.kesta-checks", "K016 = нет\n");
    r = Cli({"check", module});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(".kesta-checks: строка 1: нужно \"КОД = on\" или \"КОД = off\""), std::string::npos)
        << r.err;
    std::filesystem::remove(dir + "/.kesta-checks");

    const struct {
        std::vector<std::string> args;
        const char* error;
    } refused[] = {
        {{"check", "--select", "K01", module}, "kesta-cli: нет проверки с кодом \"K01\"\n"},
        {{"check", "--json", "--sarif", module}, "kesta-cli: --json и --sarif вместе не бывают\n"},
        {{"check", "--select"}, "kesta-cli: --select: нужны коды проверок через запятую\n"},
        {{"check", "--fix", module}, "kesta-cli: неизвестный параметр \"--fix\"\n"},
        {{"check"}, "kesta-cli: check: нужен файл и, для одного модуля конфигурации, его адрес\n"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.error);
        r = Cli(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, c.error);
    }
    r = Cli({"check", dir + "/нет.txt"});
    EXPECT_EQ(r.exitCode, 2);
    std::filesystem::remove_all(dir);
}

TEST(CheckCli, OneModuleOfTheSample) {
    ProcessResult r = Cli({"check", KESTA_SAMPLES "/1cv7.md", "45/form"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, "45/form:51:2: K002 Процедура «ПересчитатьСумму» вызывается раньше своего определения "
                     "(строка 55), а объявления Далее перед вызовом нет\n");
    r = Cli({"check", KESTA_SAMPLES "/1cv7.md", "99/form"});
    EXPECT_EQ(r.exitCode, 2);
    r = Cli({"check", "--sarif", KESTA_SAMPLES "/1cv7.md", "45/form"});
    EXPECT_NE(r.out.find("\"uri\": \"%D0%94%D0%BE%D0%BA%D1%83%D0%BC%D0%B5%D0%BD%D1%82%D1%8B/"),
              std::string::npos)
        << r.out;
}

} // namespace
} // namespace kesta
