#include "shell/Settings.h"

#include "platform/qt/Registry.h"
#include "platform/qt/Colours.h"
#include "shell/TForm1.h"
#include "platform/qt/UserMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include <limits>
#include <optional>

namespace kesta {

namespace {

const QString kKey = QStringLiteral("\\SOFTWARE\\Kesta");
const QString kColoursKey = QStringLiteral("\\SOFTWARE\\Kesta\\Colors");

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
    if (!ok || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

} // namespace

Settings::Settings(TForm1& form) : form(form) {
    form.ColorDialog1 = new QColorDialog(&form);
    form.ColorDialog1->setObjectName(QStringLiteral("ColorDialog1"));
    // Watches the colour labels' clicks and every hint of the window: hints
    // are suppressed where they are asked for, as a switch that cleared the
    // tooltips would also lose those set later.
    qApp->installEventFilter(this);
}

Settings::~Settings() = default;

int32_t Settings::BackgroundOf(const QWidget* widget) {
    return FromQColor(widget->palette().color(QPalette::Base));
}

void Settings::LoadSettings() {
    Registry& registry = *form.registry;
    if (registry.OpenKey(kKey, true)) {
        const auto tick = [&](const QString& name, QCheckBox* box) {
            if (const auto value = ReadInteger(registry, name)) box->setChecked(*value != 0);
        };
        tick(QStringLiteral("Hints"), form.CheckBox7);
        tick(QStringLiteral("Splash"), form.CheckBox8);
        // The spin control keeps a stored width within 3 to 32.
        if (const auto value = ReadInteger(registry, QStringLiteral("WS")))
            form.UpDown1->setValue(*value);
        tick(QStringLiteral("ColorGlob"), form.CheckBox5);
        tick(QStringLiteral("ColorLoc"), form.CheckBox2);
    }
    hintsShown = form.CheckBox7->isChecked();

    if (registry.OpenKey(kColoursKey, true)) {
        if (const auto c = ReadColour(registry, QStringLiteral("obzorcol"))) form.panelColour = *c;
        if (const auto c = ReadColour(registry, QStringLiteral("embrasure1col")))
            SetBackground(form.Memo1, *c);
        if (const auto c = ReadColour(registry, QStringLiteral("embrasure2col")))
            SetBackground(form.Memo2, *c);
        if (const auto c = ReadColour(registry, QStringLiteral("dest1col")))
            SetBackground(form.RichEdit1, *c);
        if (const auto c = ReadColour(registry, QStringLiteral("dest2col")))
            SetBackground(form.RichEdit5, *c);
        PaintColourLabel(form.Label3, BackgroundOf(form.RichEdit5));
        PaintColourLabel(form.Label4, BackgroundOf(form.Memo1));
        PaintColourLabel(form.Label5, form.panelColour);
    }
    registry.CloseKey();
}

void Settings::SaveSettings() {
    Registry& registry = *form.registry;
    try {
        if (registry.OpenKey(kKey + QLatin1Char('\\'), true)) {
            const auto bit = [](const QCheckBox* box) { return box->isChecked() ? 1 : 0; };
            registry.WriteInteger(QStringLiteral("hints"), bit(form.CheckBox7));
            registry.WriteInteger(QStringLiteral("ColorGlob"), bit(form.CheckBox5));
            registry.WriteInteger(QStringLiteral("ColorLoc"), bit(form.CheckBox2));
            registry.WriteInteger(QStringLiteral("Splash"), bit(form.CheckBox8));
            registry.WriteInteger(QStringLiteral("WS"), form.UpDown1->value());
        }
    } catch (const RegistryError&) {
        // A store that cannot be written at the end loses this run's options;
        // the program still ends normally.
    }
    registry.CloseKey();
}

void Settings::SaveColours() {
    Registry registry(Registry::Root::CurrentUser);
    try {
        if (!registry.OpenKey(kKey, true) || !registry.OpenKey(kColoursKey, true)) return;
        // The colour chosen for the overview panel is kept even when the panel
        // has not been shown since: it takes panelColour at its next showing.
        const auto write = [&](const QString& name, int32_t value) {
            registry.WriteString(name, QString::number(value));
        };
        write(QStringLiteral("obzorcol"), form.panelColour);
        write(QStringLiteral("dest1col"), BackgroundOf(form.RichEdit1));
        write(QStringLiteral("embrasure1col"), BackgroundOf(form.Memo1));
        write(QStringLiteral("dest2col"), BackgroundOf(form.RichEdit5));
        write(QStringLiteral("embrasure2col"), BackgroundOf(form.Memo2));
    } catch (const RegistryError&) {
    }
}

bool Settings::ChooseColour(int32_t& colour) {
    // The dialog keeps the colour last chosen in it; it is not preset.
    if (RunDialog(*form.ColorDialog1) != QDialog::Accepted) return false;
    colour = FromQColor(form.ColorDialog1->currentColor());
    return true;
}

void Settings::PaintChosenColour(QLabel* label, std::initializer_list<QWidget*> views) {
    int32_t colour = 0;
    if (!ChooseColour(colour)) return;
    for (QWidget* w : views) SetBackground(w, colour);
    PaintColourLabel(label, colour);
}

void Settings::Label3Click() { PaintChosenColour(form.Label3, {form.RichEdit1, form.RichEdit5}); }

void Settings::Label4Click() { PaintChosenColour(form.Label4, {form.Memo1, form.Memo2}); }

void Settings::Label5Click() {
    int32_t colour = 0;
    if (!ChooseColour(colour)) return;
    form.panelColour = colour;
    PaintColourLabel(form.Label5, colour);
}

void Settings::CheckBox7Click() { hintsShown = form.CheckBox7->isChecked(); }

bool Settings::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        if (hintsShown) return false;
        const auto* widget = qobject_cast<QWidget*>(watched);
        // BitBtn1's hint "Разметить" is shown whatever the setting.
        return widget && widget->window() == &form && widget != form.BitBtn1;
    }
    if (event->type() == QEvent::MouseButtonRelease && watched->isWidgetType() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == form.Label3) form.Label3Click();
        else if (watched == form.Label4) form.Label4Click();
        else if (watched == form.Label5) form.Label5Click();
    }
    return false;
}

} // namespace kesta
