#include "output/IndexWriters.h"

#include "config/DialogStream.h"
#include "output/JsonString.h"
#include "platform/Cp1251.h"

#include <algorithm>

namespace kesta {

namespace {

std::string Utf8(std::string_view cp1251Text) { return cp1251::ToUtf8(cp1251Text); }

// Lines longer than this are shown as an excerpt around the hit, so that
// the output grows with the hits and not with the lines' length.
constexpr size_t kLongLine = 400;
constexpr size_t kContext = 150;

// The part of a line shown with a hit at `column`: the whole line, or an
// excerpt marked with "..." at the cut ends.
std::string_view Shown(std::string_view line, size_t column, size_t length, bool& cutBefore, bool& cutAfter) {
    cutBefore = cutAfter = false;
    if (line.size() <= kLongLine) return line;
    const size_t from = column > kContext ? column - kContext : 0;
    const size_t to = std::min(line.size(), column + std::min<size_t>(length, kContext) + kContext);
    cutBefore = from > 0;
    cutAfter = to < line.size();
    return line.substr(from, to - from);
}

// A source line for the terminal: leading blanks dropped, control bytes
// blanked, so that one hit stays one output line.
std::string ShownLine(std::string_view whole, size_t column, size_t length) {
    bool cutBefore = false, cutAfter = false;
    const std::string_view line = Shown(whole, column, length, cutBefore, cutAfter);
    size_t first = 0;
    while (first < line.size() && (line[first] == ' ' || line[first] == '\t')) ++first;
    std::string out =
        std::string(cutBefore ? "..." : "") + std::string(line.substr(first)) + (cutAfter ? "..." : "");
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') c = ' ';
    return Utf8(out);
}

const char* RoleWord(language::NameRole role) {
    switch (role) {
    case language::NameRole::Read: return "чтение";
    case language::NameRole::Write: return "запись";
    case language::NameRole::Call: return "вызов";
    case language::NameRole::Create: return "создание";
    case language::NameRole::Declaration: return "объявление";
    }
    return "";
}

// How a control is named in a line: its identifier, else its number in the dialog.
std::string ControlName(const Dialog* dialog, int32_t control) {
    if (!dialog || control < 0 || static_cast<size_t>(control) >= dialog->controls.size()) return "?";
    const DialogControl& c = dialog->controls[static_cast<size_t>(control)];
    return c.identifier.empty() ? "#" + std::to_string(control + 1) : Utf8(c.identifier);
}

std::string_view FormulaOf(const Dialog* dialog, int32_t control) {
    if (!dialog || control < 0 || static_cast<size_t>(control) >= dialog->controls.size()) return {};
    return dialog->controls[static_cast<size_t>(control)].formula;
}

// The members of a formula's JSON object after its module.
void AppendFormulaJson(std::string& out, const Dialog* dialog, int32_t control, uint32_t offset,
                       uint32_t length) {
    out += ", \"control\": ";
    AppendJsonString(out, ControlName(dialog, control));
    out += ", \"control_type\": ";
    AppendJsonString(out, dialog && control >= 0 && static_cast<size_t>(control) < dialog->controls.size()
                              ? dialog->controls[static_cast<size_t>(control)].type
                              : std::string());
    out += ", \"column\": " + std::to_string(offset + 1) + ", \"length\": " + std::to_string(length) +
           ", \"formula\": ";
    AppendJsonString(out, Utf8(FormulaOf(dialog, control)));
}

// Opens one object of a JSON array of places: the module's address and title.
void AppendModuleJson(std::string& out, bool& first, const IndexedModule& module) {
    out += first ? "\n    {\"address\": " : ",\n    {\"address\": ";
    first = false;
    AppendJsonString(out, module.address);
    out += ", \"module\": ";
    AppendJsonString(out, Utf8(module.Title()));
}

} // namespace

void HitWriter::ModuleHits(size_t m, std::vector<SearchHit> hits) {
    const IndexedModule& module = index_.Modules()[m];
    std::string out;
    for (const SearchHit& hit : hits) {
        if (hit.control >= 0) {
            const Dialog* dialog = module.dialog.get();
            if (!json_) {
                out += module.address + ":диалог:" + ControlName(dialog, hit.control) + ": " +
                       ShownLine(FormulaOf(dialog, hit.control), hit.offset, hit.length) + "\n";
                continue;
            }
            AppendModuleJson(out, first_, module);
            AppendFormulaJson(out, dialog, hit.control, hit.offset, hit.length);
            out += "}";
            continue;
        }
        const std::string labels = index_.LabelsAt(m, hit.offset);
        if (hit.line != lineNumber_ || m != lineModule_) {
            line_ = module.Line(hit.line);
            lineNumber_ = hit.line;
            lineModule_ = m;
        }
        const std::string_view line = line_;
        const uint32_t column = hit.offset - module.lineStarts[hit.line - 1];
        if (!json_) {
            out += module.address + ":" + std::to_string(hit.line) + ": ";
            if (!labels.empty()) out += Utf8(labels) + " ";
            out += ShownLine(line, column, hit.length);
            out += '\n';
            continue;
        }
        AppendModuleJson(out, first_, module);
        out += ", \"line\": " + std::to_string(hit.line) + ", \"column\": " + std::to_string(column + 1) +
               ", \"length\": " + std::to_string(hit.length) + ", \"procedure\": ";
        if (hit.procedure >= 0)
            AppendJsonString(out, Utf8(module.procedures[static_cast<size_t>(hit.procedure)].name));
        else
            out += "null";
        out += ", \"labels\": ";
        AppendJsonString(out, Utf8(labels));
        bool cutBefore = false, cutAfter = false;
        const std::string_view shown = Shown(line, column, hit.length, cutBefore, cutAfter);
        out += ", \"text\": ";
        AppendJsonString(out, Utf8(shown));
        if (cutBefore || cutAfter)
            out += ", \"text_from_column\": " +
                   std::to_string(line.size() > kLongLine && column > kContext ? column - kContext + 1 : 1);
        out += "}";
    }
    out_ << out;
}

std::string HitsJsonEnd(const ConfigIndex& index, const SearchSummary& summary) {
    std::string out = "\n  ],\n  \"hits_count\": " + std::to_string(summary.hits) +
                      ",\n  \"modules_with_hits\": " + std::to_string(summary.modulesWithHits) + ",\n";
    out += "  \"unread\": [";
    const auto& skipped = summary.skipped;
    for (size_t i = 0; i < skipped.size(); ++i) {
        const IndexedModule& module = index.Modules()[skipped[i].first];
        out += i ? ",\n    {\"address\": " : "\n    {\"address\": ";
        AppendJsonString(out, module.address);
        out += ", \"reason\": ";
        AppendJsonString(out, skipped[i].second);
        out += "}";
    }
    out += skipped.empty() ? "]" : "\n  ]";
    out += "\n}\n";
    return out;
}

std::string DefinitionsJsonStart(const ConfigIndex& index, const std::vector<Definition>& definitions) {
    std::string out = "{\n  \"definitions\": [";
    for (size_t i = 0; i < definitions.size(); ++i) {
        const IndexedModule& module = index.Modules()[definitions[i].module];
        const ProcedureInfo& p = index.Procedure(definitions[i]);
        out += i ? ",\n    {\"address\": " : "\n    {\"address\": ";
        AppendJsonString(out, module.address);
        out += ", \"line\": " + std::to_string(p.line) + ", \"name\": ";
        AppendJsonString(out, Utf8(p.name));
        out += std::string(", \"exported\": ") + (p.exported ? "true" : "false") + "}";
    }
    out += "\n  ],\n  \"hits\": [";
    return out;
}

void WriteProcedures(OutputBuffer& sink, const ConfigIndex& index, const std::vector<size_t>& modules,
                     bool json) {
    const std::string procedureWord = "Процедура", functionWord = "Функция";
    std::string& out = sink.Text();
    if (json) out += "[";
    bool first = true;
    for (size_t m : modules) {
        const IndexedModule& module = index.Modules()[m];
        for (const ProcedureInfo& p : module.procedures) {
            if (!json) {
                out += module.address + ":" + std::to_string(p.line) + ": " +
                       (p.function ? functionWord : procedureWord) + " " + Utf8(p.name) +
                       (p.exported ? " Экспорт" : "") + "\n";
            } else {
                out += first ? "\n  {\"address\": " : ",\n  {\"address\": ";
                first = false;
                AppendJsonString(out, module.address);
                out += ", \"line\": " + std::to_string(p.line) +
                       ", \"end_line\": " + std::to_string(p.endLine) + ", \"name\": ";
                AppendJsonString(out, Utf8(p.name));
                out += std::string(", \"kind\": ") + (p.function ? "\"function\"" : "\"procedure\"") +
                       ", \"exported\": " + (p.exported ? "true" : "false") + "}";
            }
        }
        sink.MaybeFlush();
    }
    if (json) out += first ? "]\n" : "\n]\n";
}

void WriteReferences(OutputBuffer& sink, const ConfigIndex& index, const std::vector<CodeSymbol>& symbols,
                     const std::vector<CodeReference>& references, bool json) {
    std::string& out = sink.Text();
    if (json) {
        out += "{\n  \"symbols\": [";
        for (size_t i = 0; i < symbols.size(); ++i) {
            const CodeSymbol& s = symbols[i];
            out += i ? ",\n    {\"name\": " : "\n    {\"name\": ";
            AppendJsonString(out, Utf8(SymbolName(index, s)));
            out += ", \"kind\": ";
            AppendJsonString(out, SymbolKindText(s.kind));
            out += ", \"address\": ";
            const std::optional<CodePlace> place = DeclarationOf(index, s);
            if (place) {
                const IndexedModule& module = index.Modules()[place->module];
                AppendJsonString(out, module.address);
                out += ", \"line\": " + std::to_string(module.LineOf(place->offset));
            } else {
                out += "null, \"line\": null";
            }
            out += "}";
        }
        out += symbols.empty() ? "],\n  \"references\": [" : "\n  ],\n  \"references\": [";
    }
    bool first = true;
    for (const CodeReference& r : references) {
        const IndexedModule& module = index.Modules()[r.module];
        if (r.control >= 0) {
            const Dialog* dialog = module.dialog.get();
            if (!json) {
                out += module.address + ":диалог:" + ControlName(dialog, r.control) + ": " +
                       RoleWord(r.use.role) + " " +
                       ShownLine(FormulaOf(dialog, r.control), r.use.offset, r.use.length) + "\n";
            } else {
                AppendModuleJson(out, first, module);
                out += ", \"role\": ";
                AppendJsonString(out, language::NameRoleName(r.use.role));
                AppendFormulaJson(out, dialog, r.control, r.use.offset, r.use.length);
                out += "}";
            }
            first = false;
            sink.MaybeFlush();
            continue;
        }
        const uint32_t line = module.LineOf(r.use.offset);
        const uint32_t column = r.use.offset - module.lineStarts[line - 1];
        const std::string labels = index.LabelsAt(r.module, r.use.offset);
        const std::string_view text = module.Line(line);
        if (!json) {
            out += module.address + ":" + std::to_string(line) + ": " + RoleWord(r.use.role) + " ";
            if (!labels.empty()) out += Utf8(labels) + " ";
            out += ShownLine(text, column, r.use.length) + "\n";
        } else {
            AppendModuleJson(out, first, module);
            out += ", \"line\": " + std::to_string(line) + ", \"column\": " + std::to_string(column + 1) +
                   ", \"length\": " + std::to_string(r.use.length) + ", \"role\": ";
            AppendJsonString(out, language::NameRoleName(r.use.role));
            out += ", \"procedure\": ";
            const ModuleModel* model = module.model.get();
            if (model && r.use.procedure >= 0 &&
                static_cast<size_t>(r.use.procedure) < model->symbols.procedures.size())
                AppendJsonString(out,
                                 Utf8(model->symbols.procedures[static_cast<size_t>(r.use.procedure)].name));
            else
                out += "null";
            out += ", \"labels\": ";
            AppendJsonString(out, Utf8(labels));
            bool cutBefore = false, cutAfter = false;
            out += ", \"text\": ";
            AppendJsonString(out, Utf8(Shown(text, column, r.use.length, cutBefore, cutAfter)));
            out += "}";
        }
        first = false;
        sink.MaybeFlush();
    }
    if (json)
        out += std::string(first ? "]" : "\n  ]") +
               ",\n  \"references_count\": " + std::to_string(references.size()) + "\n}\n";
}

} // namespace kesta
