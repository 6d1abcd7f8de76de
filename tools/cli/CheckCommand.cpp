// check: the checks of analysis/Checks.h from the command line. Answers as a
// compiler does: 0 when nothing was found, 1 when something was, 2 on an
// error, 3 when the file is damaged (what could be read is checked).
#include "Commands.h"
#include "ConfigAccess.h"

#include "analysis/Checks.h"
#include "analysis/ConfigurationContents.h"
#include "config/ModuleAddress.h"
#include "config/ModuleExport.h"
#include "index/ConfigIndex.h"
#include "output/CheckWriters.h"
#include "platform/Cp1251.h"
#include "platform/FileSystem.h"

#include <filesystem>
#include <iostream>
#include <unordered_map>

namespace kesta::cli {

namespace {

// The module's file as `export` names it: its owner's captions as folders,
// its own caption as the file.
std::string ExportPath(const std::string& cp1251Path) {
    std::string path;
    size_t from = 0;
    while (from <= cp1251Path.size()) {
        size_t slash = cp1251Path.find('/', from);
        const bool last = slash == std::string::npos;
        if (last) slash = cp1251Path.size();
        if (!path.empty()) path += '/';
        path += SafeFileName(cp1251::ToUtf8(cp1251Path.substr(from, slash - from)), last);
        if (last) break;
        from = slash + 1;
    }
    return path + ".txt";
}

// Reads the settings file beside `path` (UTF-8) into `selection`; false with a message.
bool ReadSettings(const std::string& path, CheckSelection& selection, std::string& error) {
    const std::filesystem::path file = platform::PathFromUtf8(path).parent_path() / kCheckSettingsFile;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return true;
    const std::string name = platform::PathToUtf8(file);
    std::string text;
    if (!ReadFile(name, text, error)) return false;
    if (!selection.ApplySettings(text, error)) {
        error = name + ": " + error;
        return false;
    }
    return true;
}

} // namespace

int RunCheck(const Args& args) {
    std::vector<std::string> positional;
    bool json = false, sarif = false;
    std::string select, ignore;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--json") {
            json = true;
        } else if (a == "--sarif") {
            sarif = true;
        } else if (a == "--select" || a == "--ignore") {
            if (i + 1 == args.size()) return Fail(kUsage, a + ": нужны коды проверок через запятую");
            (a == "--select" ? select : ignore) += args[++i] + ",";
        } else if (a.size() > 1 && a[0] == '-') {
            return Fail(kUsage, "неизвестный параметр \"" + a + "\"");
        } else {
            positional.push_back(a);
        }
    }
    if (json && sarif) return Fail(kUsage, "--json и --sarif вместе не бывают");
    if (positional.empty() || positional.size() > 2)
        return Fail(kUsage, "check: нужен файл и, для одного модуля конфигурации, его адрес");
    const std::string& path = positional[0];
    const std::string address = positional.size() == 2 ? positional[1] : "";

    CheckSelection selection;
    std::string error;
    if (!ReadSettings(path, selection, error)) return Fail(kUsage, error);
    if (!select.empty()) {
        selection.SetAll(false);
        if (!selection.Apply(select, true, error)) return Fail(kUsage, error);
    }
    if (!selection.Apply(ignore, false, error)) return Fail(kUsage, error);

    std::unique_ptr<ConfigIndex> index;
    std::vector<Damage> damage;
    FindingPlaces places;
    if (address.empty() && !LooksLikeCompoundFile(path)) {
        // A module's text in a file of its own (code page 1251).
        std::string bytes;
        if (!ReadFile(path, bytes, error)) return Fail(kError, error);
        index = ConfigIndex::FromReport(platform::PathToUtf8(platform::PathFromUtf8(path).filename()), bytes);
        places.addresses.push_back(path);
        places.paths.push_back(path);
    } else {
        OpenedFile opened;
        if (const int code = OpenFile(path, opened, error); code != kOk) return Fail(code, error);
        damage = std::move(opened.damage);
        if (opened.reportText) {
            if (!address.empty() && address != "report")
                return Fail(kUsage, "у внешнего отчета один модуль: адрес не нужен");
            index = ConfigIndex::FromReport(platform::PathToUtf8(platform::PathFromUtf8(path).filename()),
                                            *opened.reportText, ReportDialog(opened.reportDialog));
            places.addresses.push_back("report");
            places.paths.push_back(std::string("Модуль внешнего отчета.txt"));
        } else {
            std::vector<Damage> modules;
            index = ConfigIndex::Build(*opened.tree, {}, &modules);
            damage.insert(damage.end(), modules.begin(), modules.end());
            if (!index) return Fail(kError, "не удалось прочитать модули");
            std::unordered_map<std::string, std::string> pathOf;
            for (const ModuleSource& s : ListModules(*opened.tree, opened.captions))
                pathOf.emplace(s.address, ExportPath(s.path));
            for (const IndexedModule& m : index->Modules()) {
                places.addresses.push_back(m.address);
                const auto found = pathOf.find(m.address);
                places.paths.push_back(found != pathOf.end() ? found->second : m.address);
            }
        }
    }

    std::vector<size_t> modules;
    if (!address.empty() && index->Modules().size() > 1) {
        if (!ModuleAddress::Parse(address)) return Fail(kUsage, AddressNotUnderstood(address));
        const int m = index->FindModule(address);
        if (m < 0) {
            const std::string what = "в \"" + path + "\" нет модуля " + address;
            if (damage.empty()) return Fail(kError, what);
            Fail(kPartial, what + "; файл поврежден, часть элементов не прочитана");
            return TellDamage(std::move(damage));
        }
        modules.push_back(static_cast<size_t>(m));
    }
    const std::vector<Finding> findings = RunChecks(*index, selection, modules);

    OutputBuffer out(std::cout);
    if (sarif)
        WriteFindingsSarif(out, findings, places, selection, KESTA_VERSION);
    else if (json)
        WriteFindingsJson(out, findings, places);
    else
        WriteFindingsText(out, findings, places);
    if (!out.Ok()) return Fail(kError, "не удалось записать результат");
    return TellDamage(std::move(damage), findings.empty() ? kOk : kNotFound);
}

} // namespace kesta::cli
