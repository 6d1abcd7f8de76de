// The start and the end of the window program, in one place: the windows
// built in order, the stored options loaded and shown, the first-start
// questions asked, the main window shown; at the end the options saved while
// every window exists, then the windows destroyed in reverse order.
//
// The program's main() and every window test and benchmark start this way.
#pragma once

#include <QStringList>

#include <memory>

namespace kesta {

class TForm1;
class TForm2;
class TOKBottomDlg;

struct StartUp {
    // The program's arguments (the first is the program): the next one is
    // opened at the first activation.
    QStringList arguments;
    // Whether the splash and about window (TForm2) is made.
    bool splashWindow = true;
};

// The program's three windows. Destroyed in reverse order of their making.
// The overview panel is made by the main window at its first use.
struct ProgramWindows {
    ProgramWindows();
    ProgramWindows(ProgramWindows&& other) noexcept;
    ProgramWindows& operator=(ProgramWindows&& other) noexcept;
    ~ProgramWindows();
    // Destroys the windows, the splash and the panel before the main window.
    void Close();
    // The overview panel, made now if it was not yet; null without a main
    // window.
    TOKBottomDlg* Panel() const;

    std::unique_ptr<TForm1> main;
    std::unique_ptr<TForm2> splash;
};

// Builds the windows, loads the options through LoadOptions, asks the
// first-start questions and shows the main window. An error escapes.
ProgramWindows StartProgram(const StartUp& startUp);
// Saves the options (SaveOptions) and flushes the stores, while all three
// windows exist; then destroys them.
void EndProgram(ProgramWindows& windows);

} // namespace kesta
