// Small pictures of the main window, drawn by the program: the images of the
// metadata tree's nodes (by the tree builder's image numbers) and of the
// overview menu items.
#pragma once

#include <QIcon>
#include <QList>

namespace kesta {

// 0 object, 1 second-level object, 2 form module, 3 object module,
// 4 description, 5 category.
QList<QIcon> DrawTreeImages();
// 0 overview before, 1 overview after, 2 with the global module, 3 panel,
// 4 bookmark.
QList<QIcon> DrawOverviewImages();

} // namespace kesta
