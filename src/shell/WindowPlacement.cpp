#include "shell/WindowPlacement.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace kesta {

namespace {

// What a window manager's frame and title bar take around the window, as an
// allowance: the frame is unknown until the window is shown.
const QSize kFrameAllowance(16, 48);

// Room for the metrics page's columns: the names of object, module and
// procedure (each at most MetricsPage's bound), then six figures.
constexpr int kMetricsWidth = 1280;
constexpr int kOpeningHeight = 700;

QSplitter* StartSplitter(const QMainWindow& window) {
    return window.findChild<QSplitter*>(QStringLiteral("StartSplitter"));
}

QRect AvailableGeometry(const QMainWindow& window) {
    const QScreen* screen = window.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

QSize OpeningSize(const QMainWindow& window) {
    int tabs = 0;
    if (const auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl1"))) {
        // Every tab side by side, whatever the scroll buttons would allow.
        for (int i = 0; i < pages->count(); ++i) tabs += pages->tabBar()->tabRect(i).width();
        tabs += 2 * pages->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, pages) + 8;
    }
    return {std::max(tabs, kMetricsWidth), kOpeningHeight};
}

void PlaceWindow(QMainWindow& window, const WindowPlacement& placement) {
    const QRect available = AvailableGeometry(window);
    const QSize room = (available.size() - kFrameAllowance).expandedTo(QSize(200, 150));
    window.setMinimumSize(window.minimumSize().boundedTo(room));
    const QSize wanted = placement.size.isValid() ? placement.size : OpeningSize(window);
    const QSize size = wanted.boundedTo(room).expandedTo(window.minimumSize());
    window.resize(size);
    const QSize framed = size + kFrameAllowance;
    window.move(available.topLeft() + QPoint(std::max(0, (available.width() - framed.width()) / 2),
                                             std::max(0, (available.height() - framed.height()) / 2)));
    if (QSplitter* splitter = StartSplitter(window)) {
        // The text beside the tree keeps some room.
        const int least = splitter->widget(0)->minimumWidth();
        const int tree = std::clamp(placement.treeWidth > 0 ? placement.treeWidth : kDefaultTreeWidth, least,
                                    std::max(size.width() - 300, least));
        splitter->setSizes({tree, std::max(size.width() - tree, 1)});
    }
    if (placement.maximized) window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

WindowPlacement PlacementOf(const QMainWindow& window) {
    WindowPlacement placement;
    placement.maximized = window.isMaximized();
    const QRect normal = window.normalGeometry();
    placement.size = placement.maximized && normal.isValid() ? normal.size() : window.size();
    if (const QSplitter* splitter = StartSplitter(window)) placement.treeWidth = splitter->sizes().value(0);
    return placement;
}

} // namespace kesta
