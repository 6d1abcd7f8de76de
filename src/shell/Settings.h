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
// Also what changes a setting at once: the three colour labels (ColorDialog1)
// and the hints switch ("Подсказки"), which shows or hides every hint of the
// window but BitBtn1's.
//
// A stored value of the wrong type, or a colour text that is not a decimal
// 32-bit number, is ignored: the control keeps its default and the next save
// writes a good value. Nothing here throws.
#pragma once

#include "shell/Options.h"

#include <QObject>

#include <cstdint>

class QColorDialog;
class QLabel;
class QMainWindow;
class QWidget;

namespace kesta {

class Registry;
struct WindowPlacement;

// The window's placement kept in the store; what is missing, of another type
// or absurd is not stored (WindowPlacement's defaults). Nothing here throws.
WindowPlacement LoadWindowPlacement(Registry& registry);
void SaveWindowPlacement(Registry& registry, const WindowPlacement& placement);

// What the settings need of the main window: the store, the options as the
// window shows them, the options page's colour labels and the window itself,
// to place it and to tell its hints from other windows'.
class SettingsWindow {
public:
    enum class ColourLabel { Schema, BlockHeader, OverviewPanel };

    virtual ~SettingsWindow() = default;
    virtual QMainWindow& PlacedWindow() = 0;
    virtual Registry& SettingsStore() = 0;
    virtual const Options& CurrentOptions() const = 0;
    // Shows `options` on the options page, the views and the memos.
    virtual void ApplyOptions(const Options& options) = 0;
    virtual QColorDialog& ColourDialog() = 0;
    // The options page's label; null while the page is not made.
    virtual const QLabel* ColourLabelOf(ColourLabel label) const = 0;
    // The one control whose hint shows whatever the setting; null for none yet.
    virtual const QWidget* AlwaysHinted() const = 0;

protected:
    SettingsWindow() = default;
    SettingsWindow(const SettingsWindow&) = default;
    SettingsWindow& operator=(const SettingsWindow&) = default;
};

class Settings : public QObject {
    Q_OBJECT
public:
    // Watches the colour labels' clicks and the hints of the window.
    explicit Settings(SettingsWindow& window);
    ~Settings() override;

    // The window takes the stored options (LoadOptions) and placement; the
    // options as the window shows them and its placement are stored.
    void LoadSettings();
    void SaveSettings();

    // Opens the colour dialog; true and the chosen colour when it is confirmed.
    bool ChooseColour(int32_t& colour);
    // A colour label clicked: the colour chosen for it becomes the option's.
    void ColourLabelClicked(SettingsWindow::ColourLabel label);

    bool HintsShown() const { return hintsShown; }
    void SetHintsShown(bool shown) { hintsShown = shown; }

    // Background colour (0x00BBGGRR) of a view, memo or label.
    static int32_t BackgroundOf(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SettingsWindow& window;
    bool hintsShown = true;
};

} // namespace kesta
