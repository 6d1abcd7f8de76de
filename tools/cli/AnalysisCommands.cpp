// metrics and diff: structure figures of modules, and what changed between
// two configurations.
#include "Commands.h"
#include "ConfigAccess.h"

#include "analysis/ConfigurationDiff.h"
#include "analysis/ModuleMetrics.h"
#include "output/DiffWriters.h"
#include "output/MetricsWriters.h"
#include "platform/Cp1251.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <thread>
#include <unordered_set>

namespace kesta::cli {

namespace {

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
// Modules in `intact` were read whole already and are not read again.
std::vector<Damage> DamageOf(Opened& opened, bool one, const std::unordered_set<const MDNod*>& intact = {}) {
    if (!opened.tree) return std::move(opened.damage);
    MDObTree& tree = *opened.tree;
    if (!one) {
        tree.CheckModules([&](const MDNod* node) { return intact.count(node) != 0; });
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

// The module streams of `contents` that were read whole and without damage.
std::unordered_set<const MDNod*> IntactModules(const Opened& opened, const ConfigurationContents& contents) {
    std::unordered_set<const MDNod*> intact;
    if (!opened.tree) return intact;
    for (const ModuleEntry& m : contents.modules) {
        if (!m.intact) continue;
        if (const std::optional<ModuleAddress> address = ModuleAddress::Parse(m.address))
            if (const MDNod* node = address->Find(*opened.tree)) intact.insert(node);
    }
    return intact;
}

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

    std::vector<MeasuredModule> modules;
    std::vector<Damage> damage;
    std::unordered_set<const MDNod*> intact;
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
            std::vector<char> whole(opened.sources.size(), 0);
            ReadModules(opened.sources, 0,
                        [&](size_t i, std::string_view text, const std::string& why, bool ok) {
                            whole[i] = ok;
                            MeasuredModule& m = modules[i];
                            m.address = opened.sources[i].address;
                            m.path = opened.sources[i].path;
                            if (why.empty())
                                m.metrics = MeasureModule(text);
                            else
                                m.error = why;
                        });
            for (size_t i = 0; i < whole.size(); ++i)
                if (whole[i]) intact.insert(opened.sources[i].node);
        }
        damage = DamageOf(opened, !address.empty(), intact);
    }

    const MetricsSummary summary = SummarizeMetrics(modules);
    OutputBuffer out(std::cout);
    if (json)
        WriteMetricsJson(out, modules, summary);
    else if (csv)
        WriteMetricsCsv(out, modules);
    else
        WriteMetricsText(out, modules, summary);
    if (!out.Ok()) return Fail(kError, "не удалось записать результат");
    if (!damage.empty()) return TellDamage(std::move(damage));
    for (const MeasuredModule& m : modules)
        if (!m.error.empty()) Fail(kError, MeasuredTitle(m) + ": " + m.error);
    return summary.unread ? kError : kOk;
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
    std::vector<Damage> damageA = DamageOf(openedA, !address.empty(), IntactModules(openedA, a));
    // A module stored in the same bytes in both files was checked in the
    // first: it is intact in the second when it was there.
    std::unordered_set<const MDNod*> intactB = IntactModules(openedB, b);
    if (openedB.tree) {
        std::unordered_set<std::string> damagedA;
        for (const Damage& d : damageA) damagedA.insert(d.module);
        for (const ModuleEntry& m : b.modules) {
            if (!m.sameStoredBytes || damagedA.count(m.address)) continue;
            if (const std::optional<ModuleAddress> at = ModuleAddress::Parse(m.address))
                if (const MDNod* node = at->Find(*openedB.tree)) intactB.insert(node);
        }
    }
    std::vector<Damage> damageB = DamageOf(openedB, !address.empty(), intactB);
    if (!address.empty() && a.modules.empty() && b.modules.empty()) {
        const std::string what = "модуля " + address + " нет ни в одном из файлов";
        if (damageA.empty() && damageB.empty()) return Fail(kError, what);
        Fail(kPartial, what + "; файл поврежден, часть элементов не прочитана");
        TellDamage(std::move(damageA), kOk, positional[0]);
        TellDamage(std::move(damageB), kOk, positional[1]);
        return kPartial;
    }

    const ConfigurationDiff diff = CompareConfigurations(a, b);
    OutputBuffer out(std::cout);
    if (Has(given, "--json"))
        WriteDiffJson(out, diff);
    else
        WriteDiffText(out, diff, positional[0], positional[1]);
    if (!out.Ok()) return Fail(kError, "не удалось записать результат");
    const bool damaged = !damageA.empty() || !damageB.empty();
    TellDamage(std::move(damageA), kOk, positional[0]);
    TellDamage(std::move(damageB), kOk, positional[1]);
    // A comparison the bound stopped is no answer, damaged or not.
    if (!diff.stopped.empty()) return Fail(kError, "сравнение остановлено: " + diff.stopped);
    if (damaged) return kPartial;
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
