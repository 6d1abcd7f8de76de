// search, procs, usages, refs, symbols and syntax: the configuration index from
// the command line. search, usages and refs answer as grep does: 0 when something was found, 1
// when nothing, 2 on an error; 3 when the file is damaged, whatever was found.
// syntax answers as a compiler does: 0 when no module has a syntax error, 1
// when some has.
#include "Commands.h"
#include "ConfigAccess.h"

#include "config/ModuleAddress.h"
#include "index/CodeModel.h"
#include "index/ConfigIndex.h"
#include "index/IndexSearch.h"
#include "language/ModuleSymbols.h"
#include "language/SyntaxTree.h"
#include "markup/LineRule.h"
#include "output/IndexWriters.h"
#include "output/SymbolWriters.h"
#include "platform/Cp1251.h"

#include <algorithm>
#include <filesystem>
#include <iostream>

namespace kesta::cli {

namespace {

struct Options {
    std::vector<std::string> positional;
    bool json = false, word = false, matchCase = false, regex = false;
    unsigned scope = kScopeAll;
};

bool ParseScope(const std::string& value, unsigned& scope) {
    static const std::pair<const char*, unsigned> kNames[] = {{"all", kScopeAll},
                                                              {"global", kScopeGlobal},
                                                              {"forms", kScopeForms},
                                                              {"objects", kScopeObjects},
                                                              {"descriptions", kScopeDescriptions}};
    scope = 0;
    size_t from = 0;
    while (from <= value.size()) {
        const size_t comma = std::min(value.find(',', from), value.size());
        const std::string name = value.substr(from, comma - from);
        bool known = false;
        for (const auto& [n, bits] : kNames)
            if (name == n) {
                scope |= bits;
                known = true;
            }
        if (!known) return false;
        from = comma + 1;
    }
    return scope != 0;
}

// Options anywhere among the arguments; "--" ends them. `allowed` lists the
// options the command takes.
bool ParseOptions(const Args& args, const std::vector<std::string>& allowed, Options& o, std::string& error) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            o.positional.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        if (std::find(allowed.begin(), allowed.end(), a) == allowed.end()) {
            error = "неизвестный параметр \"" + a + "\"";
            return false;
        }
        if (a == "--json")
            o.json = true;
        else if (a == "--word")
            o.word = true;
        else if (a == "--case")
            o.matchCase = true;
        else if (a == "--regex")
            o.regex = true;
        else if (a == "--scope") {
            if (i + 1 == args.size() || !ParseScope(args[++i], o.scope)) {
                error = "--scope: нужно all, global, forms, objects или descriptions (можно через запятую)";
                return false;
            }
        }
    }
    return true;
}

// The index of a configuration or an external report, and what could not be
// read of the file; null with a message.
std::unique_ptr<ConfigIndex> OpenIndex(const std::string& path, std::vector<Damage>& damage,
                                       std::string& error) {
    OpenedFile opened;
    if (OpenFile(path, opened, error) != kOk) return nullptr;
    damage = std::move(opened.damage);
    if (opened.reportText)
        return ConfigIndex::FromReport(std::filesystem::path(path).filename().string(), *opened.reportText,
                                       ReportDialog(opened.reportDialog));
    std::vector<Damage> modules;
    std::unique_ptr<ConfigIndex> index = ConfigIndex::Build(*opened.tree, {}, &modules);
    damage.insert(damage.end(), modules.begin(), modules.end());
    return index;
}

std::string Utf8(std::string_view cp1251Text) { return cp1251::ToUtf8(cp1251Text); }

// Modules left out for want of memory go to stderr (those the damage kept
// out are in its list); true when some module was left out.
bool ReportSkipped(const ConfigIndex& index, const std::vector<std::pair<size_t, std::string>>& skipped,
                   const std::vector<Damage>& damage) {
    bool any = false;
    for (const auto& [m, why] : skipped) {
        const IndexedModule& module = index.Modules()[m];
        if (std::any_of(damage.begin(), damage.end(),
                        [&](const Damage& d) { return d.module == module.address; }))
            continue;
        std::cerr << "kesta-cli: " << module.address << " (" << Utf8(module.Title())
                  << ") не прочитан: " << why << '\n';
        any = true;
    }
    return any;
}

int Finish(const ConfigIndex& index, const SearchSummary& summary, bool json, std::vector<Damage> damage) {
    if (json) std::cout << HitsJsonEnd(index, summary);
    std::cout.flush();
    if (!std::cout) return Fail(kError, "не удалось записать результат");
    const int code = ReportSkipped(index, summary.skipped, damage) ? kError
                     : summary.hits > 0                            ? kOk
                                                                   : kNotFound;
    if (!summary.limit.empty()) {
        // A search the bound stopped is no answer, whatever was found or damaged.
        TellDamage(std::move(damage), kError);
        return Fail(kError, summary.limit);
    }
    return TellDamage(std::move(damage), code);
}

