// Damaged files through the command line: every kind of damage is listed on
// stderr by its place and the exit code is 3, while whatever could be read is
// printed and exported as it stands; an intact file says nothing new.
#include "platform/Cp1251.h"

#include "CompoundWriter.h"
#include "DamagedFiles.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace kesta {
namespace {

namespace fs = std::filesystem;
using testing::Harm;
using testing::ProcessResult;

ProcessResult Cli(const std::vector<std::string>& args) { return testing::RunProgram(KESTA_CLI, args); }

// An empty part is found in any text, so table rows with an empty expectation do not check that
// output.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A damage line starts with the place: the section, the object, the module and its address, as the
// module command takes it.
const std::string kModule36 = "Справочник Склады — Модуль формы [36/form]: ";

TEST(ConfigDamage, EachKindIsListedByPlaceAndExitsThree) {
    // The damage in the cut cases comes after the last byte of the text, so the whole text is
    // still expected, and its length in code page 1251 is the number in the message.
    const std::string form36 = testing::ModuleText("Subconto_Number36 WorkBook");
    const std::string cut = std::to_string(form36.size()) + " байт";
    // What is left of module 36. Whole reads without complaint; Cut gives its text together with a
    // damage line; None is still known but yields no text; Lost has no element left, so its
    // address leads nowhere.
    enum class Module36 { Whole, Cut, None, Lost };
    // Each row does one kind of harm and names the damage line that tree and export must print.
    // The object number 2147483648 is one more than a signed 32-bit integer can hold, so that
    // element is skipped while module 36 stays whole.
    struct {
        Harm harm;
        std::string line; // on stderr for tree and export
        Module36 module36;
    } cases[] = {
        {Harm::UnreadableStream,
         kModule36 + "поток не читается (прочитано 0 из 2147483632 байт), текст не получен", Module36::None},
        {Harm::BadCompressedData, kModule36 + "сжатые данные повреждены, текст не получен", Module36::None},
        {Harm::BrokenCompressedData, kModule36 + "сжатые данные повреждены, текст обрезан после " + cut,
         Module36::Cut},
        {Harm::CompressedDataEndsEarly, kModule36 + "сжатые данные обрываются, текст обрезан после " + cut,
         Module36::Cut},
        {Harm::UnreachableElement, "«Subconto_Number36» (запись каталога ", Module36::Lost},
        {Harm::OtherType,
         "Subconto/Subconto_Number36: элемент не открывается (Subconto_Number36 other  type)",
         Module36::Lost},
        {Harm::NumberOutOfRange,
         "Subconto/Subconto_Number2147483648: номер объекта в имени вне допустимого диапазона, "
         "элемент пропущен",
         Module36::Whole},
        {Harm::MetadataUnreadable,
         "Metadata/Main MetaData Stream: метаданные не прочитаны, модули показаны по именам "
         "хранилищ (поток не читается)",
         Module36::Whole},
        {Harm::MetadataUnbalanced,
         "Metadata/Main MetaData Stream: текст метаданных поврежден: лишняя закрывающая скобка, записи после "
         "нее не прочитаны; модулей без записей, показанных по именам хранилищ: 1",
         Module36::Whole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string dir = testing::MakeTempDir();
        const std::string file = testing::WriteDamagedConfiguration(dir, c.harm);

        ProcessResult r = Cli({"tree", file});
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_TRUE(Has(r.err, "kesta-cli: " + c.line)) << r.err;
        // The closing line counts the damaged places, and one harm must count once, even where it
        // has several effects.
        EXPECT_TRUE(Has(r.err, "прочитано частично - 1\n")) << r.err;
        // Without metadata there are no sections or captions: the storage names stand directly
        // under the base, indented by two spaces and not four.
        EXPECT_TRUE(
            Has(r.out, c.harm == Harm::MetadataUnreadable ? "  Subconto_Number35\n" : "    Сотрудники\n"))
            << r.out;
        // Module 35 is a neighbour of the damaged one and must come through in each case.
        EXPECT_TRUE(Has(r.out, "Модуль формы [35/form]\n")) << r.out;

        r = Cli({"export", file, dir + "/out"});
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_TRUE(Has(r.err, "kesta-cli: " + c.line)) << r.err;
        EXPECT_EQ(testing::ReadBytes(dir + "/out/Глобальный модуль.txt"),
                  cp1251::ToUtf8(testing::ModuleText("global")));
        // The export folders follow the captions of the tree, so without metadata they too are
        // named after the storages.
        const std::string folder35 =
            c.harm == Harm::MetadataUnreadable ? "/out/Subconto_Number35" : "/out/Справочники/Сотрудники";
        EXPECT_EQ(testing::ReadBytes(dir + folder35 + "/Модуль формы.txt"),
                  cp1251::ToUtf8(testing::ModuleText("Subconto_Number35 form")));
        const std::string file36 =
            dir +
            (c.harm == Harm::MetadataUnreadable ? "/out/Subconto_Number36" : "/out/Справочники/Склады") +
            "/Модуль формы.txt";
        // A module without any text gets no file at all; an empty one could be taken for a module
        // that really is empty.
        EXPECT_EQ(fs::exists(file36), c.module36 == Module36::Whole || c.module36 == Module36::Cut);
        if (fs::exists(file36)) {
            EXPECT_EQ(testing::ReadBytes(file36), cp1251::ToUtf8(form36));
        }

        // Unlike tree and export, this command answers for one module. If that module reads whole,
        // damage elsewhere in the configuration is not mentioned here and the code is 0.
        r = Cli({"module", "--cp1251", file, "36/form"});
        switch (c.module36) {
        case Module36::Whole:
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.out, form36);
            EXPECT_EQ(r.err, "");
            break;
        case Module36::Cut:
        case Module36::None:
            EXPECT_EQ(r.exitCode, 3);
            EXPECT_EQ(r.out, c.module36 == Module36::Cut ? form36 : "");
            EXPECT_TRUE(Has(r.err, "kesta-cli: " + c.line)) << r.err;
            break;
        case Module36::Lost:
            // In an intact file an address without a module gives code 2. Here the module may have
            // been lost with the damage, so the code is 3 and the damage is listed next to the
            // message.
            EXPECT_EQ(r.exitCode, 3);
            EXPECT_EQ(r.out, "");
            EXPECT_TRUE(Has(r.err, "нет модуля 36/form; файл поврежден")) << r.err;
            EXPECT_TRUE(Has(r.err, "kesta-cli: " + c.line)) << r.err;
            break;
        }
        r = Cli({"schema", file, "36/form"});
        // The schema follows the same rule: a cut module counts as damaged, even though its text
        // is complete enough to draw.
        EXPECT_EQ(r.exitCode, c.module36 == Module36::Whole ? 0 : 3);
    }
}

TEST(ConfigDamage, AnIntactFileSaysNothingNew) {
    const std::string dir = testing::MakeTempDir();
    // The same generator without harm is the control: it shows that the messages of the other
    // tests come from the damage and not from the way the files are built.
    const std::string file = testing::WriteDamagedConfiguration(dir, Harm::None);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"tree", file},
                                                 {"module", file, "36/form"},
                                                 {"schema", file, "global"},
                                                 {"export", file, dir + "/out"}}) {
        SCOPED_TRACE(args[0]);
        const ProcessResult r = Cli(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
    }
}

