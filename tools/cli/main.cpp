// kesta-cli: the command-line front end over the core library.
#include "Commands.h"
#include "ConfigAccess.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace kesta::cli {

int Fail(int code, const std::string& message) {
    std::cerr << "kesta-cli: " << message << '\n';
    return code;
}

int TellDamage(std::vector<Damage> damage, int code) {
    if (damage.empty()) return code;
    SortByPlace(damage);
    for (const Damage& d : damage) std::cerr << "kesta-cli: " << DescribeDamage(d) << '\n';
    std::cerr << "kesta-cli: файл поврежден и прочитан не полностью: не прочитано или прочитано "
                 "частично - "
              << damage.size() << '\n';
    return kPartial;
}

bool ReadFile(const std::string& path, std::string& bytes, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    ErrorCode cause = ErrorCode::Other;
    if (status.type() == fs::file_type::not_found)
        cause = ErrorCode::FileMissing;
    else if (ec)
        cause = ErrorCode::CannotRead;
    else if (status.type() == fs::file_type::directory)
        cause = ErrorCode::IsFolder;
    else if (status.type() != fs::file_type::regular)
        cause = ErrorCode::NotRegularFile; // a pipe would block, a device never end
    if (cause == ErrorCode::Other) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream buffer;
        if (in) buffer << in.rdbuf();
        if (in && !in.bad()) {
            bytes = std::move(buffer).str();
            return true;
        }
        cause = ErrorCode::CannotRead;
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
     "tree ФАЙЛ.md\n"
     "      дерево метаданных; у модулей в скобках их адрес"},
    {"module", RunModule,
     "module [--cp1251] ФАЙЛ.md АДРЕС | ФАЙЛ.ert\n"
     "      текст модуля (UTF-8; --cp1251 - байты как есть).\n"
     "      АДРЕС: global, N/form, N/document, N/description, N/groupform"},
    {"export", RunExport,
     "export ФАЙЛ.md ПАПКА\n"
     "      все модули текстовыми файлами UTF-8 в папках по дереву метаданных"},
};

void Usage(std::ostream& out) {
    out << "Использование: kesta-cli КОМАНДА [ПАРАМЕТРЫ]\n\nКоманды:\n";
    for (const Command& c : kCommands) out << "  " << c.usage << "\n";
}

} // namespace

} // namespace kesta::cli

int main(int argc, char** argv) {
    using namespace kesta::cli;
    std::ios::sync_with_stdio(false);
    if (argc < 2) {
        Usage(std::cerr);
        return kUsage;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        Usage(std::cout);
        return kOk;
    }
    for (const Command& c : kCommands) {
        if (name == c.name) {
            Args args(argv + 2, argv + argc);
            try {
                return c.run(args);
            } catch (const std::bad_alloc&) {
                return Fail(kFailure, "недостаточно памяти");
            } catch (const std::exception& e) {
                return Fail(kFailure, e.what());
            }
        }
    }
    Usage(std::cerr);
    return Fail(kUsage, "неизвестная команда \"" + name + "\"");
}
