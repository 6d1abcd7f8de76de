// kesta-cli: the command-line front end over the core library.
#include "Commands.h"

#include <cstring>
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

namespace {

// Reads the rest of `in` into `bytes`: into memory of the file's size when
// the size is known (one read, no growing copies), then whatever follows.
bool ReadAll(std::ifstream& in, std::string& bytes) {
    bytes.clear();
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    in.clear();
    if (size > 0) {
        bytes.resize(static_cast<size_t>(size));
        in.read(bytes.data(), static_cast<std::streamsize>(size));
        bytes.resize(static_cast<size_t>(in.gcount()));
    }
    char more[1 << 16];
    while (in.read(more, sizeof more) || in.gcount() > 0)
        bytes.append(more, static_cast<size_t>(in.gcount()));
    return !in.bad();
}

} // namespace

bool ReadFile(const std::string& path, std::string& bytes, std::string& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = "\"" + path + "\" - это папка, а не файл";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "не удалось открыть файл \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    if (!ReadAll(in, bytes)) {
        error = "не удалось прочитать файл \"" + path + "\"";
        return false;
    }
    return true;
}

namespace {

struct Command {
    const char* name;
    int (*run)(const Args&);
    const char* usage;
};

const Command kCommands[] = {
    {"schema", RunSchema,
     "schema [--gap N] [--json] [--cp1251] [--color auto|always|never]\n"
     "         [--input-encoding cp1251|utf-8] FILE\n"
     "      схема модуля из текстового файла (по умолчанию в кодировке 1251)\n"
     "  schema [--gap N] [--json] [--cp1251] [--color ...] ФАЙЛ.md АДРЕС | ФАЙЛ.ert\n"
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