// A cut link to the metadata loses it, and whatever hung beside it in the
// directory's tree: the modules that are left are listed and exported under
// their storages' names, and nothing says the file is no configuration.
TEST(ConfigDamage, LostMetadataStillListsTheModules) {
    const std::string dir = testing::MakeTempDir();
    const std::string file = testing::WriteDamagedConfiguration(dir, Harm::MetadataCutOff);
    ProcessResult r = Cli({"tree", file});
    EXPECT_EQ(r.exitCode, 3);
    // Two lines are expected, one for the directory entry that cannot be reached and one for what
    // its loss means for the names of the modules.
    EXPECT_TRUE(Has(r.err, "kesta-cli: «Metadata» (запись каталога ")) << r.err;
    EXPECT_TRUE(Has(r.err, "kesta-cli: Metadata/Main MetaData Stream: метаданные не прочитаны, модули "
                           "показаны по именам хранилищ (потока Main MetaData Stream нет)"))
        << r.err;
    EXPECT_FALSE(Has(r.err, "это не конфигурация")) << r.err;
    r = Cli({"export", file, dir + "/out"});
    EXPECT_EQ(r.exitCode, 3);
    // The number of surviving modules is not fixed here; the files on disk are counted and must
    // agree with the number the program reports. The check for more than none keeps an empty
    // export from agreeing with a report of zero.
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir + "/out")) files += entry.is_regular_file();
    EXPECT_GT(files, 0u);
    EXPECT_TRUE(Has(r.out, "записано модулей: " + std::to_string(files) + " ")) << r.out;
}

