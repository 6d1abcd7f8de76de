// One module as the configuration index keeps it: its text, where its lines
// start, its procedures and functions, and what went wrong reading it.
//
// Strings are code page 1251. Line numbers are 1-based and counted by the
// line rule (markup/LineRule.h); offsets are bytes of `text`,
// which holds the module up to its first zero byte.
#pragma once

#include "config/Damage.h"
#include "config/DialogStream.h"
#include "index/ModuleScan.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kesta {

struct ModuleModel;

enum class ModuleKind { Global, Form, Object, Description, GroupForm, Report };

enum class ModuleProblem {
    None,
    NoStream,    // the module's element is not a stream: nothing to read
    ReadFailed,  // the stream's data could not be read: no text
    ShortRead,   // fewer bytes than the directory declares: the text is what was read
    NotInflated, // not deflate data: the text is the stream's bytes as they stand
    TextCut,     // the data fails part way (or past the bound): the text is cut there
    OutOfMemory, // no text
};

struct IndexedModule {
    ModuleKind kind = ModuleKind::Global;
    std::string address; // "global", "35/form" ... (kesta-cli's module address); "report"
    std::string object; // "Документ Приход", "Справочник Товары.ФормаСписка", "Глобальный модуль"
    std::string caption; // "Модуль формы", "Модуль документа", ...; empty for the global module
    std::string text;
    std::vector<uint32_t> lineStarts;      // at least one entry
    std::vector<ProcedureInfo> procedures; // none in a description: help text, not code
    ModuleProblem problem = ModuleProblem::None;
    uint64_t streamSize = 0; // declared size of the module's stream
    uint64_t bytesRead = 0;
    // What the extractor tells of the stream (as the damage list words it)
    // and the length of its text before the cut at a zero byte.
    DamageKind damage = DamageKind::None;
    uint64_t textBytes = 0;
    // The module's symbols and resolved names (index/CodeModel.h); null
    // until the index has modelled it.
    std::shared_ptr<const ModuleModel> model;
    // The form's dialog (its stream "Dialog Stream"); null when the form has
    // none, and for every module that is no form.
    std::shared_ptr<const Dialog> dialog;

    // No text could be had at all (the module is listed, never searched).
    bool Unread() const {
        return problem == ModuleProblem::NoStream || problem == ModuleProblem::ReadFailed ||
               problem == ModuleProblem::OutOfMemory;
    }

    // Fills lineStarts and procedures from text.
    void Scan();
    // Fills procedures from text and lineStarts (ReadProcedures in ModuleScan.h).
    void ReadProcedures();

    uint32_t LineCount() const { return static_cast<uint32_t>(lineStarts.size()); }
    // The line that holds `offset` (the last line for offsets past the end).
    uint32_t LineOf(uint32_t offset) const;
    // The line without its break; empty for a line number outside.
    std::string_view Line(uint32_t line) const;
    // The procedure whose lines hold `line`; -1 outside every procedure.
    int ProcedureAt(uint32_t line) const;
    // "Объект — Модуль", or the object alone.
    std::string Title() const;
    // Bytes this entry holds (its model included).
    size_t MemoryBytes() const;
};

// Why the module is damaged or unread, in Russian (UTF-8), worded as the
// damage list words it; empty when it is not.
std::string DescribeProblem(const IndexedModule& module);

} // namespace kesta
