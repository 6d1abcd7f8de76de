// KESTA, the viewer of 1C:Enterprise 7.7 configurations: the window program.
#include "shell/KestaApplication.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // Answered before the window system is touched, so that they work
    // without a display.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs("Использование: kesta [ФАЙЛ.md | ФАЙЛ.ert]\n"
                   "Просмотр конфигураций 1С:Предприятия 7.7 и внешних отчетов; файлы только читаются.\n"
                   "  --help      эта справка\n"
                   "  --version   версия программы\n"
                   "Командная строка: kesta-cli --help\n",
                   stdout);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-V") == 0)) {
        std::fputs("kesta " KESTA_VERSION "\n", stdout);
        return 0;
    }
    kesta::KestaApplication app(argc, argv);
    return kesta::RunProgram(app);
}
