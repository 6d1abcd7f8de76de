#include "navigation/TOKBottomDlg.h"

#include "shell/Colours.h"

namespace kesta {

TOKBottomDlg* OKBottomDlg = nullptr;

TOKBottomDlg::TOKBottomDlg(int32_t colour, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OKBottomDlg"));
    setWindowTitle(QStringLiteral("Обзор"));
    setModal(false);
    resize(560, 180);
    SetPanelColour(colour);
    OKBottomDlg = this;
}

TOKBottomDlg::~TOKBottomDlg() {
    if (OKBottomDlg == this) OKBottomDlg = nullptr;
}

void TOKBottomDlg::SetPanelColour(int32_t colour) {
    panelColour = colour;
    SetBackground(this, colour);
}

} // namespace kesta
