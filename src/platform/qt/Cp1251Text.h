// Code page 1251 bytes to QString and back for the widgets that are not text
// views (lists, captions, the tree, the status bar): one byte to one UTF-16
// unit, through the project's one code page table.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace kesta {

QString FromCp1251(std::string_view bytes);
// A character the code page lacks becomes '?'.
std::string ToCp1251(const QString& text);

} // namespace kesta