int Search(const Args& args) {
    Options o;
    std::string error;
    if (!ParseOptions(args, {"--word", "--case", "--regex", "--scope", "--json"}, o, error))
        return Fail(kError, error);
    if (o.positional.size() != 2) return Fail(kError, "search: нужны файл и образец");
    const std::string pattern = cp1251::FromUtf8(o.positional[1]);
    if (cp1251::ToUtf8(pattern) != o.positional[1])
        return Fail(kError, "в образце есть символы, которых нет в кодировке 1251, или он не в UTF-8");
    const SearchPattern compiled(pattern, {o.word, o.matchCase, o.regex});
    if (!compiled.Valid()) return Fail(kError, compiled.Error());

    std::vector<Damage> damage;
    std::unique_ptr<ConfigIndex> index = OpenIndex(o.positional[0], damage, error);
    if (!index) return Fail(kError, error);
    // A damaged module out of the scope does not change the answer.
    std::erase_if(damage, [&](const Damage& d) {
        const int m = d.module.empty() ? -1 : index->FindModule(d.module);
        return m >= 0 && !InScope(index->Modules()[static_cast<size_t>(m)], o.scope);
    });
    if (o.json) std::cout << "{\n  \"hits\": [";
    HitWriter printer(*index, o.json, std::cout);
    const SearchSummary summary = SearchIndex(*index, compiled, o.scope, printer);
    return Finish(*index, summary, o.json, std::move(damage));
}

int Usages(const Args& args) {
    Options o;
    std::string error;
    if (!ParseOptions(args, {"--json"}, o, error)) return Fail(kError, error);
    if (o.positional.size() != 2) return Fail(kError, "usages: нужны файл и имя процедуры или функции");
    const std::string name = cp1251::FromUtf8(o.positional[1]);
    std::vector<Damage> damage;
    std::unique_ptr<ConfigIndex> index = OpenIndex(o.positional[0], damage, error);
    if (!index) return Fail(kError, error);
    const std::vector<Definition> definitions = index->AllDefinitions(name);
    if (definitions.empty()) {
        std::cerr << "kesta-cli: процедура или функция \"" << o.positional[1] << "\" не найдена\n";
        return TellDamage(std::move(damage), kNotFound);
    }
    if (o.json) std::cout << DefinitionsJsonStart(*index, definitions);
    HitWriter printer(*index, o.json, std::cout);
    const SearchSummary summary = FindUsages(*index, definitions, printer);
    return Finish(*index, summary, o.json, std::move(damage));
}

int Refs(const Args& args) {
    Options o;
    std::string error;
    if (!ParseOptions(args, {"--json"}, o, error)) return Fail(kError, error);
    if (o.positional.size() != 2)
        return Fail(kError, "refs: нужны файл и имя (процедура, переменная, Справочник.Имя[.Реквизит])");
    const std::string name = cp1251::FromUtf8(o.positional[1]);
    std::vector<Damage> damage;
    std::unique_ptr<ConfigIndex> index = OpenIndex(o.positional[0], damage, error);
    if (!index) return Fail(kError, error);
    const std::vector<CodeSymbol> symbols = SymbolsNamed(*index, name);
    if (symbols.empty()) {
        std::cerr << "kesta-cli: \"" << o.positional[1] << "\" не найдено\n";
        return TellDamage(std::move(damage), kNotFound);
    }
    std::vector<CodeReference> references;
    for (const CodeSymbol& symbol : symbols) {
        std::vector<CodeReference> more = ReferencesTo(*index, symbol);
        references.insert(references.end(), more.begin(), more.end());
    }
    OutputBuffer out(std::cout);
    WriteReferences(out, *index, symbols, references, o.json);
    if (!out.Ok()) return Fail(kError, "не удалось записать результат");
    return TellDamage(std::move(damage), references.empty() ? kNotFound : kOk);
}

} // namespace

int RunSearch(const Args& args) { return Search(args); }

int RunRefs(const Args& args) { return Refs(args); }

int RunUsages(const Args& args) { return Usages(args); }

