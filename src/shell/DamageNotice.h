// Telling the user what of a damaged file could not be read: a window that
// lists it by place in the file, left open beside the main window (not
// modal), and the marker line that heads a module text read only in part.
// A double click (or Enter) on a line of a module opens that module.
#pragma once

#include "config/Damage.h"
#include "config/ModuleAddress.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QPlainTextEdit;

namespace kesta {

class DamageNotice : public QDialog {
    Q_OBJECT
public:
    // Shows at most this many lines; the rest as a count.
    static constexpr size_t kMaxLines = 2000;

    // `open` is called with the module of the line the user opens.
    DamageNotice(QWidget* parent, std::function<void(const ModuleAddress&)> open);

    // Fills the list (sorted by place) and shows the window without taking
    // the input from the main window.
    void Tell(const QString& file, std::vector<Damage> damage);

    QLabel* heading = nullptr;      // "DamageHeading"
    QPlainTextEdit* list = nullptr; // "DamageList", one line per damage

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Opens the module of the list's line `line`, if it names one.
    void OpenLine(int line);

    std::function<void(const ModuleAddress&)> open;
    // The module of each line shown, by line; none for damage outside modules.
    std::vector<std::optional<ModuleAddress>> modules;
};

// The status bar's text for a file with `count` damages.
QString DamageStatus(size_t count);

// The module text (code page 1251) headed by a marker line that says why it
// is missing or cut; the text as it stands when `damage` is null.
std::string MarkedModuleText(std::string_view text, const Damage* damage);

} // namespace kesta
