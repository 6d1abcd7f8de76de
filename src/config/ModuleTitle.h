// How a module is named by its place in the metadata tree, in Russian:
// "Справочник Товары.ФормаСписка — Модуль формы", "Глобальный модуль".
// Strings are code page 1251.
#pragma once

#include "config/ModuleAddress.h"

#include <string>

namespace kesta {

class MDNod;
class MDObj;
class MDObTree;

// "Справочник Товары.ФормаСписка": the category's noun, then the names of the
// objects from the outermost down, for a module leaf of the tree. Objects
// have numbers for keys; the records between them ("Form", "Params") are
// categories.
std::string ObjectName(const MDObj& leaf);

// "Модуль формы", "Модуль документа", "Описание", "Модуль формы гр.",
// "Модуль отчета"; empty for the global module.
const std::string& ModuleCaption(ModuleAddress::Kind kind);

// "Глобальный модуль".
const std::string& GlobalModuleName();

// "Объект — Модуль" for the module whose stream is `node`: the global module
// by its name, another by the record of its object's number; empty when the
// node is no module or no record has that number.
std::string ModuleTitle(const MDObTree& tree, const MDNod* node);

} // namespace kesta