namespace {

// What `command [--json] FILE [ADDRESS]` reads: its options, the file's
// index, the modules the arguments name and the file's damage.
struct OpenedModules {
    Options o;
    std::unique_ptr<ConfigIndex> index;
    std::vector<size_t> modules;
    std::vector<Damage> damage;
};

// Reads the arguments and opens the file into `opened`; a non-negative exit
// code when the command ends here.
int OpenModules(const Args& args, const char* command, OpenedModules& opened) {
    std::string error;
    if (!ParseOptions(args, {"--json"}, opened.o, error)) return Fail(kUsage, error);
    const Options& o = opened.o;
    std::unique_ptr<ConfigIndex>& index = opened.index;
    std::vector<size_t>& modules = opened.modules;
    std::vector<Damage>& damage = opened.damage;
    if (o.positional.empty() || o.positional.size() > 2)
        return Fail(kUsage, std::string(command) + ": нужен файл и, если нужно, адрес модуля");
    index = OpenIndex(o.positional[0], damage, error);
    if (!index) return Fail(kError, error);
    if (o.positional.size() == 2) {
        const std::string& address = o.positional[1];
        if (!ModuleAddress::Parse(address)) return Fail(kUsage, AddressNotUnderstood(address));
        const int m = index->FindModule(address);
        if (m < 0) {
            const std::string what = "в \"" + o.positional[0] + "\" нет модуля " + address;
            if (damage.empty()) return Fail(kError, what);
            Fail(kPartial, what + "; файл поврежден, часть элементов не прочитана");
            return TellDamage(std::move(damage));
        }
        modules.push_back(static_cast<size_t>(m));
    } else {
        for (size_t m = 0; m < index->Modules().size(); ++m) modules.push_back(m);
    }
    return -1;
}

// Calls visit(module, tree) for every module of `opened` that holds code
// (descriptions are help texts), in the index's order.
template <class Visit> void ForEachParsedModule(const OpenedModules& opened, Visit visit) {
    for (const size_t m : opened.modules) {
        const IndexedModule& module = opened.index->Modules()[m];
        if (module.kind == ModuleKind::Description) continue;
        visit(module, language::SyntaxTree::Parse(module.text));
    }
}

} // namespace

int RunProcs(const Args& args) {
    OpenedModules opened;
    if (const int code = OpenModules(args, "procs", opened); code >= 0) return code;
    OutputBuffer out(std::cout);
    WriteProcedures(out, *opened.index, opened.modules, opened.o.json);
    if (!out.Ok()) return Fail(kError, "не удалось записать результат");
    return TellDamage(std::move(opened.damage));
}

int RunSymbols(const Args& args) {
    OpenedModules opened;
    if (const int code = OpenModules(args, "symbols", opened); code >= 0) return code;
    const bool json = opened.o.json;
    OutputBuffer out(std::cout);
    std::string& text = out.Text();
    bool first = true;
    if (json) text += "[";
    for (const size_t m : opened.modules) {
        const IndexedModule& module = opened.index->Modules()[m];
        if (module.kind == ModuleKind::Description || !module.model) continue;
        const language::ModuleSymbols& symbols = module.model->symbols;
        if (json) {
            text += first ? "\n" : ",\n";
            AppendSymbolsJson(text, module.address, symbols);
        } else {
            AppendSymbolsText(text, module.address, symbols);
        }
        first = false;
        out.MaybeFlush();
    }
    if (json) text += first ? "]\n" : "\n]\n";
    if (!out.Ok()) return Fail(kError, "не удалось записать результат");
    return TellDamage(std::move(opened.damage));
}

int RunSyntax(const Args& args) {
    OpenedModules opened;
    if (const int code = OpenModules(args, "syntax", opened); code >= 0) return code;
    const bool json = opened.o.json;
    OutputBuffer out(std::cout);
    std::string& text = out.Text();
    size_t errors = 0;
    if (json) text += "{\n  \"errors\": [";
    ForEachParsedModule(opened, [&](const IndexedModule& module, const language::SyntaxTree& tree) {
        for (const language::SyntaxProblem& p : tree.Problems()) {
            const LineColumn at = LineColumnOf(module.lineStarts, p.offset);
            const std::string message = tree.Describe(p);
            if (json) {
                text += errors == 0 ? "\n    {\"address\": " : ",\n    {\"address\": ";
                AppendJsonString(text, module.address);
                text += ", \"line\": " + std::to_string(at.line) +
                        ", \"column\": " + std::to_string(at.column + 1) + ", \"message\": ";
                AppendJsonString(text, message);
                text += "}";
            } else {
                text += module.address + ":" + std::to_string(at.line) + ":" + std::to_string(at.column + 1) +
                        ": " + message + "\n";
            }
            ++errors;
            out.MaybeFlush();
        }
    });
    if (json) text += errors == 0 ? "]\n}\n" : "\n  ]\n}\n";
    if (!out.Ok()) return Fail(kError, "не удалось записать результат");
    return TellDamage(std::move(opened.damage), errors == 0 ? kOk : kNotFound);
}

} // namespace kesta::cli
