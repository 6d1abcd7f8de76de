// kesta-screenshots FOLDER
//
// Saves pictures of the window on the sample configuration into FOLDER, for a
// person to look at:
//   first-start-page.png, first-options-page.png, first-overview-panel.png
//                         what a new user sees first;
//   overview-panel.png    the overview panel of a word of a document module;
//   pageN-WxH.png         every page of the window, at 750x507 and 1100x760;
//   search-WxH.png        the page "Поиск" with the hits of "Товар".
// The program runs in the window tests' isolated environment: the user's own
// settings are neither read nor changed. Exit code 0 when every picture was
// saved, 1 when one was not, 2 on a bad call.
#include "IsolatedEnvironment.h"
#include "navigation/TOKBottomDlg.h"
#include "platform/qt/Cp1251Text.h"
#include "platform/qt/TextView.h"
#include "shell/CaptionTreeModel.h"
#include "shell/SchemaView.h"
#include "shell/SearchPage.h"
#include "shell/TForm1.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

namespace kesta {
namespace {

const QString kSample = QStringLiteral(KESTA_SAMPLES "/1cv7.md");
const QSize kSizes[] = {QSize(750, 507), QSize(1100, 760)};

class Pictures {
public:
    explicit Pictures(QString folder) : folder(std::move(folder)) {}

    void Save(const QPixmap& picture, const QString& name) {
        const QString path = folder + u'/' + name;
        if (picture.save(path)) {
            std::printf("%s\n", qPrintable(QDir::toNativeSeparators(path)));
        } else {
            std::fprintf(stderr, "kesta-screenshots: cannot save %s\n", qPrintable(path));
            failed = true;
        }
    }
    bool Failed() const { return failed; }

private:
    QString folder;
    bool failed = false;
};

// The start page, the options page, and the window with the overview panel
// over it, as a new user meets them.
void FirstStart(Pictures& pictures) {
    IsolatedEnvironment environment;
    TForm1& f = environment.Start();
    f.setGeometry(20, 20, 760, 540);
    QApplication::processEvents();
    pictures.Save(f.grab(), QStringLiteral("first-start-page.png"));
    ControlOf<QPushButton>(f, "BitBtn9")->click();
    QApplication::processEvents();
    pictures.Save(f.grab(), QStringLiteral("first-options-page.png"));

    TOKBottomDlg& panel = *environment.windows.Panel();
    f.OpenConfiguration(kSample);
    f.AnalyseGlobalModule();
    auto* schema = ControlOf<SchemaView>(f, "RichEdit1");
    const size_t word = schema->Text().rfind(ToCp1251(QStringLiteral("Сообщить")));
    if (word == std::string::npos) return;
    schema->SetSelection(static_cast<int>(word), 8);
    f.findChild<QAction*>(QStringLiteral("N2"))->trigger();
    QApplication::processEvents();
    auto* entries = panel.findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    for (int i = 0; i < panel.EntryCount(); ++i) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(entries->lineEdit(), &down);
    }
    QApplication::processEvents();
    QPixmap both = f.grab();
    {
        QPainter painter(&both);
        painter.drawPixmap(panel.geometry().topLeft() - f.geometry().topLeft(), panel.grab());
    }
    pictures.Save(both, QStringLiteral("first-overview-panel.png"));
}

// Every page of the window on the sample, a document module's schema open.
void Pages(Pictures& pictures) {
    IsolatedEnvironment environment;
    TForm1& f = environment.Start();
    f.OpenConfiguration(kSample);
    f.AnalyseGlobalModule();
    auto* tree = ControlOf<QTreeView>(f, "TreeView2");
    const QModelIndex module = FindRow(*tree->model(), [](const QModelIndex& row) {
        return row.data().toString() == QStringLiteral("Модуль документа") &&
               row.parent().data().toString() == QStringLiteral("ПриходнаяНакладная");
    });
    tree->setCurrentIndex(module);
    Q_EMIT tree->clicked(module);
    f.AnalyseSelectedModule();
    auto* schema = ControlOf<SchemaView>(f, "RichEdit5");
    schema->SetSelection(schema->LineIndex(12) + 1, 0);
    const size_t word = schema->Text().find(ToCp1251(QStringLiteral("Ошибок")));
    if (word != std::string::npos) {
        schema->SetSelection(static_cast<int>(word), 6);
        ControlOf<QAction>(f, "N3")->trigger();
        QApplication::processEvents();
        pictures.Save(environment.windows.Panel()->grab(), QStringLiteral("overview-panel.png"));
    }
    auto* pages = ControlOf<QTabWidget>(f, "PageControl1");
    for (const QSize size : kSizes) {
        f.resize(size);
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            QApplication::processEvents();
            pictures.Save(f.grab(),
                          QStringLiteral("page%1-%2x%3.png").arg(page).arg(size.width()).arg(size.height()));
        }
    }
}

// The page "Поиск" with the hits of a search.
void Search(Pictures& pictures) {
    IsolatedEnvironment environment;
    TForm1& f = environment.Start();
    f.OpenConfiguration(kSample);
    auto* page = f.findChild<SearchPage*>(QStringLiteral("SearchPage"));
    if (!page || !QTest::qWaitFor([&] { return page->Index() != nullptr; }, 60000))
        throw std::runtime_error("the sample's modules were not read for the search");
    ControlOf<QLineEdit>(f, "SearchText")->setText(QStringLiteral("Товар"));
    ControlOf<QPushButton>(f, "SearchFind")->click();
    if (!QTest::qWaitFor([&] { return !page->Searching(); }, 60000))
        throw std::runtime_error("the search did not end");
    ControlOf<QTabWidget>(f, "PageControl1")->setCurrentWidget(page->Page());
    for (const QSize size : kSizes) {
        f.resize(size);
        QApplication::processEvents();
        pictures.Save(f.grab(), QStringLiteral("search-%1x%2.png").arg(size.width()).arg(size.height()));
    }
}

} // namespace
} // namespace kesta

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2 || arguments[1].startsWith(u'-')) {
        std::fprintf(stderr, "usage: kesta-screenshots FOLDER\n");
        return 2;
    }
    const QString folder = QDir(arguments[1]).absolutePath();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "kesta-screenshots: cannot make the folder %s\n", qPrintable(folder));
        return 1;
    }
    kesta::Pictures pictures(folder);
    try {
        kesta::FirstStart(pictures);
        kesta::Pages(pictures);
        kesta::Search(pictures);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kesta-screenshots: %s\n", e.what());
        return 1;
    }
    return pictures.Failed() ? 1 : 0;
}
