// The splash and about window. Created hidden at start-up, after the main
// window and the overview panel; closing it only hides it.
//
// As a splash (ShowSplash) it shows itself for about one second, counted in
// ticks of Timer1 (200 ms) that arrive through the message loop, so a long
// operation of the main window in between keeps it up longer. As the about
// window (ShowAbout) it stays until "Ладно"; once in about mode it never
// counts again.
#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace kesta {

class TForm2 : public QWidget {
    Q_OBJECT
public:
    // The splash is centred on `mainWindow`, or on the screen without one;
    // the main window must outlive the splash.
    explicit TForm2(const QWidget* mainWindow = nullptr);
    ~TForm2() override;

    void ShowSplash();
    void ShowAbout();
    void SetDisplaySeconds(int seconds);

    void Timer1Timer();
    void BitBtn2Click();

    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QTimer* Timer1 = nullptr;

    bool timerActive = true;
    bool bringToFrontPending = true;
    int32_t tickCount = 0;
    int32_t tickLimit = 0;

private:
    void CentreOnMainWindow();

    const QPointer<const QWidget> mainWindow;
};

} // namespace kesta
