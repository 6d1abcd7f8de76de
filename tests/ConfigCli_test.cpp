// kesta-cli tree, module, schema and export on generated configurations and on
// the sample: outputs, errors, safe export names, and files left untouched.
#include "config/ModuleExport.h"
#include "platform/Cp1251.h"

#include "CompoundWriter.h"
#include "TestFiles.h"
#include "UnopenableFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <fcntl.h>
#include <sys/stat.h>

namespace kesta {
namespace {

namespace fs = std::filesystem;
using testing::Cp;
using testing::ProcessResult;
using testing::RunProgram;

// The records numbered 35 to 42 match the storages that WriteConfiguration fills. Their names
// strain the export: one climbs out of its folder, one starts with a dot, one holds both path
// separators and a control byte, one is empty and two are equal. A record added here also needs
// its lines in kTree.
const char* const kMetadata =
    "{\"MainDataContDef\",\"\",\r\n"
    "{\"Consts\",{\"3\",\"Ставка\"}},\r\n"
    "{\"SbCnts\",{\"35\",\"Сотрудники\",\"\",{\"Params\",{\"60\",\"Оклад\"}}},"
    "{\"36\",\"../../evil\"},{\"37\",\".hidden\"},{\"38\",\"a/b\\c\x01\"},{\"39\",\"\"},"
    "{\"41\",\"Дубль\"},{\"42\",\"Дубль\"}},\r\n"
    "{\"Documents\",{\"40\",\"Приход\"}}\r\n"
    "}\r\n";

// Each level is indented by two spaces, and %s takes the path of the file. Eleven lines carry a
// module address in brackets; the global module has no line, which is why the export counts
// twelve. Record 39 has an empty name and leaves a line of four bare spaces that an editor must
// not trim.
const char* const kTree = "База: %s\n"
                          "  Константы\n"
                          "    Ставка\n"
                          "  Справочники\n"
                          "    Сотрудники\n"
                          "      Модуль формы [35/form]\n"
                          "      Модуль формы гр. [35/groupform]\n"
                          "      Реквизиты\n"
                          "        Оклад\n"
                          "    ../../evil\n"
                          "      Модуль формы [36/form]\n"
                          "    .hidden\n"
                          "      Модуль формы [37/form]\n"
                          "    a/b\\c\x01\n"
                          "      Модуль формы [38/form]\n"
                          "    \n"
                          "      Модуль формы [39/form]\n"
                          "    Дубль\n"
                          "      Модуль формы [41/form]\n"
                          "    Дубль\n"
                          "      Модуль формы [42/form]\n"
                          "  Документы\n"
                          "    Приход\n"
                          "      Модуль формы [40/form]\n"
                          "      Модуль документа [40/document]\n"
                          "      Описание [40/description]\n";

// The name in the first line makes each text unique, so a comparison also tells which stream was
// read. The condition in the body gives the schema command something to draw. The result is in
// code page 1251 with CRLF line ends, so tests convert it before comparing it with UTF-8 output.
std::string Module(const std::string& name) {
    return Cp("// " + name +
              "\r\nПроцедура П()\r\n\tЕсли 1 Тогда\r\n\t\tА = 1;\r\n\tКонецЕсли;\r\n"
              "КонецПроцедуры\r\n");
}

// A configuration as 1C:Enterprise lays it out, with the modules named in
// their own first line.
std::string WriteConfiguration(const std::string& dir, int sectorShift = 9) {
    // The shift is the power of two of the sector size: 9 gives 512 bytes and 12 gives 4096.
    testing::CompoundWriter writer(sectorShift);
    writer.AddStream("Metadata/Main MetaData Stream", testing::MetadataStreamBytes(Cp(kMetadata)));
    writer.AddStream("TypedText/ModuleText_Number1/MD Programm text", testing::DeflateRaw(Module("global")));
    // The path is both the place and the name in the text: the module stored under
    // Subconto/Subconto_Number35 begins with "// Subconto/Subconto_Number35". Expected values must
    // therefore pass the whole path to Module. Number 35 appears twice, under Subconto for its
    // form and under SubFolder for its group form.
    for (const char* path :
         {"Subconto/Subconto_Number35", "SubFolder/SubFolder_Number35", "Subconto/Subconto_Number36",
          "Subconto/Subconto_Number37", "Subconto/Subconto_Number38", "Subconto/Subconto_Number39",
          "Subconto/Subconto_Number41", "Subconto/Subconto_Number42", "Document/Document_Number40"})
        writer.AddStream(std::string(path) + "/WorkBook/MD Programm text", testing::DeflateRaw(Module(path)));
    // The module of document 40 lies under TypedText and not in the document's own storage; only
    // the number ties the two together. Its text names Transact_Number40 without a path, unlike
    // the forms above.
    writer.AddStream("TypedText/Transact_Number40/MD Programm text",
                     testing::DeflateRaw(Module("Transact_Number40")));
    // This stream is stored as plain text without deflate, so a reader that insists on unpacking
    // would lose the description.
    writer.AddStream("TypedText/UserHelp_Number40/MD Programm text", Cp("Справка, не сжата"));
    const std::string file = dir + "/1cv7.md";
    std::string error;
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns a string. After a failed write the path is still returned, and the
    // commands run on it fail in turn.
    EXPECT_TRUE(writer.Write(file, &error)) << error;
    return file;
}

// Replaces the first %s and nothing else, so percent signs in the argument are harmless. The
// format must contain %s: otherwise find gives npos and replace throws std::out_of_range.
std::string Printf(const char* format, const std::string& arg) {
    std::string out = format;
    out.replace(out.find("%s"), 2, arg);
    return out;
}

// KESTA_CLI comes from the build and names the program to run. The arguments start with the
// command, without the program's own name.
ProcessResult Cli(const std::vector<std::string>& args) { return RunProgram(KESTA_CLI, args); }

TEST(ConfigCli, TreeShowsCaptionsAndModuleAddresses) {
    // These are the two sector sizes of the compound file format, 512 and 4096 bytes. The tree
    // must come out the same for both.
    for (int shift : {9, 12}) {
        SCOPED_TRACE(shift);
        const std::string file = WriteConfiguration(testing::MakeTempDir(), shift);
        const ProcessResult r = Cli({"tree", file});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(testing::GoldenDiff(Printf(kTree, file), r.out, false), "");
    }
}

// A parent is the index of an earlier node in the same list, so the order of the nodes is part of
// the format. Counting from 0, the base is 0, Константы 1, Ставка 2, Справочники 3 and Сотрудники
// 4; the form module of Сотрудники therefore has parent 4.
TEST(ConfigCli, TreeAsJsonListsNodesWithTheirParents) {
    const std::string file = WriteConfiguration(testing::MakeTempDir());
    const ProcessResult text = Cli({"tree", file}), json = Cli({"tree", "--json", file});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    const std::string head = "{\"nodes\":[\n{\"parent\":null,\"caption\":\"База: " + file +
                             "\"},\n"
                             "{\"parent\":0,\"caption\":\"Константы\"},\n"
                             "{\"parent\":1,\"caption\":\"Ставка\"},\n"
                             "{\"parent\":0,\"caption\":\"Справочники\"},\n"
                             "{\"parent\":3,\"caption\":\"Сотрудники\"},\n"
                             "{\"parent\":4,\"caption\":\"Модуль формы\",\"address\":\"35/form\"},\n";
    EXPECT_EQ(json.out.substr(0, head.size()), head);
    EXPECT_NE(json.out.find("{\"parent\":3,\"caption\":\"a/b\\\\c\\u0001\"},\n"), std::string::npos)
        << json.out;
    // The last node is followed by a line break without a comma, as JSON demands.
    EXPECT_EQ(json.out.substr(json.out.size() - 4), "\n]}\n");
    // There is one line per node, as in the text, plus the opening and the closing line: the 26
    // lines of kTree become 28.
    EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'),
              std::count(text.out.begin(), text.out.end(), '\n') + 2);
}

// Help wins over the check of the arguments: "export x.md -h" lacks the folder but still gives
// help and code 0. A call without arguments is an error with code 2. Its empty start matches any
// output, so that case checks the code alone.
TEST(ConfigCli, HelpAndVersion) {
    struct {
        std::vector<std::string> args;
        int code;
        std::string start; // of stdout
    } cases[] = {
        {{"--version"}, 0, "kesta-cli " KESTA_VERSION "\n"},
        {{"--help"}, 0, "Использование: kesta-cli КОМАНДА"},
        {{"tree", "--help"}, 0, "Использование: kesta-cli tree [--json] ФАЙЛ.md"},
        {{"export", "x.md", "-h"}, 0, "Использование: kesta-cli export"},
        {{}, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
        const ProcessResult r = Cli(c.args);
        EXPECT_EQ(r.exitCode, c.code);
        EXPECT_EQ(r.out.substr(0, c.start.size()), c.start);
    }
}

TEST(ConfigCli, ModulePrintsTextByAddress) {
    const std::string file = WriteConfiguration(testing::MakeTempDir());
    // The expected text is kept in code page 1251 and serves twice: converted to UTF-8 for the
    // default output, and byte for byte for --cp1251.
    struct {
        std::vector<std::string> args;
        std::string out; // code page 1251
    } cases[] = {
        {{"module", file, "global"}, Module("global")},
        {{"module", file, "35/form"}, Module("Subconto/Subconto_Number35")},
        {{"module", file, "35/groupform"}, Module("SubFolder/SubFolder_Number35")},
        {{"module", file, "40/document"}, Module("Transact_Number40")},
        {{"module", file, "40/description"}, Cp("Справка, не сжата")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[2]);
        ProcessResult r = Cli(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, cp1251::ToUtf8(c.out));
        std::vector<std::string> exact = c.args;
        // The option goes right behind the command, which gives for example "module --cp1251 FILE
        // global".
        exact.insert(exact.begin() + 1, "--cp1251");
        r = Cli(exact);
        EXPECT_EQ(r.out, c.out);
    }
}

// The same bytes reach the schema command by two ways, as a text file and as module 35/form of the
// configuration. Comparing the two outputs avoids a stored picture of the schema and still covers
// the gap, JSON and code page options.
TEST(ConfigCli, SchemaOfAConfigurationModuleIsTheSchemaOfItsText) {
    const std::string dir = testing::MakeTempDir();
    const std::string file = WriteConfiguration(dir);
    testing::WriteBytes(dir + "/m.txt", Module("Subconto/Subconto_Number35"));
    // The first element spells out its type because the element type of the list is deduced from
    // it; the bare braces after it could not supply one.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--gap", "3"}, {"--json"}, {"--cp1251", "--gap", "20"}}) {
        std::vector<std::string> fromText = {"schema"}, fromConfig = {"schema"};
        fromText.insert(fromText.end(), options.begin(), options.end());
        fromConfig.insert(fromConfig.end(), options.begin(), options.end());
        fromText.push_back(dir + "/m.txt");
        fromConfig.insert(fromConfig.end(), {file, "35/form"});
        const ProcessResult expected = Cli(fromText), actual = Cli(fromConfig);
        EXPECT_EQ(actual.exitCode, 0) << actual.err;
        EXPECT_EQ(actual.out, expected.out);
        // Equal outputs would also satisfy the test if both lacked a drawing, so the mark of a
        // condition must be there.
        EXPECT_NE(actual.out.find("1i_"), std::string::npos);
    }
}

TEST(ConfigCli, ExternalReportNeedsNoAddress) {
    const std::string dir = testing::MakeTempDir();
    testing::CompoundWriter writer;
    // An external report keeps both streams at the root, without the Metadata and TypedText
    // storages of a configuration. It has a single module, so the commands take the file alone.
    writer.AddStream("Main MetaData Stream", testing::MetadataStreamBytes("{}"));
    writer.AddStream("MD Programm text", testing::DeflateRaw(Module("report")));
    ASSERT_TRUE(writer.Write(dir + "/r.ert"));
    ProcessResult r = Cli({"module", "--cp1251", dir + "/r.ert"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, Module("report"));
    testing::WriteBytes(dir + "/r.txt", Module("report"));
    const ProcessResult fromText = Cli({"schema", "--cp1251", "--gap", "3", dir + "/r.txt"});
    r = Cli({"schema", "--cp1251", "--gap", "3", dir + "/r.ert"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, fromText.out);
    // With --gap 3 the statement stands three spaces behind the mark. The search text is built in
    // code page 1251 because the output is asked for in it.
    EXPECT_NE(r.out.find("1i_   " + Cp("А = 1;")), std::string::npos);
}

TEST(ConfigCli, FilesThatDoNotOpenFailWithAMessage) {
    const std::string dir = testing::MakeTempDir();
    const std::string config = WriteConfiguration(dir);
    testing::WriteBytes(dir + "/text.md", "Процедура А()\r\n");
    // This is a well-formed compound file with no stream that the program knows. It opens, and the
    // commands must then complain about what it holds.
    testing::CompoundWriter writer;
    writer.AddStream("Something/else", "x");
    ASSERT_TRUE(writer.Write(dir + "/empty.md"));
    // The messages separate an address that cannot be parsed from one that names nothing.
    // 35/document is well formed but has no module, while 0/form has a number out of range,
    // 35/dialog an unknown kind and 35 no kind. A missing address is an error for a configuration,
    // but for other files it means the module of an external report.
    struct {
        std::vector<std::string> args;
        int code;
        std::string message;
    } cases[] = {
        {{"tree", dir + "/empty.md"}, 2, "нет ни метаданных, ни модулей"},
        {{"module", config, "35/document"}, 2, "нет модуля 35/document"},
        {{"module", config, "0/form"}, 2, "адрес модуля \"0/form\" не понят"},
        {{"module", config, "35/dialog"}, 2, "не понят"},
        {{"module", config, "35"}, 2, "не понят"},
        {{"module", config}, 2, "для конфигурации нужен адрес модуля"},
        {{"module", dir + "/empty.md"}, 2, "нет модуля внешнего отчета"},
        {{"tree"}, 2, "нужен один файл"},
        {{"tree", config, "--x"}, 2, "неизвестный параметр \"--x\""},
        {{"export", config}, 2, "нужны файл конфигурации и папка"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.message);
        const ProcessResult r = Cli(c.args);
        EXPECT_EQ(r.exitCode, c.code);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // An error must leave stdout empty, so that a redirected output does not hold the message.
        EXPECT_EQ(r.out, "");
    }
}

// Every command that opens a file names it and the cause in Russian; the
// core's English texts stay out of the message.
TEST(ConfigCli, FilesThatDoNotOpenNameTheCause) {
    // The lookup below uses at(), which throws for a code without an entry. A new kind of
    // unopenable file thus fails the test until its Russian text is added here.
    const std::map<ErrorCode, std::string> cause = {
        {ErrorCode::FileMissing, "файл не найден"},
        {ErrorCode::IsFolder, "это папка, а не файл"},
        {ErrorCode::NotRegularFile, "это не обычный файл (устройство или канал)"},
        {ErrorCode::CannotRead, "файл не удается прочитать (нет прав доступа или ошибка чтения)"},
        {ErrorCode::EmptyFile, "файл пуст"},
        {ErrorCode::NotCompound, "это не файл 1С:Предприятия (не составной файл OLE)"},
        {ErrorCode::Damaged, "файл поврежден: его структуру не удается прочитать"},
    };
    const std::string dir = testing::MakeTempDir();
    for (const testing::UnopenableFile& file : testing::MakeUnopenableFiles(dir)) {
        // The whole of stderr is compared, so a second message or an added English text fails.
        // This also holds for diff, which gets the same bad file twice and must report it once.
        const std::string message =
            "kesta-cli: не удалось открыть \"" + file.path + "\": " + cause.at(file.code) + "\n";
        std::vector<std::vector<std::string>> commands = {
            {"tree", file.path},
            {"module", file.path},
            {"module", file.path, "global"},
            {"schema", file.path, "1/form"},
            {"export", file.path, dir + "/out"},
            {"search", file.path, "А"},
            {"usages", file.path, "А"},
            {"procs", file.path},
            {"metrics", file.path, "global"},
            {"diff", file.path, file.path},
        };
        // A file that is not a compound file is read as module text.
        if (file.code != ErrorCode::NotCompound && file.code != ErrorCode::EmptyFile)
            commands.push_back({"schema", file.path});
        for (const auto& args : commands) {
            // The number of arguments tells the runs of module with and without an address apart.
            SCOPED_TRACE(file.name + ": " + args[0] + " " + std::to_string(args.size()));
            const ProcessResult r = Cli(args);
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_EQ(r.err, message);
            EXPECT_EQ(r.out, "");
        }
    }
    // The file is opened before the folder is made, so a failed export leaves no empty folder
    // behind.
    EXPECT_FALSE(fs::exists(dir + "/out"));
}

TEST(ConfigCli, ExportNamesAreMadeSafe) {
    // The flag says that an extension will follow the name. A final dot may then stay, as in "гр."
    // plus ".txt", while at the end of a whole name it becomes "_". The limit is 200 bytes of
    // UTF-8, not characters: 199 x and a two-byte Ж make 201, and the cut falls back to 199. For
    // device names the underscore goes before the first dot or the spaces ahead of it, since an
    // extension does not stop Windows from seeing the device. The string with a zero byte needs
    // its length given, or it would end at "nul".
    struct {
        std::string in;
        bool extension;
        std::string out;
    } cases[] = {
        {"Сотрудники", false, "Сотрудники"},
        {"..", false, "__"},
        {"../../evil", false, "___.._evil"},
        {".hidden", false, "_hidden"},
        {"a/b\\c\x01:*?\"<>|\x7f", false, "a_b_c_________"},
        {std::string("nul\0byte", 8), false, "nul_byte"},
        {"", false, "_"},
        {"Модуль формы гр.", false, "Модуль формы гр_"},
        {"Модуль формы гр.", true, "Модуль формы гр."},
        {"end. ", false, "end__"},
        {std::string(199, 'x') + "Ж", false, std::string(199, 'x')}, // not cut inside Ж
        {std::string(300, 'y'), false, std::string(200, 'y')},
        {std::string(199, 'z') + ". x", false, std::string(199, 'z') + "_"}, // cut, then the trailing dot
        // Names that Windows takes for devices, in any case, with any extension.
        {"CON", false, "CON_"},
        {"con", true, "con_"},
        {"Aux.txt", false, "Aux_.txt"},
        {"nul .x", false, "nul_ .x"},
        {"COM1", false, "COM1_"},
        {"lpt9", false, "lpt9_"},
        {"COM¹", false, "COM¹_"},
        {"CONOUT$", false, "CONOUT$_"},
        {"COM0", false, "COM0"},
        {"CONSOLE", false, "CONSOLE"},
        {"Касса CON", false, "Касса CON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(SafeFileName(c.in, c.extension), c.out);
    }
}

// Every regular file below `dir`, relative, with its contents.
std::map<std::string, std::string> Files(const fs::path& dir) {
    // The map sorts by name, so comparisons do not depend on the order in which the directory is
    // read.
    std::map<std::string, std::string> out;
    // The iterator does not descend into linked directories by default, and it throws if the
    // folder does not exist.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = testing::ReadBytes(e.path());
    return out;
}

TEST(ConfigCli, ExportWritesEveryModuleInsideTheFolder) {
    const std::string dir = testing::MakeTempDir();
    const std::string file = WriteConfiguration(dir);
    const fs::path out = fs::path(dir) / "sub" / "out";
    // The folder is prepared with a subfolder that the export needs, a foreign file that must
    // survive and an older global module that must be overwritten.
    fs::create_directories(out / "Справочники");
    testing::WriteBytes((out / "keep.txt").string(), "mine");
    testing::WriteBytes((out / "Глобальный модуль.txt").string(), "old");

    // The second run meets the files of the first. It must replace them and report the same count,
    // not treat them as name clashes and add " (2)".
    for (int run = 0; run < 2; ++run) {
        const ProcessResult r = Cli({"export", file, out.string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "записано модулей: 12 в \"" + out.string() + "\"\n");
    }
    const auto utf8 = [](const std::string& name) { return cp1251::ToUtf8(Module(name)); };
    // Thirteen files: the twelve modules and keep.txt. Cleaning makes "a/b\c" with its control
    // byte into "a_b_c_" and the empty name into "_". The second Дубль gets " (2)", because its
    // module would otherwise overwrite that of the first.
    const std::map<std::string, std::string> expected = {
        {"keep.txt", "mine"},
        {"Глобальный модуль.txt", utf8("global")},
        {"Справочники/Сотрудники/Модуль формы.txt", utf8("Subconto/Subconto_Number35")},
        {"Справочники/Сотрудники/Модуль формы гр..txt", utf8("SubFolder/SubFolder_Number35")},
        {"Справочники/___.._evil/Модуль формы.txt", utf8("Subconto/Subconto_Number36")},
        {"Справочники/_hidden/Модуль формы.txt", utf8("Subconto/Subconto_Number37")},
        {"Справочники/a_b_c_/Модуль формы.txt", utf8("Subconto/Subconto_Number38")},
        {"Справочники/_/Модуль формы.txt", utf8("Subconto/Subconto_Number39")},
        {"Справочники/Дубль/Модуль формы.txt", utf8("Subconto/Subconto_Number41")},
        {"Справочники/Дубль (2)/Модуль формы.txt", utf8("Subconto/Subconto_Number42")},
        {"Документы/Приход/Модуль формы.txt", utf8("Document/Document_Number40")},
        {"Документы/Приход/Модуль документа.txt", utf8("Transact_Number40")},
        {"Документы/Приход/Описание.txt", "Справка, не сжата"},
    };
    EXPECT_EQ(Files(out), expected);
    EXPECT_EQ(Files(fs::path(dir) / "sub").size(), expected.size()); // nothing beside `out`
}

TEST(ConfigCli, ExportNeverFollowsALinkOutOfTheFolder) {
    const std::string dir = testing::MakeTempDir();
    const std::string file = WriteConfiguration(dir);
    const fs::path out = fs::path(dir) / "out", elsewhere = fs::path(dir) / "elsewhere";
    fs::create_directories(out);
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, out / "Документы");
    // The target of this link does not exist. A check that follows links would find the place
    // free, and writing would then create target.txt in the other folder.
    fs::create_symlink(elsewhere / "target.txt", out / "Глобальный модуль.txt");

    const ProcessResult r = Cli({"export", file, out.string()});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("Документы: на месте папки стоит другой файл или ссылка"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Глобальный модуль.txt: на месте файла"), std::string::npos) << r.err;
    // Four modules are refused: the form, the document module and the description under Документы,
    // and the global module. The others are still written, although the exit code is 2.
    EXPECT_NE(r.err.find("не записано модулей: 4"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_TRUE(fs::exists(out / "Справочники/Сотрудники/Модуль формы.txt"));
}

TEST(ConfigCli, ExportReplacesAHardLinkInsteadOfWritingThroughIt) {
    const std::string dir = testing::MakeTempDir();
    const std::string file = WriteConfiguration(dir);
    const fs::path out = fs::path(dir) / "out", outside = fs::path(dir) / "outside.txt";
    fs::create_directories(out);
    testing::WriteBytes(outside.string(), "not yours");
    fs::create_hard_link(outside, out / "Глобальный модуль.txt");

    const ProcessResult r = Cli({"export", file, out.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(testing::ReadBytes(outside.string()), "not yours");
    // The count was 2 while the export folder held the second name. Writing into the existing file
    // would keep it at 2 and change the outside text; putting a new file in its place brings it
    // down to 1.
    EXPECT_EQ(fs::hard_link_count(outside), 1u);
    EXPECT_EQ(testing::ReadBytes((out / "Глобальный модуль.txt").string()), cp1251::ToUtf8(Module("global")));
}

TEST(ConfigCli, ExportNamesAreValidOnWindows) {
    // Names that differ only in case would be one file there; device names
    // would open the device.
    const std::string dir = testing::MakeTempDir();
    testing::CompoundWriter writer;
    // Numbers 35 and 36 differ only in case, 37 and 38 are device names, and 39 ends with a dot
    // and a space behind a forbidden colon.
    writer.AddStream(
        "Metadata/Main MetaData Stream",
        testing::MetadataStreamBytes(Cp("{\"SbCnts\",{\"35\",\"Касса\"},{\"36\",\"КАССА\"},"
                                        "{\"37\",\"CON\"},{\"38\",\"aux.txt\"},{\"39\",\"x:y. \"}}")));
    for (int n = 35; n <= 39; ++n)
        writer.AddStream("Subconto/Subconto_Number" + std::to_string(n) + "/WorkBook/MD Programm text",
                         testing::DeflateRaw(Module(std::to_string(n))));
    ASSERT_TRUE(writer.Write(dir + "/1cv7.md"));

    const ProcessResult r = Cli({"export", dir + "/1cv7.md", dir + "/out"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The names come in byte order, ASCII before Cyrillic and capitals before small letters. КАССА
    // is the later record and so gets the " (2)", although it sorts first.
    std::vector<std::string> names;
    for (const auto& [name, text] : Files(fs::path(dir) / "out")) names.push_back(name);
    // The top-level record stands for the folder itself.
    EXPECT_EQ(names, (std::vector<std::string>{"CON_/Модуль формы.txt", "aux_.txt/Модуль формы.txt",
                                               "x_y__/Модуль формы.txt", "КАССА (2)/Модуль формы.txt",
                                               "Касса/Модуль формы.txt"}));
}

TEST(ConfigCli, EndlessNestingPrintsAndExportsInBoundedSize) {
    const std::string dir = testing::MakeTempDir();
    const int depth = 5000;
    // Each brace opens a record inside the one before it, and only the innermost has a number and
    // a name.
    std::string metadata = std::string(depth, '{') + "\"35\",\"X\"" + std::string(depth, '}');
    testing::CompoundWriter writer;
    writer.AddStream("Metadata/Main MetaData Stream", metadata);
    writer.AddStream("Subconto/Subconto_Number35/WorkBook/MD Programm text",
                     testing::DeflateRaw(Module("deep")));
    ASSERT_TRUE(writer.Write(dir + "/deep.md"));

    ProcessResult r = Cli({"tree", dir + "/deep.md"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The levels run from 0 for the base to 5000 for the module, one line each, which gives 5001.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), depth + 1);
    // Beyond the cap the indent stays at 200 spaces and the level is written as a number in
    // parentheses.
    EXPECT_NE(r.out.find(std::string(200, ' ') + "(4999) X\n" + std::string(200, ' ') + "(5000) " +
                         "Модуль формы [35/form]\n"),
              std::string::npos);
    // The limit is 1,200,000 bytes. Two spaces for each level without a cap would add up to about
    // 25 million.
    EXPECT_LT(r.out.size(), size_t(depth) * 240);

    r = Cli({"export", dir + "/deep.md", dir + "/out"});
    // The tree may be any depth, but the export stops at 32 folders and counts the module as not
    // written, hence code 2.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("Модуль формы.txt: вложен глубже 32 папок, не записан"), std::string::npos) << r.err;
}

TEST(ConfigCli, TheConfigurationFileIsOnlyRead) {
    const std::string dir = testing::MakeTempDir();
    const std::string file = WriteConfiguration(dir);
    const std::string bytes = testing::ReadBytes(file);
    // A time far in the past makes a write visible, since it would set the current one. Both the
    // access and the modification time are set, but only the latter is compared, because reading
    // may change the former.
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    // Without write permission, a command that opens the file for writing fails for an ordinary
    // user, even if it would change nothing.
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);

    for (const std::vector<std::string>& args : {std::vector<std::string>{"tree", file},
                                                 {"module", file, "35/form"},
                                                 {"schema", file, "global"},
                                                 {"export", file, dir + "/out"}}) {
        SCOPED_TRACE(args[0]);
        EXPECT_EQ(Cli(args).exitCode, 0);
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
        EXPECT_EQ(testing::ReadBytes(file), bytes);
    }
}

TEST(ConfigCli, TheSampleConfigurationAndReport) {
    const std::string sample = KESTA_SAMPLES "/1cv7.md";
    ProcessResult tree = Cli({"tree", sample});
    ASSERT_EQ(tree.exitCode, 0) << tree.err;
    EXPECT_EQ(tree.out.rfind("База: " + sample + "\n", 0), 0u);
    EXPECT_NE(tree.out.find("\n  Справочники\n"), std::string::npos);
    EXPECT_NE(tree.out.find("\n  Документы\n"), std::string::npos);

    // Every module leaf of the tree prints, and export writes each of them.
    size_t leaves = 0;
    // For " [35/form]" the address starts two characters after the match and ends before the
    // bracket that closes the line. The step by one keeps the next search from finding the same
    // place again.
    for (size_t at = 0; (at = tree.out.find(" [", at)) != std::string::npos; ++at) {
        const size_t end = tree.out.find("]\n", at);
        const std::string address = tree.out.substr(at + 2, end - at - 2);
        SCOPED_TRACE(address);
        const ProcessResult module = Cli({"module", sample, address});
        EXPECT_EQ(module.exitCode, 0) << module.err;
        ++leaves;
    }
    // Without a lower bound the loop would pass on a tree that shows no modules.
    EXPECT_GE(leaves, 10u);
    const ProcessResult global = Cli({"module", sample, "global"});
    EXPECT_EQ(global.exitCode, 0) << global.err;
    EXPECT_GT(std::count(global.out.begin(), global.out.end(), '\n'), 100);

    const std::string out = testing::MakeTempDir() + "/export";
    const ProcessResult exported = Cli({"export", sample, out});
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    // The extra file is the global module, which the tree does not list.
    EXPECT_EQ(Files(out).size(), leaves + 1);

    const ProcessResult report = Cli({"schema", KESTA_SAMPLES "/report.ert"});
    EXPECT_EQ(report.exitCode, 0) << report.err;
    EXPECT_NE(report.out.find("1i_"), std::string::npos);
}

} // namespace
} // namespace kesta
