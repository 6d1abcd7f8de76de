// metrics and diff: structure figures of modules, and what changed between
// two configurations.
#include "Commands.h"
#include "ConfigAccess.h"

#include "analysis/ConfigurationDiff.h"
#include "analysis/ModuleMetrics.h"
#include "platform/Cp1251.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <thread>
#include <tuple>

namespace kesta::cli {

namespace {

// Output gathered in a string and written in pieces.
class Output {
public:
    ~Output() { Flush(); }
    std::string& Text() { return text_; }
    void MaybeFlush() {
        if (text_.size() > (1 << 16)) Flush();
    }
    void Flush() {
        std::cout.write(text_.data(), static_cast<std::streamsize>(text_.size()));
        text_.clear();
    }
    bool Ok() {
        Flush();
        std::cout.flush();
        return static_cast<bool>(std::cout);
    }

private:
    std::string text_;
};

std::string Utf8(std::string_view cp1251Text) { return cp1251::ToUtf8(cp1251Text); }

void JsonCp(std::string& out, std::string_view cp1251Text) { AppendJsonString(out, Utf8(cp1251Text)); }

// One field of a CSV row (RFC 4180 quoting).
void Csv(std::string& out, std::string_view utf8) {
    if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += utf8;
        return;
    }
    out += '"';
    for (char c : utf8) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

bool Has(const std::vector<std::string>& given, const char* flag) {
    return std::find(given.begin(), given.end(), flag) != given.end();
}

// An open file and, for a configuration, the modules to read: all of them,
// or the one at the address asked for.
struct Opened : OpenedFile {
    std::vector<ModuleSource> sources;
};

// Opens `path`, a configuration or an external report. With an `address`,
// keeps that module only. Returns an exit code; `error` says why not.
int OpenFor(const std::string& path, const std::string& address, Opened& opened, std::string& error) {
    std::optional<ModuleAddress> wanted;
    if (!address.empty()) {
        wanted = ModuleAddress::Parse(address);
        if (!wanted) {
            error = AddressNotUnderstood(address);
            return kUsage;
        }
    }
    if (const int code = OpenFile(path, opened, error); code != kOk) return code;
    if (opened.reportText) {
        if (wanted && wanted->kind != ModuleAddress::Kind::Report) {
            error = "у внешнего отчета один модуль: адрес не нужен";
            return kUsage;
        }
        return kOk;
    }
    opened.sources = ListModules(*opened.tree, opened.captions);
    if (wanted) {
        const std::string key = wanted->ToString();
        std::erase_if(opened.sources, [&](const ModuleSource& s) { return s.address != key; });
    }
    return kOk;
}

// What could not be read of the opened file, for an output of all its
// modules (`one` false: the walk's damage and every module's) or of the one
// asked for (its own damage; what the file lost when it was not found).
std::vector<Damage> DamageOf(Opened& opened, bool one) {
    if (!opened.tree) return std::move(opened.damage);
    MDObTree& tree = *opened.tree;
    if (!one) {
        tree.CheckModules();
        return tree.damage;
    }
    if (opened.sources.empty()) return std::move(opened.damage);
    std::vector<Damage> found;
    for (const ModuleSource& source : opened.sources) {
        MDNod* node = source.node;
        if (!node) continue;
        if (node->type != storage::kTypeStream) {
            found.push_back(tree.StorageInPlaceOfModule(node));
            continue;
        }
        const bool fresh = !node->extractor;
        node->LoadText();
        if (std::optional<Damage> d = tree.ModuleDamage(node)) found.push_back(std::move(*d));
        if (fresh) node->extractor.reset();
    }
    return found;
}

// ---- metrics ---------------------------------------------------------------

struct Measured {
    std::string address, path; // path in code page 1251
    ModuleMetrics metrics;
    std::string error;
};

void FiguresJson(std::string& s, const BlockFigures& f) {
    s += "\"lines\":" + std::to_string(f.lines) + ",\"depth\":" + std::to_string(f.depth) +
         ",\"conditions\":" + std::to_string(f.conditions) + ",\"branches\":" + std::to_string(f.branches) +
         ",\"loops\":" + std::to_string(f.loops) + ",\"cyclomatic\":" + std::to_string(f.cyclomatic);
}

std::string FiguresText(const BlockFigures& f) {
    return "строк " + std::to_string(f.lines) + ", вложенность " + std::to_string(f.depth) + ", условий " +
           std::to_string(f.conditions) + ", ветвлений " + std::to_string(f.branches) + ", циклов " +
           std::to_string(f.loops) + ", цикломатическая сложность " + std::to_string(f.cyclomatic);
}

std::string Pad(const std::string& s, size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string ModuleTitle(const Measured& m) {
    std::string title = Utf8(m.path);
    if (!m.address.empty()) title += " [" + m.address + "]";
    return title;
}

struct Worst {
    size_t module, procedure;
};

void WriteMetricsText(Output& out, const std::vector<Measured>& modules, const BlockFigures& total,
                      size_t procedures, const std::vector<Worst>& worst) {
    std::string& s = out.Text();
    size_t measured = 0;
    for (const Measured& m : modules) {
        s += ModuleTitle(m) + "\n";
        if (!m.error.empty()) {
            s += "  не прочитан: " + m.error + "\n\n";
            continue;
        }
        ++measured;
        if (!m.metrics.procedures.empty()) {
            s += "   Строка   Строк  Вложенность  Условий  Ветвлений  Циклов  Сложность  Процедура\n";
            for (const ProcedureMetrics& p : m.metrics.procedures) {
                const BlockFigures& f = p.figures;
                s += Pad(std::to_string(p.line), 9) + Pad(std::to_string(f.lines), 8) +
                     Pad(std::to_string(f.depth), 13) + Pad(std::to_string(f.conditions), 9) +
                     Pad(std::to_string(f.branches), 11) + Pad(std::to_string(f.loops), 8) +
                     Pad(std::to_string(f.cyclomatic), 11) + "  " + Utf8(p.name) + "\n";
            }
        }
        s += "  Итого: процедур " + std::to_string(m.metrics.procedures.size()) + ", " +
             FiguresText(m.metrics.total) + "\n";
        if (!m.metrics.complete) s += "  (модуль размечен не до конца: схема слишком велика)\n";
        s += "\n";
        out.MaybeFlush();
    }
    if (modules.size() > 1) {
        s += "Всего: модулей " + std::to_string(measured) + ", процедур " + std::to_string(procedures) +
             ", " + FiguresText(total) + "\n";
    }
    if (!worst.empty()) {
        s += "Самые сложные процедуры:\n";
        for (const Worst& w : worst) {
            const Measured& m = modules[w.module];
            const ProcedureMetrics& p = m.metrics.procedures[w.procedure];
            s += Pad(std::to_string(p.figures.cyclomatic), 5) + "  " + Utf8(p.name) + " — " + ModuleTitle(m) +
                 ", строка " + std::to_string(p.line) + " (вложенность " + std::to_string(p.figures.depth) +
                 ", строк " + std::to_string(p.figures.lines) + ")\n";
        }
    }
}

void WriteMetricsCsv(Output& out, const std::vector<Measured>& modules) {
    std::string& s = out.Text();
    s += "module,address,procedure,line,lines,depth,conditions,branches,loops,cyclomatic\n";
    for (const Measured& m : modules) {
        for (const ProcedureMetrics& p : m.metrics.procedures) {
            Csv(s, Utf8(m.path));
            s += ',';
            Csv(s, m.address);
            s += ',';
            Csv(s, Utf8(p.name));
            const BlockFigures& f = p.figures;
            for (int v : {p.line, f.lines, f.depth, f.conditions, f.branches, f.loops, f.cyclomatic})
                s += "," + std::to_string(v);
            s += '\n';
        }
        out.MaybeFlush();
    }
}

void WriteMetricsJson(Output& out, const std::vector<Measured>& modules, const BlockFigures& total,
                      size_t procedures, const std::vector<Worst>& worst) {
    std::string& s = out.Text();
    s += "{\"modules\":[";
    for (size_t i = 0; i < modules.size(); ++i) {
        const Measured& m = modules[i];
        if (i) s += ',';
        s += "{\"address\":";
        AppendJsonString(s, m.address);
        s += ",\"path\":";
        JsonCp(s, m.path);
        if (!m.error.empty()) {
            s += ",\"error\":";
            AppendJsonString(s, m.error);
            s += '}';
            continue;
        }
        s += ",\"complete\":";
        s += m.metrics.complete ? "true" : "false";
        s += ",\"total\":{";
        FiguresJson(s, m.metrics.total);
        s += "},\"body\":{";
        FiguresJson(s, m.metrics.body);
        s += "},\"procedures\":[";
        for (size_t k = 0; k < m.metrics.procedures.size(); ++k) {
            const ProcedureMetrics& p = m.metrics.procedures[k];
            if (k) s += ',';
            s += "{\"name\":";
            JsonCp(s, p.name);
            s += ",\"line\":" + std::to_string(p.line) + ",\"endLine\":" + std::to_string(p.endLine) +
                 ",\"function\":" + (p.function ? "true" : "false") + ',';
            FiguresJson(s, p.figures);
            s += '}';
        }
        s += "]}";
        out.MaybeFlush();
    }
    s += "],\"total\":{\"procedures\":" + std::to_string(procedures) + ',';
    FiguresJson(s, total);
    s += "},\"worst\":[";
    for (size_t i = 0; i < worst.size(); ++i) {
        const Measured& m = modules[worst[i].module];
        const ProcedureMetrics& p = m.metrics.procedures[worst[i].procedure];
        if (i) s += ',';
        s += "{\"address\":";
        AppendJsonString(s, m.address);
        s += ",\"path\":";
        JsonCp(s, m.path);
        s += ",\"name\":";
        JsonCp(s, p.name);
        s += ",\"line\":" + std::to_string(p.line) + ',';
        FiguresJson(s, p.figures);
        s += '}';
    }
    s += "]}\n";
}

// ---- diff ------------------------------------------------------------------

// The contents of one opened file: an external report's one module, or the
// configuration's modules (with an address: that one module, no records).
ConfigurationContents ContentsOf(Opened& opened, const std::string& address) {
    if (opened.reportText) return ExternalReportContents(std::move(*opened.reportText));
    if (address.empty()) return ReadConfigurationContents(*opened.tree, opened.captions);
    ConfigurationContents contents;
    std::mutex readMutex;
    for (const ModuleSource& source : opened.sources)
        contents.modules.push_back(ReadModule(source, readMutex));
    return contents;
}

std::string ModuleName(const ModuleChange& m) {
    std::string s = Utf8(m.pathB.empty() ? m.pathA : m.pathB);
    if (!m.pathA.empty() && !m.pathB.empty() && m.pathA != m.pathB)
        s = Utf8(m.pathA) + " -> " + Utf8(m.pathB);
    if (!m.address.empty()) s += " [" + m.address + "]";
    return s;
}

void WriteDiffText(Output& out, const ConfigurationDiff& diff, const std::string& nameA,
                   const std::string& nameB) {
    std::string& s = out.Text();
    if (!diff.records.empty()) {
        s += "Объекты:\n";
        for (const RecordChange& r : diff.records) {
            const std::string path = Utf8(r.pathB.empty() ? r.pathA : r.pathB);
            if (r.change != Change::Changed) {
                s += "  " + std::string(ChangeName(r.change)) + ": " + path + "\n";
                continue;
            }
            if (r.renamed) s += "  переименован: " + Utf8(r.pathA) + " -> " + path + "\n";
            if (r.propertiesChanged) {
                s += "  изменены свойства: " + path + "\n";
                s += "    - " + Utf8(r.propertiesA) + "\n";
                s += "    + " + Utf8(r.propertiesB) + "\n";
            }
        }
    }
    if (!diff.modules.empty()) {
        s += "Модули:\n";
        for (const ModuleChange& m : diff.modules) {
            s += "  " + std::string(ChangeName(m.change)) + ": " + ModuleName(m);
            if (m.change == Change::Unreadable) {
                if (!m.errorA.empty()) s += "; в " + nameA + ": " + m.errorA;
                if (!m.errorB.empty()) s += "; в " + nameB + ": " + m.errorB;
            } else {
                s += ": +" + std::to_string(m.diff.added) + " -" + std::to_string(m.diff.removed);
                std::vector<std::string> names;
                for (const std::string& p : m.diff.procedures)
                    names.push_back(p.empty() ? std::string("(вне процедур)") : Utf8(p));
                if (!names.empty()) {
                    s += names.size() == 1 ? ", процедура " : ", процедуры ";
                    for (size_t i = 0; i < names.size(); ++i) s += (i ? ", " : "") + names[i];
                }
            }
            s += "\n";
        }
    }
    if (!diff.Same()) s += "Равных модулей: " + std::to_string(diff.sameModules) + "\n";

    for (const ModuleChange& m : diff.modules) {
        if (m.diff.hunks.empty()) continue;
        s += "\n--- " + (m.pathA.empty() ? std::string("/dev/null") : "a/" + Utf8(m.pathA)) + "\n";
        s += "+++ " + (m.pathB.empty() ? std::string("/dev/null") : "b/" + Utf8(m.pathB)) + "\n";
        for (const DiffHunk& h : m.diff.hunks) {
            s += Utf8(HunkHeader(h)) + "\n";
            for (const DiffLine& l : h.lines) {
                s += l.kind;
                cp1251::AppendUtf8(s, l.text);
                s += '\n';
            }
            out.MaybeFlush();
        }
    }
}

void WriteDiffJson(Output& out, const ConfigurationDiff& diff) {
    auto changeKey = [](Change c) {
        switch (c) {
        case Change::Added: return "added";
        case Change::Removed: return "removed";
        case Change::Changed: return "changed";
        case Change::Unreadable: return "unreadable";
        }
        return "";
    };
    std::string& s = out.Text();
    s += "{\"same\":";
    s += diff.Same() ? "true" : "false";
    s += ",\"sameModules\":" + std::to_string(diff.sameModules) + ",\"objects\":[";
    for (size_t i = 0; i < diff.records.size(); ++i) {
        const RecordChange& r = diff.records[i];
        if (i) s += ',';
        s += "{\"change\":\"" + std::string(changeKey(r.change)) + "\",\"identity\":";
        JsonCp(s, r.identity);
        for (auto [key, value] : {std::pair{"pathA", &r.pathA},
                                  {"pathB", &r.pathB},
                                  {"nameA", &r.nameA},
                                  {"nameB", &r.nameB},
                                  {"propertiesA", &r.propertiesA},
                                  {"propertiesB", &r.propertiesB}}) {
            s += ",\"" + std::string(key) + "\":";
            JsonCp(s, *value);
        }
        s += ",\"renamed\":" + std::string(r.renamed ? "true" : "false") +
             ",\"propertiesChanged\":" + (r.propertiesChanged ? "true" : "false") + "}";
    }
    s += "],\"modules\":[";
    for (size_t i = 0; i < diff.modules.size(); ++i) {
        const ModuleChange& m = diff.modules[i];
        if (i) s += ',';
        s += "{\"change\":\"" + std::string(changeKey(m.change)) + "\",\"address\":";
        AppendJsonString(s, m.address);
        s += ",\"pathA\":";
        JsonCp(s, m.pathA);
        s += ",\"pathB\":";
        JsonCp(s, m.pathB);
        if (m.change == Change::Unreadable) {
            s += ",\"errorA\":";
            AppendJsonString(s, m.errorA);
            s += ",\"errorB\":";
            AppendJsonString(s, m.errorB);
            s += '}';
            continue;
        }
        s += ",\"added\":" + std::to_string(m.diff.added) + ",\"removed\":" + std::to_string(m.diff.removed) +
             ",\"procedures\":[";
        for (size_t k = 0; k < m.diff.procedures.size(); ++k) {
            if (k) s += ',';
            JsonCp(s, m.diff.procedures[k]);
        }
        s += "],\"hunks\":[";
        for (size_t k = 0; k < m.diff.hunks.size(); ++k) {
            const DiffHunk& h = m.diff.hunks[k];
            if (k) s += ',';
            s += "{\"startA\":" + std::to_string(h.startA) + ",\"countA\":" + std::to_string(h.countA) +
                 ",\"startB\":" + std::to_string(h.startB) + ",\"countB\":" + std::to_string(h.countB) +
                 ",\"procedure\":";
            JsonCp(s, h.procedure);
            s += ",\"lines\":[";
            for (size_t j = 0; j < h.lines.size(); ++j) {
                const DiffLine& l = h.lines[j];
                if (j) s += ',';
                s += "{\"kind\":\"" + std::string(1, l.kind) + "\",\"lineA\":" + std::to_string(l.lineA) +
                     ",\"lineB\":" + std::to_string(l.lineB) + ",\"text\":";
                JsonCp(s, l.text);
                s += '}';
            }
            s += "]}";
            out.MaybeFlush();
        }
        s += "]}";
    }
    s += "]}\n";
}

} // namespace

int RunMetrics(const Args& args) {
    std::vector<std::string> positional, given;
    std::string error;
    if (!SplitArgs(args, {"--json", "--csv"}, positional, given, error)) return Fail(kUsage, error);
    const bool json = Has(given, "--json"), csv = Has(given, "--csv");
    if (json && csv) return Fail(kUsage, "--json и --csv вместе не бывают");
    if (positional.empty() || positional.size() > 2)
        return Fail(kUsage, "metrics: нужен файл и, для одного модуля конфигурации, его адрес");
    const std::string& path = positional[0];
    const std::string address = positional.size() == 2 ? positional[1] : "";

    std::vector<Measured> modules;
    std::vector<Damage> damage;
    if (address.empty() && !LooksLikeCompoundFile(path)) {
        // A module's text in a file of its own (code page 1251).
        std::string bytes;
        if (!ReadFile(path, bytes, error)) return Fail(kError, error);
        modules.push_back({"", cp1251::FromUtf8(path), MeasureModule(bytes), {}});
    } else {
        Opened opened;
        const int code = OpenFor(path, address, opened, error);
        if (code != kOk) return Fail(code, error);
        if (opened.reportText) {
            modules.push_back(
                {"", cp1251::FromUtf8("Модуль внешнего отчета"), MeasureModule(*opened.reportText), {}});
        } else {
            // Descriptions are help texts, not code: measured only when asked for.
            if (address.empty())
                std::erase_if(opened.sources, [](const ModuleSource& s) {
                    return s.kind == ModuleAddress::Kind::Description;
                });
            if (!address.empty() && opened.sources.empty()) {
                const std::string what = "в \"" + path + "\" нет модуля " + address;
                if (opened.damage.empty()) return Fail(kError, what);
                Fail(kPartial, what + "; файл поврежден, часть элементов не прочитана");
                return TellDamage(DamageOf(opened, true));
            }
            modules.resize(opened.sources.size());
            ReadModules(opened.sources, 0, [&](size_t i, std::string_view text, const std::string& why) {
                Measured& m = modules[i];
                m.address = opened.sources[i].address;
                m.path = opened.sources[i].path;
                if (why.empty())
                    m.metrics = MeasureModule(text);
                else
                    m.error = why;
            });
        }
        damage = DamageOf(opened, !address.empty());
    }

    BlockFigures total;
    total.cyclomatic = 0;
    size_t procedures = 0;
    std::vector<Worst> worst;
    bool unread = false;
    for (size_t i = 0; i < modules.size(); ++i) {
        const Measured& m = modules[i];
        if (!m.error.empty()) {
            unread = true;
            continue;
        }
        AddFigures(total, m.metrics.total);
        procedures += m.metrics.procedures.size();
        for (size_t k = 0; k < m.metrics.procedures.size(); ++k) worst.push_back({i, k});
    }
    constexpr size_t kWorst = 10;
    auto worse = [&](const Worst& x, const Worst& y) {
        const BlockFigures& fx = modules[x.module].metrics.procedures[x.procedure].figures;
        const BlockFigures& fy = modules[y.module].metrics.procedures[y.procedure].figures;
        if (MoreComplex(fx, fy)) return true;
        if (MoreComplex(fy, fx)) return false;
        return std::tie(x.module, x.procedure) < std::tie(y.module, y.procedure);
    };
    const size_t keep = std::min(kWorst, worst.size());
    std::partial_sort(worst.begin(), worst.begin() + static_cast<std::ptrdiff_t>(keep), worst.end(), worse);
    worst.resize(keep);

    Output out;
    if (json)
        WriteMetricsJson(out, modules, total, procedures, worst);
    else if (csv)
        WriteMetricsCsv(out, modules);
    else
        WriteMetricsText(out, modules, total, procedures, worst);
    if (!out.Ok()) return Fail(kError, "не удалось записать результат");
    if (!damage.empty()) return TellDamage(std::move(damage));
    for (const Measured& m : modules)
        if (!m.error.empty()) Fail(kError, ModuleTitle(m) + ": " + m.error);
    return unread ? kError : kOk;
}

int RunDiff(const Args& args) {
    std::vector<std::string> positional, given;
    std::string error;
    if (!SplitArgs(args, {"--json"}, positional, given, error)) return Fail(kUsage, error);
    if (positional.size() < 2 || positional.size() > 3)
        return Fail(kUsage, "diff: нужны два файла и, для одного модуля, его адрес");
    const std::string address = positional.size() == 3 ? positional[2] : "";

    // The two files are opened side by side.
    Opened openedA, openedB;
    std::string errorB;
    int codeB = kOk;
    std::thread other([&] {
        try {
            codeB = OpenFor(positional[1], address, openedB, errorB);
        } catch (const std::bad_alloc&) {
            codeB = kError;
            errorB = "недостаточно памяти";
        }
    });
    const int codeA = OpenFor(positional[0], address, openedA, error);
    other.join();
    if (codeA != kOk) return Fail(codeA, error);
    if (codeB != kOk) return Fail(codeB, errorB);

    ConfigurationContents a, b;
    if (openedA.tree && openedB.tree && address.empty()) {
        ContentsPair pair =
            ReadContentsForComparison(*openedA.tree, openedA.captions, *openedB.tree, openedB.captions);
        a = std::move(pair.a);
        b = std::move(pair.b);
    } else {
        a = ContentsOf(openedA, address);
        b = ContentsOf(openedB, address);
    }
    std::vector<Damage> damageA = DamageOf(openedA, !address.empty());
    std::vector<Damage> damageB = DamageOf(openedB, !address.empty());
    if (!address.empty() && a.modules.empty() && b.modules.empty()) {
        const std::string what = "модуля " + address + " нет ни в одном из файлов";
        if (damageA.empty() && damageB.empty()) return Fail(kError, what);
        Fail(kPartial, what + "; файл поврежден, часть элементов не прочитана");
        TellDamage(std::move(damageA), kOk, positional[0]);
        TellDamage(std::move(damageB), kOk, positional[1]);
        return kPartial;
    }

    const ConfigurationDiff diff = CompareConfigurations(a, b);
    Output out;
    if (Has(given, "--json"))
        WriteDiffJson(out, diff);
    else
        WriteDiffText(out, diff, positional[0], positional[1]);
    if (!out.Ok()) return Fail(kError, "не удалось записать результат");
    if (!damageA.empty() || !damageB.empty()) {
        TellDamage(std::move(damageA), kOk, positional[0]);
        TellDamage(std::move(damageB), kOk, positional[1]);
        return kPartial;
    }
    if (diff.HasUnreadable()) {
        for (const ModuleChange& m : diff.modules) {
            if (m.change != Change::Unreadable) continue;
            if (!m.errorA.empty()) Fail(kError, positional[0] + ": " + ModuleName(m) + ": " + m.errorA);
            if (!m.errorB.empty()) Fail(kError, positional[1] + ": " + ModuleName(m) + ": " + m.errorB);
        }
        return kError;
    }
    return diff.Same() ? kOk : kDifferent;
}

} // namespace kesta::cli
