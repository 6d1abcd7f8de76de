// The two pictures of the splash and about window, drawn by the program.
#pragma once

#include <QPixmap>

namespace kesta {

QPixmap DrawSplashPicture(); // 500 x 330: a night over a module's schema
QPixmap DrawSplashStrip();   // 501 x 77: the program's name and labels

} // namespace kesta
