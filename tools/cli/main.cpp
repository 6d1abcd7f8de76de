// kesta-cli: the command-line front end over the core library.
#include "Commands.h"
#include "ConfigAccess.h"

#include "platform/Console.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace kesta::cli {

int Fail(int code, const std::string& message) {
    std::cerr << "kesta-cli: " << message << '\n';
    return code;
}

int TellDamage(std::vector<Damage> damage, int code, const std::string& file) {
    if (damage.empty()) return code;
    SortByPlace(damage);
    const std::string prefix = file.empty() ? "kesta-cli: " : "kesta-cli: " + file + ": ";
    for (const Damage& d : damage) std::cerr << prefix << DescribeDamage(d) << '\n';
    std::cerr << prefix << "файл поврежден и прочитан не полностью: не прочитано или прочитано частично - "
              << damage.size() << '\n';
    return code == kError ? code : kPartial;
}

bool SplitArgs(const Args& args, const std::vector<std::string>& flags, std::vector<std::string>& positional,
               std::vector<std::string>& given, std::string& error) {
    for (const std::string& a : args) {
        if (a.size() > 1 && a[0] == '-') {
            if (std::find(flags.begin(), flags.end(), a) == flags.end()) {
                error = "неизвестный параметр \"" + a + "\"";
                return false;
            }
            given.push_back(a);
        } else {
            positional.push_back(a);
        }
    }
    return true;
}

bool ReadFile(const std::string& path, std::string& bytes, std::string& error) {
    std::string why;
    ErrorCode cause = ErrorCode::CannotRead;
    switch (platform::ReadWholeFile(path, bytes, why)) {
    case platform::ReadOnlyFile::OpenStatus::Ok: return true;
    case platform::ReadOnlyFile::OpenStatus::Missing: cause = ErrorCode::FileMissing; break;
    case platform::ReadOnlyFile::OpenStatus::Folder: cause = ErrorCode::IsFolder; break;
    // a pipe would block, a device never end
    case platform::ReadOnlyFile::OpenStatus::NotRegular: cause = ErrorCode::NotRegularFile; break;
    default: break;
    }
    error = "не удалось открыть \"" + path + "\": " + CauseText(cause);
    return false;
}

