#include "shell/TForm2.h"

#include "platform/qt/Colours.h"
#include "shell/SplashPictures.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace kesta {

namespace {

QFont LabelFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(19);
    return font;
}

} // namespace

TForm2::TForm2(const QWidget* mainWindow)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), mainWindow(mainWindow) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Здравствуйте"));
    setFixedSize(767, 520);
    SetBackground(this, colour::kBlack);
    setCursor(Qt::WaitCursor);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(DrawSplashPicture());
    Image1->setGeometry(0, 0, 500, 330);

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(DrawSplashStrip());
    Image2->setGeometry(0, 330, 501, 77);

    Label1 = new QLabel(QStringLiteral("Бойтесь заходить в конфигуратор ночью, когда"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(LabelFont());
    SetTextColour(Label1, colour::kRed);
    Label1->setGeometry(8, 420, 600, 26);

    Label2 = new QLabel(QStringLiteral("Кеста властвует безраздельно"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(LabelFont());
    SetTextColour(Label2, colour::kRed);
    Label2->setGeometry(8, 452, 600, 26);

    BitBtn2 = new QPushButton(QStringLiteral("Ладно"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(767 - 88, 8, 80, 26);
    BitBtn2->setCursor(Qt::ArrowCursor);
    BitBtn2->hide();
    connect(BitBtn2, &QPushButton::clicked, this, &TForm2::BitBtn2Click);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setPlainText(QStringLiteral("KESTA - программа для просмотра \nи анализа конфигураций \n"
                                       "системы 1с-Предприятие"));
    QFont memoFont;
    memoFont.setFamilies({QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    memoFont.setPixelSize(14);
    Memo1->setFont(memoFont);
    SetBackground(Memo1, colour::kBlack);
    SetTextColour(Memo1, colour::kYellow);
    Memo1->setGeometry(510, 60, 250, 120);
    Memo1->viewport()->setCursor(Qt::WaitCursor);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, &TForm2::Timer1Timer);
}

TForm2::~TForm2() = default;

void TForm2::SetDisplaySeconds(int seconds) { tickLimit = seconds * 5; }

void TForm2::ShowSplash() {
    SetDisplaySeconds(1);
    Label2->setText(QStringLiteral("Кеста властвует безраздельно"));
    if (timerActive) Timer1->start();
    CentreOnMainWindow();
    show();
    Image1->repaint();
}

void TForm2::ShowAbout() {
    Timer1->stop();
    timerActive = false;
    BitBtn2->show();
}

void TForm2::Timer1Timer() {
    if (!timerActive) return;
    if (bringToFrontPending) {
        raise();
        activateWindow();
        bringToFrontPending = false;
    }
    ++tickCount;
    if (tickCount == tickLimit) {
        timerActive = false;
        Timer1->stop();
        close();
    }
}

void TForm2::BitBtn2Click() { close(); }

void TForm2::CentreOnMainWindow() {
    QRect around;
    if (mainWindow)
        around = mainWindow->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        around = screen->availableGeometry();
    if (around.isValid()) move(around.center() - rect().center());
}

} // namespace kesta
