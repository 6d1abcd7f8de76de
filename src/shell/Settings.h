// The options and colours of the main window kept from run to run in the
// registry: HKEY_CURRENT_USER \SOFTWARE\Kesta (DWORD values Hints, Splash,
// WS, ColorGlob, ColorLoc) and \SOFTWARE\Kesta\Colors (text values, the
// decimal platform colours obzorcol, embrasure1col, embrasure2col, dest1col,
// dest2col), through LoadOptions and SaveOptions (Options.h). Read once at
// the start (StartProgram), written once at the end.
//
// The window's size, whether it was maximized and the start page's tree
// width are kept under \SOFTWARE\Kesta\Window (DWORD values Width, Height,
// Maximized, TreeWidth) by LoadWindowPlacement and SaveWindowPlacement, read
// and written with the options.
//
// Also the handlers that change a setting at once: the three colour labels
// (ColorDialog1) and "Подсказки", which shows or hides every hint of the
// window but BitBtn1's.
//
// A stored value of the wrong type, or a colour text that is not a decimal
// 32-bit number, is ignored: the control keeps its default and the next save
// writes a good value. Nothing here throws.
#pragma once

#include "shell/Options.h"

#include <QObject>

#include <cstdint>
#include <initializer_list>

class QColorDialog;
class QLabel;
class QWidget;

namespace kesta {

class Registry;
class TForm1;
struct WindowPlacement;

// The window's placement kept in the store; what is missing, of another type
// or absurd is not stored (WindowPlacement's defaults). Nothing here throws.
WindowPlacement LoadWindowPlacement(Registry& registry);
void SaveWindowPlacement(Registry& registry, const WindowPlacement& placement);

class Settings : public QObject {
    Q_OBJECT
public:
    // Creates ColorDialog1 and watches the colour labels and the hints.
    explicit Settings(TForm1& form);
    ~Settings() override;

    // The window takes the stored options (LoadOptions); the options as the
    // window shows them are stored (SaveOptions).
    void LoadSettings();
    void SaveSettings();

    // Opens ColorDialog1; true and the chosen colour when it is confirmed.
    bool ChooseColour(int32_t& colour);
    // Asks for a colour and, when one is chosen, makes it the background of
    // `views`, paints it on the colour label `label` and gives it in `colour`.
    bool PaintChosenColour(QLabel* label, std::initializer_list<QWidget*> views, int32_t& colour);
    void Label3Click();
    void Label4Click();
    void Label5Click();
    void CheckBox7Click();

    bool HintsShown() const { return hintsShown; }
    void SetHintsShown(bool shown) { hintsShown = shown; }

    // Background colour (0x00BBGGRR) of a view, memo or label.
    static int32_t BackgroundOf(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TForm1& form;
    bool hintsShown = true;
};

} // namespace kesta
