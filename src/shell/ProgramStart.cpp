#include "shell/ProgramStart.h"

#include "navigation/TOKBottomDlg.h"
#include "shell/TForm1.h"
#include "shell/TForm2.h"

namespace kesta {

ProgramWindows::ProgramWindows() = default;
ProgramWindows::ProgramWindows(ProgramWindows&& other) noexcept = default;

ProgramWindows& ProgramWindows::operator=(ProgramWindows&& other) noexcept {
    if (this != &other) {
        Close();
        main = std::move(other.main);
        splash = std::move(other.splash);
    }
    return *this;
}

ProgramWindows::~ProgramWindows() { Close(); }

void ProgramWindows::Close() {
    if (main) main->AttachSplash(nullptr);
    splash.reset();
    if (main) main->DestroyOverviewPanel();
    main.reset();
}

TOKBottomDlg* ProgramWindows::Panel() const { return main ? main->OverviewPanel() : nullptr; }

ProgramWindows StartProgram(const StartUp& startUp) {
    ProgramWindows windows;
    windows.main = std::make_unique<TForm1>();
    TForm1& main = *windows.main;
    if (startUp.arguments.size() > 1) main.SetCommandLineFile(startUp.arguments.at(1));
    main.LoadStoredOptions();
    main.FirstStart();
    main.MakeOverviewPanelOnDemand();
    if (startUp.splashWindow) {
        windows.splash = std::make_unique<TForm2>(&main);
        main.AttachSplash(windows.splash.get());
    }
    main.show();
    return windows;
}

void EndProgram(ProgramWindows& windows) {
    if (windows.main) windows.main->EndOfProgram();
    windows.Close();
}

} // namespace kesta
