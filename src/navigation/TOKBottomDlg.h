// The overview panel "Обзор ключевых позиций": a small window that lists the
// places an overview or a condition chain overview found. Choosing an entry
// (mouse or arrow keys) selects its place in its schema view, scrolled so
// that the panel does not cover the line; "Остаться"
// closes the panel and leaves the user there, "Вернуться" closes it and goes
// back to where the overview began, "Добавить закладку" copies the chosen
// entry into the static bookmarks of its view.
//
// It is created once at start-up, after the main window, and lives until the
// end of the program; it is not modal and is shown and hidden as the
// overviews need it. It works on the window's NavigationHost for going to
// places and for the static bookmarks; without a host those steps are left
// out. No button is the default or the cancel button: Enter and Esc do
// nothing.
//
// Positions count characters of the view's text, CR LF counting as two.
#pragma once

#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

namespace kesta {

class BookM;
class NavigationHost;
class OverviewEntryModel;
class TextView;

class TOKBottomDlg : public QDialog {
    Q_OBJECT
public:
    // Takes the host's panel colour and attaches itself to the host; `host`
    // may be null. Once the host's window is destroyed the panel works on
    // without it.
    explicit TOKBottomDlg(NavigationHost* host, QWidget* parent = nullptr);
    ~TOKBottomDlg() override;

    void SetPanelColour(int32_t colour);
    int32_t PanelColour() const { return panelColour; }

    // Appends an entry; the panel owns its bookmark.
    void AddPosition(const QString& caption, int32_t position, TextView* view);
    // Releases every entry and empties the edit field; the labels keep their text.
    void ClearPositions();
    // Starts a new list: empties it, makes the origin (`position` in `view`)
    // and keeps `length` as the number of characters selected at every entry.
    void BeginOverview(int32_t position, int32_t length, TextView* view);
    // Shows the panel in front, with nothing chosen and the focus in the list:
    // the first time at the bottom of the host's window, centred across
    // it, within the screen; later where it was left.
    void ShowPanel();
    // Moves the panel to the bottom of `window`, centred across it and kept
    // within the screen.
    void PlaceAtTheBottomOf(const QWidget& window);

    int EntryCount() const;
    // The bookmark of an entry; null out of range.
    BookM* Entry(int index) const;
    const BookM* Origin() const { return origin.get(); }
    int32_t SelectionLength() const { return selectionLength; }

    // Handlers.
    void ComboBox1Select();
    void OKBtnClick();     // "Остаться"
    void CancelBtnClick(); // "Вернуться"
    void BitBtn1Click();   // "Добавить закладку"

    QComboBox* ComboBox1 = nullptr;
    QPushButton* BitBtn3 = nullptr; // "Вернуться"
    QPushButton* BitBtn2 = nullptr; // "Остаться"
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* BitBtn1 = nullptr; // "Добавить закладку"

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Scrolls `view` so that its caret's line is not under the panel.
    void KeepInSight(TextView* view);

    // The host while its window exists, else null.
    NavigationHost* Host() const { return hostWindow ? host : nullptr; }

    NavigationHost* const host;
    const QPointer<QWidget> hostWindow;
    bool placed = false; // shown once: the user's place is kept from then on
    int32_t panelColour = 0;
    std::unique_ptr<BookM> origin;
    int32_t selectionLength = 0;
    OverviewEntryModel* entries = nullptr;
};

} // namespace kesta
