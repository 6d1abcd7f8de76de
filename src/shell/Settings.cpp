#include "shell/Settings.h"

#include "platform/qt/Registry.h"
#include "platform/qt/Colours.h"
#include "shell/WindowPlacement.h"
#include "platform/qt/UserMessages.h"

#include <QApplication>
#include <QColorDialog>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>

#include <algorithm>
#include <limits>
#include <optional>

namespace kesta {

namespace {

const QString kKey = QStringLiteral("\\SOFTWARE\\Kesta");
const QString kColoursKey = QStringLiteral("\\SOFTWARE\\Kesta\\Colors");
const QString kWindowKey = QStringLiteral("\\SOFTWARE\\Kesta\\Window");

std::optional<int32_t> ReadInteger(const Registry& registry, const QString& name) {
    if (!registry.ValueExists(name)) return std::nullopt;
    try {
        return registry.ReadInteger(name);
    } catch (const RegistryError&) {
        return std::nullopt; // another type: the default stays
    }
}

// The decimal text of a signed 32-bit number, as the colours are stored.
std::optional<int32_t> ReadColour(const Registry& registry, const QString& name) {
    if (!registry.ValueExists(name)) return std::nullopt;
    QString text;
    try {
        text = registry.ReadString(name);
    } catch (const RegistryError&) {
        return std::nullopt;
    }
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    if (!ok || value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

} // namespace

Settings::Settings(SettingsWindow& window) : window(window) {
    // Watches the colour labels' clicks and every hint of the window: hints
    // are suppressed where they are asked for, as a switch that cleared the
    // tooltips would also lose those set later.
    qApp->installEventFilter(this);
}

Settings::~Settings() = default;

int32_t Settings::BackgroundOf(const QWidget* widget) {
    return FromQColor(widget->palette().color(QPalette::Base));
}

Options LoadOptions(Registry& registry) {
    Options options;
    if (registry.OpenKey(kKey, true)) {
        const auto tick = [&](const QString& name, bool& value) {
            if (const auto stored = ReadInteger(registry, name)) value = *stored != 0;
        };
        tick(QStringLiteral("Hints"), options.hints);
        tick(QStringLiteral("Splash"), options.splash);
        if (const auto value = ReadInteger(registry, QStringLiteral("WS")))
            options.gap = std::clamp(*value, CodCursor::kMinGap, CodCursor::kMaxGap);
        tick(QStringLiteral("ColorGlob"), options.highlightGlobal);
        tick(QStringLiteral("ColorLoc"), options.highlightSelected);
    }
    if (registry.OpenKey(kColoursKey, true)) {
        const auto colourOf = [&](const QString& name, int32_t& value) {
            if (const auto c = ReadColour(registry, name)) value = *c;
        };
        colourOf(QStringLiteral("obzorcol"), options.panelColour);
        colourOf(QStringLiteral("embrasure1col"), options.globalHeaderBackground);
        colourOf(QStringLiteral("embrasure2col"), options.selectedHeaderBackground);
        colourOf(QStringLiteral("dest1col"), options.globalSchemaBackground);
        colourOf(QStringLiteral("dest2col"), options.selectedSchemaBackground);
    }
    registry.CloseKey();
    return options;
}

void SaveOptions(Registry& registry, const Options& options) {
    try {
        if (registry.OpenKey(kKey + QLatin1Char('\\'), true)) {
            registry.WriteInteger(QStringLiteral("hints"), options.hints ? 1 : 0);
            registry.WriteInteger(QStringLiteral("ColorGlob"), options.highlightGlobal ? 1 : 0);
            registry.WriteInteger(QStringLiteral("ColorLoc"), options.highlightSelected ? 1 : 0);
            registry.WriteInteger(QStringLiteral("Splash"), options.splash ? 1 : 0);
            registry.WriteInteger(QStringLiteral("WS"), options.gap);
        }
    } catch (const RegistryError&) {
        // A store that cannot be written at the end loses this run's options;
        // the program still ends normally.
    }
    registry.CloseKey();
    Registry colours(Registry::Root::CurrentUser);
    try {
        if (!colours.OpenKey(kKey, true) || !colours.OpenKey(kColoursKey, true)) return;
        // The colour chosen for the overview panel is kept even when the panel
        // has not been shown since: it takes panelColour at its next showing.
        const auto write = [&](const QString& name, int32_t value) {
            colours.WriteString(name, QString::number(value));
        };
        write(QStringLiteral("obzorcol"), options.panelColour);
        write(QStringLiteral("dest1col"), options.globalSchemaBackground);
        write(QStringLiteral("embrasure1col"), options.globalHeaderBackground);
        write(QStringLiteral("dest2col"), options.selectedSchemaBackground);
        write(QStringLiteral("embrasure2col"), options.selectedHeaderBackground);
    } catch (const RegistryError&) {}
}

WindowPlacement LoadWindowPlacement(Registry& registry) {
    WindowPlacement placement;
    if (registry.OpenKey(kWindowKey, false)) {
        const auto width = ReadInteger(registry, QStringLiteral("Width"));
        const auto height = ReadInteger(registry, QStringLiteral("Height"));
        // A size of absurd figures is no size; the screen bounds any other.
        if (width && height && *width > 0 && *height > 0 && *width < 100000 && *height < 100000)
            placement.size = QSize(*width, *height);
        if (const auto maximized = ReadInteger(registry, QStringLiteral("Maximized")))
            placement.maximized = *maximized != 0;
        if (const auto tree = ReadInteger(registry, QStringLiteral("TreeWidth"));
            tree && *tree > 0 && *tree < 100000)
            placement.treeWidth = *tree;
    }
    registry.CloseKey();
    return placement;
}

void SaveWindowPlacement(Registry& registry, const WindowPlacement& placement) {
    try {
        if (registry.OpenKey(kWindowKey, true)) {
            registry.WriteInteger(QStringLiteral("Width"), placement.size.width());
            registry.WriteInteger(QStringLiteral("Height"), placement.size.height());
            registry.WriteInteger(QStringLiteral("Maximized"), placement.maximized ? 1 : 0);
            registry.WriteInteger(QStringLiteral("TreeWidth"), placement.treeWidth);
        }
    } catch (const RegistryError&) {}
    registry.CloseKey();
}

void Settings::LoadSettings() {
    window.ApplyOptions(LoadOptions(window.SettingsStore()));
    PlaceWindow(window.PlacedWindow(), LoadWindowPlacement(window.SettingsStore()));
}

void Settings::SaveSettings() {
    SaveOptions(window.SettingsStore(), window.CurrentOptions());
    SaveWindowPlacement(window.SettingsStore(), PlacementOf(window.PlacedWindow()));
}

bool Settings::ChooseColour(int32_t& colour) {
    // The dialog keeps the colour last chosen in it; it is not preset.
    QColorDialog& dialog = window.ColourDialog();
    if (RunDialog(dialog) != QDialog::Accepted) return false;
    colour = FromQColor(dialog.currentColor());
    return true;
}

void Settings::ColourLabelClicked(SettingsWindow::ColourLabel label) {
    int32_t colour = 0;
    if (!ChooseColour(colour)) return;
    Options options = window.CurrentOptions();
    switch (label) {
    case SettingsWindow::ColourLabel::Schema:
        options.globalSchemaBackground = options.selectedSchemaBackground = colour;
        break;
    case SettingsWindow::ColourLabel::BlockHeader:
        options.globalHeaderBackground = options.selectedHeaderBackground = colour;
        break;
    case SettingsWindow::ColourLabel::OverviewPanel: options.panelColour = colour; break;
    }
    window.ApplyOptions(options);
}

bool Settings::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        if (hintsShown) return false;
        const auto* widget = qobject_cast<QWidget*>(watched);
        // BitBtn1's hint "Разметить" is shown whatever the setting.
        const QWidget* placed = &window.PlacedWindow();
        return widget && widget->window() == placed && widget != window.AlwaysHinted();
    }
    if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (const auto label :
             {SettingsWindow::ColourLabel::Schema, SettingsWindow::ColourLabel::BlockHeader,
              SettingsWindow::ColourLabel::OverviewPanel})
            if (const QLabel* shown = window.ColourLabelOf(label); shown && watched == shown)
                ColourLabelClicked(label);
    }
    return false;
}

} // namespace kesta
