// tree, module and export: browsing a configuration from the command line.
#include "Commands.h"
#include "ConfigAccess.h"

#include "config/ModuleAddress.h"
#include "config/ModuleExport.h"
#include "platform/Cp1251.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <iostream>
#include <optional>

namespace kesta::cli {

int RunTree(const Args& args) {
    std::vector<std::string> positional, given;
    std::string error;
    if (!SplitArgs(args, {"--json"}, positional, given, error)) return Fail(kUsage, error);
    if (positional.size() != 1) return Fail(kUsage, "tree: нужен один файл конфигурации");
    const bool json = !given.empty();

    CaptionTree captions;
    std::unique_ptr<MDObTree> tree = OpenConfiguration(positional[0], &captions, error);
    if (!tree) return Fail(kError, error);
    tree->CheckModules();

    // As text, indentation stops growing at kMaxIndent levels (deeper rows
    // say their level), so that a damaged, endlessly nested tree prints in
    // linear size. As JSON the nodes form a flat list, each naming its
    // parent's index, for the same reason.
    constexpr int kMaxIndent = 100;
    std::string out = json ? "{\"nodes\":[" : "";
    std::vector<size_t> openAt; // per level: the index of the latest node
    size_t index = 0;
    captions.ForEach([&](const CaptionTree::Item& item, int level) {
        std::optional<ModuleAddress> address;
        if (item.data) address = ModuleAddress::OfLeaf(*tree, *item.data);
        if (json) {
            openAt.resize(static_cast<size_t>(level));
            out += index ? ",\n{\"parent\":" : "\n{\"parent\":";
            out += level == 0 ? "null" : std::to_string(openAt.back());
            out += ",\"caption\":";
            AppendJsonString(out, cp1251::ToUtf8(item.caption));
            if (address) out += ",\"address\":\"" + address->ToString() + '"';
            out += '}';
            openAt.push_back(index++);
        } else {
            out.append(2 * static_cast<size_t>(std::min(level, kMaxIndent)), ' ');
            if (level > kMaxIndent) out += "(" + std::to_string(level) + ") ";
            cp1251::AppendUtf8(out, item.caption);
            if (address) out += " [" + address->ToString() + "]";
            out += '\n';
        }
        if (out.size() > (1 << 16)) {
            std::cout << out;
            out.clear();
        }
    });
    if (json) out += "\n]}\n";
    std::cout << out;
    std::cout.flush();
    if (!std::cout) return Fail(kError, "не удалось записать результат");
    return TellDamage(tree->damage);
}

int RunModule(const Args& args) {
    std::vector<std::string> positional, given;
    std::string error;
    if (!SplitArgs(args, {"--cp1251"}, positional, given, error)) return Fail(kUsage, error);
    if (positional.empty() || positional.size() > 2)
        return Fail(kUsage, "module: нужен файл и, для конфигурации, адрес модуля");

    std::string text;
    std::vector<Damage> damage;
    const int code =
        LoadModule(positional[0], positional.size() == 2 ? positional[1] : "", text, error, damage);
    if (code != kOk && code != kPartial) return Fail(code, error);
    if (!error.empty()) Fail(code, error);
    if (given.empty()) text = cp1251::ToUtf8(text);
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::cout.flush();
    if (!std::cout) return Fail(kError, "не удалось записать результат");
    return TellDamage(std::move(damage));
}

int RunExport(const Args& args) {
    std::vector<std::string> positional, given;
    std::string error;
    if (!SplitArgs(args, {}, positional, given, error)) return Fail(kUsage, error);
    if (positional.size() != 2) return Fail(kUsage, "export: нужны файл конфигурации и папка");

    const std::string& path = positional[0];
    const std::string& dir = positional[1];
    ExportReport report;
    std::vector<Damage> damage;
    MDObTree probe;
    probe.Walk(path);
    if (!probe.rootError && IsExternalReport(probe)) {
        // An external report: its one module, as far as it can be read.
        try {
            report = ExportExternalReport(path, platform::PathFromUtf8(dir));
        } catch (const KestaError& e) {
            return Fail(kError, "не удалось открыть \"" + path + "\": " + CauseText(e.code()));
        }
        damage = report.damage;
    } else {
        CaptionTree captions;
        std::unique_ptr<MDObTree> tree = OpenConfiguration(path, &captions, error);
        if (!tree) return Fail(kError, error);
        report = ExportModules(*tree, captions, platform::PathFromUtf8(dir));
        damage = tree->damage;
        damage.insert(damage.end(), report.damage.begin(), report.damage.end());
    }

    for (const std::string& e : report.errors) std::cerr << "kesta-cli: " << e << '\n';
    std::cout << "записано модулей: " << report.files << " в \"" << dir << "\"\n";
    std::cout.flush();
    const int code = TellDamage(std::move(damage));
    if (report.failedModules != 0 || !report.errors.empty())
        return Fail(kError, "не записано модулей: " + std::to_string(report.failedModules));
    return code;
}

} // namespace kesta::cli
