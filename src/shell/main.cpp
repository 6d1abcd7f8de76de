// KESTA, the viewer of 1C:Enterprise 7.7 configurations: the window program.
#include "shell/KestaApplication.h"

int main(int argc, char** argv) {
    kesta::KestaApplication app(argc, argv);
    return kesta::RunProgram(app);
}
