// The main window's size and the start page's splitter: where the window
// opens, fitted to the screen, and what of it the settings keep from run to
// run (LoadWindowPlacement and SaveWindowPlacement in Settings.cpp).
//
// At a first start the window opens wide enough for every tab of the page bar
// and the metrics page's figures; whatever the size asked for, the window
// with its frame stays within the screen's available geometry and no smaller
// than its minimum size allows there. The splitter is found by its object
// name ("StartSplitter"); the page bar by its own ("PageControl1").
#pragma once

#include <QSize>

class QMainWindow;

namespace kesta {

struct WindowPlacement {
    QSize size; // the window's size when not maximized; invalid: not stored
    bool maximized = false;
    int treeWidth = 0; // the start page's tree; 0: not stored
};

// The tree's width on a first start.
constexpr int kDefaultTreeWidth = 300;

// The size a first start opens at, before it is fitted to the screen.
QSize OpeningSize(const QMainWindow& window);

// Sizes `window` (not shown yet, or shown) to `placement`, fitted to the
// screen it is on, centred there; maximizes it when asked. What is not stored
// takes the first start's value.
void PlaceWindow(QMainWindow& window, const WindowPlacement& placement);

// Where `window` stands now, as SaveWindowPlacement keeps it.
WindowPlacement PlacementOf(const QMainWindow& window);

} // namespace kesta