TEST(ConfigDamage, TheGlobalModuleIsToldNotMissing) {
    const std::string dir = testing::MakeTempDir();
    const std::string file = testing::WriteDamagedConfiguration(dir, Harm::GlobalUnreadable);
    // The global module has no object or section, so its place is just the caption and the
    // address.
    const std::string line = "kesta-cli: Глобальный модуль [global]: поток не читается";
    ProcessResult r = Cli({"module", file, "global"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_TRUE(Has(r.err, line)) << r.err;
    r = Cli({"export", file, dir + "/out"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_TRUE(Has(r.err, line)) << r.err;
    // The unreadable module leaves no file, and the four other modules are still written and
    // counted.
    EXPECT_FALSE(fs::exists(dir + "/out/Глобальный модуль.txt"));
    EXPECT_TRUE(Has(r.out, "записано модулей: 4 ")) << r.out;
}

// The module is exported as far as it reads, also when another element of
// the report is lost, and the list names the module by its address.
TEST(ConfigDamage, ExternalReportsExportTheirModuleAndTellItsDamage) {
    const std::string text = testing::ModuleText("report");
    struct {
        // The stored bytes go into the module's stream as they are, and lostEntry also breaks the
        // way to another element. The length 11 in the bad row counts three control bytes, seven
        // letters and the final zero, which a plain literal would drop. An empty stream is an
        // empty module and gets a file; broken data with no text does not.
        const char* name;
        std::string stored;
        bool lostEntry;
        const char* line; // of the damage list; none for an intact report
        bool written;
    } cases[] = {
        {"intact", testing::DeflateRaw(text), false, nullptr, true},
        {"cut", testing::DeflateWithoutEnd(text, false), false,
         "Модуль внешнего отчета [report]: сжатые данные", true},
        {"bad", std::string("\x07\x01\x02garbage\x00", 11), false,
         "Модуль внешнего отчета [report]: сжатые данные", false},
        {"another element lost", testing::DeflateRaw(text), true, "«Form» (запись каталога ", true},
        {"empty module, another element lost", "", true, "«Form» (запись каталога ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = testing::MakeTempDir();
        const std::string file = testing::WriteExternalReport(dir, c.stored, c.lostEntry);
        const std::string expected = c.stored.empty() ? "" : text;
        // A row with a damage line must exit with 3, also when the module itself reads whole and
        // only another element is lost.
        const int code = c.line ? 3 : 0;
        ProcessResult r = Cli({"export", file, dir + "/out"});
        EXPECT_EQ(r.exitCode, code) << r.err;
        const std::string written = dir + "/out/Модуль внешнего отчета.txt";
        EXPECT_EQ(fs::exists(written), c.written);
        if (c.written) {
            EXPECT_EQ(testing::ReadBytes(written), cp1251::ToUtf8(expected));
        }
        EXPECT_TRUE(Has(r.out, c.written ? "записано модулей: 1 " : "записано модулей: 0 ")) << r.out;
        // The module command repeats what the export showed: the same code, the same text, and
        // nothing on stderr for the intact report alone.
        r = Cli({"module", "--cp1251", file});
        EXPECT_EQ(r.exitCode, code) << r.err;
        EXPECT_EQ(r.out, c.written ? expected : "");
        EXPECT_EQ(r.err.empty(), !c.line) << r.err;
        if (c.line) {
            EXPECT_TRUE(Has(r.err, std::string("kesta-cli: ") + c.line)) << r.err;
        }
    }
}

// Every command that reads a damaged file prints what it could, lists the
// damage on stderr with the closing count and exits 3, a search that finds
// nothing included.
TEST(ConfigDamage, EveryCommandTellsTheDamageAndExitsThree) {
    const std::string dir = testing::MakeTempDir();
    // Each generated file gets a temporary folder of its own, so the intact and the damaged
    // configuration can be compared by diff.
    const std::string intact = testing::WriteDamagedConfiguration(testing::MakeTempDir(), Harm::None);
    const std::string cut =
        testing::WriteDamagedConfiguration(testing::MakeTempDir(), Harm::CompressedDataEndsEarly);
    // With the link from the root cut, no module can be reached. The commands must still say that
    // the file is damaged instead of reporting an empty result with code 0.
    const std::string rootCut = testing::WriteDamagedConfiguration(testing::MakeTempDir(), Harm::RootLinkCut);
    const std::string report = testing::WriteExternalReport(
        testing::MakeTempDir(), testing::DeflateWithoutEnd(testing::ModuleText("report"), false));
    const std::string cutLine = kModule36 + "сжатые данные обрываются, текст обрезан после ";
    // Only the common part of the line is given, because the elements that the cut loses are not
    // the point here.
    const std::string rootLine = "(запись каталога ";
    const std::string reportLine =
        "Модуль внешнего отчета [report]: сжатые данные обрываются, текст обрезан после ";
    // Rows with an empty out have nothing certain to print, such as a search without hits. The
    // diff of the report with itself finds no difference but must still exit with 3.
    struct {
        std::vector<std::string> args;
        std::string line; // a part of a line of the damage list
        std::string out;  // a part of what was printed all the same
    } cases[] = {
        {{"search", cut, "П0("}, cutLine, "35/form:2: Процедура П0()"},
        {{"search", cut, "нет такого"}, cutLine, ""},
        {{"search", "--json", cut, "П0("}, cutLine, "\"hits_count\": 5"},
        {{"usages", cut, "П1"}, cutLine, ""},
        {{"procs", cut}, cutLine, "36/form:2: Процедура П0"},
        {{"metrics", cut}, cutLine, "[36/form]"},
        {{"diff", intact, cut}, cutLine, ""},
        {{"diff", cut, intact, "36/form"}, cutLine, ""},
        {{"search", rootCut, "П0("}, rootLine, ""},
        {{"procs", rootCut}, rootLine, ""},
        {{"metrics", rootCut}, rootLine, ""},
        {{"diff", intact, rootCut}, rootLine, ""},
        {{"usages", rootCut, "П1"}, rootLine, ""},
        {{"module", rootCut, "global"}, rootLine, ""},
        {{"export", rootCut, dir + "/root"}, rootLine, "записано модулей: 0"},
        {{"module", report}, reportLine, "Процедура П0()"},
        {{"procs", report}, reportLine, "report:2: Процедура П0"},
        {{"metrics", report}, reportLine, "Модуль внешнего отчета"},
        {{"search", report, "П0("}, reportLine, "report:2: Процедура П0()"},
        {{"search", report, "нет такого"}, reportLine, ""},
        {{"usages", report, "П1"}, reportLine, ""},
        {{"diff", report, report}, reportLine, ""},
        {{"export", report, dir + "/report"}, reportLine, "записано модулей: 1"},
    };
    for (const auto& c : cases) {
        std::string traced;
        for (const std::string& a : c.args) traced += a + " ";
        SCOPED_TRACE(traced);
        const ProcessResult r = Cli(c.args);
        EXPECT_EQ(r.exitCode, 3) << r.err;
        EXPECT_TRUE(Has(r.err, c.line)) << r.err;
        EXPECT_TRUE(Has(r.err, "файл поврежден и прочитан не полностью")) << r.err;
        // The damage list already tells of the broken data, so this other wording must not appear
        // as well.
        EXPECT_FALSE(Has(r.err, "не распаковывается")) << r.err;
        EXPECT_TRUE(Has(r.out, c.out)) << r.out;
    }
}

// A metadata text whose braces do not balance is damage: the tree and the
// export tell it, and the modules whose records it lost are still listed and
// written, under the names of their storages.
TEST(ConfigDamage, BrokenMetadataTextIsToldAndLosesNoModule) {
    // The faults follow from counting braces. In the first text the brace missing before "36"
    // makes the very last one surplus, so nothing is lost after it and only module 36 has no
    // record. In the second the surplus brace closes the root before Documents, so document 40
    // loses its record. In the third the root and Documents stay open, which gives 2.
    struct {
        const char* name;
        const char* metadata;
        const char* fault;
        const char* folder36; // where the export writes 36/form
    } cases[] = {
        {"a lost opening brace",
         "{\"MainDataContDef\",\"\",{\"SbCnts\",{\"35\",\"Сотрудники\"},\"36\",\"Склады\"}},"
         "{\"Documents\",{\"40\",\"Приход\"}}}",
         "лишняя закрывающая скобка; модулей без записей, показанных по именам хранилищ: 1",
         "Subconto_Number36"},
        {"an extra closing brace",
         "{\"MainDataContDef\",\"\",{\"SbCnts\",{\"35\",\"Сотрудники\"},{\"36\",\"Склады\"}}}},"
         "{\"Documents\",{\"40\",\"Приход\"}}}",
         "лишняя закрывающая скобка, записи после нее не прочитаны; модулей без записей, показанных по "
         "именам хранилищ: 1",
         "Справочники/Склады"},
        {"an unclosed brace",
         "{\"MainDataContDef\",\"\",{\"SbCnts\",{\"35\",\"Сотрудники\"},{\"36\",\"Склады\"}},"
         "{\"Documents\",{\"40\",\"Приход\"}",
         "не закрыто фигурных скобок: 2", "Справочники/Склады"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = testing::MakeTempDir();
        testing::CompoundWriter writer;
        writer.AddStream("Metadata/Main MetaData Stream",
                         testing::MetadataStreamBytes(testing::Cp(c.metadata)));
        // The text of each module is its own path. It is plain ASCII, so the exported UTF-8 can be
        // compared with it directly.
        for (const char* path : {"Subconto/Subconto_Number35/WorkBook", "Subconto/Subconto_Number36/WorkBook",
                                 "Document/Document_Number40/WorkBook"})
            writer.AddStream(std::string(path) + "/MD Programm text", testing::DeflateRaw(testing::Cp(path)));
        const std::string file = dir + "/1cv7.md";
        ASSERT_TRUE(writer.Write(file));
        // The line break at the end makes the match cover the end of the message, so an extra
        // remark after the expected fault fails.
        const std::string line =
            "kesta-cli: Metadata/Main MetaData Stream: текст метаданных поврежден: " + std::string(c.fault) +
            "\n";

        ProcessResult r = Cli({"tree", file});
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_TRUE(Has(r.err, line)) << r.err;
        EXPECT_TRUE(Has(r.out, "Модуль формы [36/form]")) << r.out;
        r = Cli({"export", file, dir + "/out"});
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_TRUE(Has(r.err, line)) << r.err;
        EXPECT_TRUE(Has(r.out, "записано модулей: 3 ")) << r.out;
        // Module 36 goes under its caption if its record was read, and under its storage name if
        // not.
        EXPECT_EQ(testing::ReadBytes(dir + "/out/" + c.folder36 + "/Модуль формы.txt"),
                  "Subconto/Subconto_Number36/WorkBook");
        r = Cli({"search", file, "WorkBook"});
        EXPECT_EQ(r.exitCode, 3);
        // "WorkBook" occurs once in each of the three modules, so three lines mean that the search
        // also reached the module without a record.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3) << r.out;
    }
}

} // namespace
} // namespace kesta
