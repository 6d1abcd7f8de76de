// The generated configuration of the benchmarks: 5,000 metadata objects of
// five kinds (about 22,000 compound file elements, 6,000 modules: a form
// module for every object, a document module for every document, a
// 3,000-line global module), deterministic for a given count. Every document
// has a reference entry naming the catalogue before it, so the tree shows
// that catalogue's form module twice (once under the document's entry).
// Every form has a dialog stream (packed, behind a length prefix) whose
// fields, buttons and table columns call procedures of the form's module
// (Обработка1, Обработка2), choose an attribute (Выбрать(""Реквизит2"", ...))
// or run an action (#Закрыть, #Записать Закрыть).
#pragma once

#include <functional>
#include <string>

namespace kesta::bench {

constexpr int kGeneratedObjects = 5000;

// Called with every module's text before it is stored, in the order they
// are written (the global module, then each object's form module and, for a
// document, its document module); it may change the text.
using ModuleHook = std::function<void(std::string& text)>;

// Called with each object's index (from 0); true gives the object a new
// name (its usual one followed by "Новый").
using RenameHook = std::function<bool(int object)>;

// Writes it to `file`; false and `error` when writing failed.
bool WriteGeneratedConfiguration(const std::string& file, std::string& error, int objects = kGeneratedObjects,
                                 const ModuleHook& hook = {}, const RenameHook& renamed = {});

} // namespace kesta::bench