namespace {

struct Command {
    const char* name;
    int (*run)(const Args&);
    const char* usage;
};

const Command kCommands[] = {
    {"schema", RunSchema,
     "schema [--gap N] [--json | --cp1251 | --rtf] [--color auto|always|never]\n"
     "         [--input-encoding cp1251|utf-8] FILE\n"
     "      схема модуля из текстового файла (по умолчанию в кодировке 1251);\n"
     "      --rtf - схема с цветами разметки в формате RTF\n"
     "  schema [--gap N] [--json | --cp1251 | --rtf] [--color ...] ФАЙЛ.md АДРЕС | ФАЙЛ.ert\n"
     "      схема модуля конфигурации или внешнего отчета"},
    {"tree", RunTree,
     "tree [--json] ФАЙЛ.md\n"
     "      дерево метаданных; у модулей в скобках их адрес\n"
     "      (--json - узлы списком: подпись, номер родителя, адрес модуля)"},
    {"module", RunModule,
     "module [--cp1251] ФАЙЛ.md АДРЕС | ФАЙЛ.ert\n"
     "      текст модуля (UTF-8; --cp1251 - байты как есть).\n"
     "      АДРЕС: global, N/form, N/document, N/description, N/groupform"},
    {"export", RunExport,
     "export ФАЙЛ.md ПАПКА\n"
     "      все модули текстовыми файлами UTF-8 в папках по дереву метаданных"},
    {"search", RunSearch,
     "search [--word] [--case] [--regex] [--scope ОБЛАСТЬ] [--json] ФАЙЛ ОБРАЗЕЦ\n"
     "      поиск во всех текстах: АДРЕС:СТРОКА: МЕТКИ ТЕКСТ на каждое вхождение.\n"
     "      ОБЛАСТЬ: all, global, forms, objects, descriptions (через запятую).\n"
     "      Образец, начинающийся с '-', ставится после --"},
    {"procs", RunProcs,
     "procs [--json] ФАЙЛ [АДРЕС]\n"
     "      процедуры и функции модулей: АДРЕС:СТРОКА: вид, имя, Экспорт"},
    {"usages", RunUsages,
     "usages [--json] ФАЙЛ ИМЯ\n"
     "      вызовы процедуры или функции: в коде и в формулах диалогов (АДРЕС:диалог:ЭЛЕМЕНТ:)"},
    {"refs", RunRefs,
     "refs [--json] ФАЙЛ ИМЯ\n"
     "      все ссылки на то, что значит ИМЯ: процедуру или функцию, переменную модуля,\n"
     "      объект метаданных (Справочник.Имя) или его реквизит (Справочник.Имя.Реквизит);\n"
     "      у каждой вид: чтение, запись, вызов, создание, объявление"},
    {"symbols", RunSymbols,
     "symbols [--json] ФАЙЛ [АДРЕС]\n"
     "      имена модулей: переменные модуля, процедуры и функции с параметрами\n"
     "      (Знач, значения по умолчанию), Экспорт, Далее и локальные переменные"},
    {"syntax", RunSyntax,
     "syntax [--json] ФАЙЛ [АДРЕС]\n"
     "      синтаксические ошибки модулей: АДРЕС:СТРОКА:КОЛОНКА: сообщение\n"
     "      (0 - ошибок нет, 1 - есть)"},
    {"metrics", RunMetrics,
     "metrics [--json | --csv] ФАЙЛ [АДРЕС]\n"
     "      сложность процедур: строки, вложенность, условия, ветвления, циклы,\n"
     "      цикломатическая и когнитивная сложность; итоги по модулям и самые\n"
     "      сложные процедуры"},
    {"check", RunCheck,
     "check [--select КОДЫ] [--ignore КОДЫ] [--json | --sarif] ФАЙЛ [АДРЕС]\n"
     "      проверки кода: АДРЕС:СТРОКА:КОЛОНКА: КОД сообщение (как у компилятора);\n"
     "      КОДЫ через запятую (K001,K005); --sarif - отчет SARIF 2.1.0;\n"
     "      файл .kesta-checks рядом с ФАЙЛОМ включает и выключает проверки (K016 = off).\n"
     "      ФАЙЛ может быть и текстом модуля (в кодировке 1251)"},
    {"diff", RunDiff,
     "diff [--json] A.md B.md [АДРЕС]\n"
     "      что изменилось: объекты (по их номерам в метаданных) и тексты модулей"},
};

void Usage(std::ostream& out) {
    out << "Использование: kesta-cli КОМАНДА [ПАРАМЕТРЫ]\n"
           "Просмотр конфигураций 1С:Предприятия 7.7 (1cv7.md) и внешних отчетов (.ert)\n"
           "из командной строки; файлы только читаются.\n\nКоманды:\n";
    for (const Command& c : kCommands) out << "  " << c.usage << "\n";
    out << "  --help, --version\n"
           "      эта справка; версия программы\n\n"
           "Коды выхода (у всех команд одни):\n"
           "  0 - готово; найдено (search, usages, refs); файлы равны (diff); ошибок нет (syntax);\n"
           "      замечаний нет (check)\n"
           "  1 - ничего не найдено (search, usages, refs); файлы различаются (diff);\n"
           "      есть синтаксические ошибки (syntax); есть замечания (check)\n"
           "  2 - неверные параметры (и неверный адрес модуля) или ошибка: файл не открывается,\n"
           "      не конфигурация, нет такого модуля, не удалось записать; поиск или сравнение\n"
           "      остановлены на пределе (сложное регулярное выражение, слишком много изменений)\n"
           "  3 - файл поврежден и прочитан частично: выведено все, что удалось прочитать,\n"
           "      список повреждений - в stderr (и когда ничего не найдено)\n";
}

bool AsksForHelp(const Args& args) {
    return std::find_if(args.begin(), args.end(),
                        [](const std::string& a) { return a == "--help" || a == "-h"; }) != args.end();
}

} // namespace

} // namespace kesta::cli

int main(int argc, char** argv) {
    using namespace kesta::cli;
    std::ios::sync_with_stdio(false);
    kesta::platform::PrepareStandardStreams();
    const std::vector<std::string> arguments = kesta::platform::CommandLineArguments(argc, argv);
    if (arguments.empty()) {
        Usage(std::cerr);
        return kUsage;
    }
    const std::string& name = arguments[0];
    if (name == "--help" || name == "-h" || name == "help") {
        Usage(std::cout);
        return kOk;
    }
    if (name == "--version" || name == "-V") {
        std::cout << "kesta-cli " KESTA_VERSION "\n";
        return kOk;
    }
    for (const Command& c : kCommands) {
        if (name == c.name) {
            Args args(arguments.begin() + 1, arguments.end());
            if (AsksForHelp(args)) {
                std::cout << "Использование: kesta-cli " << c.usage << "\n";
                return kOk;
            }
            try {
                return c.run(args);
            } catch (const std::bad_alloc&) {
                return Fail(kError, "недостаточно памяти");
            } catch (const kesta::KestaError& e) {
                return Fail(kError, std::string("не удалось прочитать файл: ") + CauseText(e.code()));
            } catch (const std::filesystem::filesystem_error& e) {
                return Fail(kError, "ошибка файловой системы: " + kesta::platform::PathToUtf8(e.path1()));
            } catch (const std::exception&) {
                return Fail(kError, "внутренняя ошибка программы");
            }
        }
    }
    Usage(std::cerr);
    return Fail(kUsage, "неизвестная команда \"" + name + "\"");
}
