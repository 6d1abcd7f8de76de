// The overview panel: a small window that lists the places an overview found.
// It is created once at start-up, after the main window, and lives until the
// end of the program; it is shown and hidden as the overviews need it.
#pragma once

#include <QDialog>

#include <cstdint>

namespace kesta {

class TOKBottomDlg : public QDialog {
    Q_OBJECT
public:
    // `colour` is a platform colour value (0x00BBGGRR).
    explicit TOKBottomDlg(int32_t colour, QWidget* parent = nullptr);
    ~TOKBottomDlg() override;

    void SetPanelColour(int32_t colour);
    int32_t PanelColour() const { return panelColour; }

private:
    int32_t panelColour = 0;
};

// The one overview panel of the program; null before it is created and after
// it is destroyed.
extern TOKBottomDlg* OKBottomDlg;

} // namespace kesta
