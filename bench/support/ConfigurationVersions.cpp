#include "ConfigurationVersions.h"

#include "GeneratedConfiguration.h"

#include "platform/Cp1251.h"

#include <cstdio>
#include <cstdlib>

namespace kesta::bench {
namespace {

// One changed line in the middle of the text.
std::string ChangeOneLine(const std::string& text) {
    size_t at = text.size() / 2;
    at = text.find("\r\n", at);
    if (at == std::string::npos) return text + cp1251::FromUtf8("// изменено\r\n");
    return text.substr(0, at + 2) + cp1251::FromUtf8("Сообщить(\"изменено\");\r\n") + text.substr(at + 2);
}

} // namespace

VersionFacts WriteConfigurationVersion(const std::string& file, const ConfigurationVersion& how) {
    VersionFacts facts;
    const ModuleHook change = [&](std::string& text) {
        ++facts.modules;
        if (how.changeEvery > 0 && facts.modules % static_cast<size_t>(how.changeEvery) == 0) {
            text = ChangeOneLine(text);
            ++facts.changedModules;
        }
        facts.textBytes += text.size();
    };
    const RenameHook rename = [&](int object) {
        return how.renameEvery > 0 && object % how.renameEvery == 0;
    };
    std::string error;
    if (!WriteGeneratedConfiguration(file, error, how.objects, change, rename)) {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        std::exit(1);
    }
    return facts;
}

} // namespace kesta::bench
