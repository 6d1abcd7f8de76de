#include "output/DiffWriters.h"

#include "output/JsonString.h"
#include "platform/Cp1251.h"

namespace kesta {

namespace {

std::string Utf8(std::string_view cp1251Text) { return cp1251::ToUtf8(cp1251Text); }

void JsonCp(std::string& out, std::string_view cp1251Text) { AppendJsonString(out, Utf8(cp1251Text)); }

} // namespace

std::string ModuleName(const ModuleChange& m) {
    std::string s = Utf8(m.pathB.empty() ? m.pathA : m.pathB);
    if (!m.pathA.empty() && !m.pathB.empty() && m.pathA != m.pathB)
        s = Utf8(m.pathA) + " -> " + Utf8(m.pathB);
    if (!m.address.empty()) s += " [" + m.address + "]";
    return s;
}

void WriteDiffText(OutputBuffer& out, const ConfigurationDiff& diff, const std::string& nameA,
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
            if (r.referencesChanged) {
                s += "  изменены ссылки: " + path + "\n";
                s += "    - " + Utf8(r.referencesA) + "\n";
                s += "    + " + Utf8(r.referencesB) + "\n";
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

void WriteDiffJson(OutputBuffer& out, const ConfigurationDiff& diff) {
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
                                  {"propertiesB", &r.propertiesB},
                                  {"referencesA", &r.referencesA},
                                  {"referencesB", &r.referencesB}}) {
            s += ",\"" + std::string(key) + "\":";
            JsonCp(s, *value);
        }
        s += ",\"renamed\":" + std::string(r.renamed ? "true" : "false") +
             ",\"propertiesChanged\":" + (r.propertiesChanged ? "true" : "false") +
             ",\"referencesChanged\":" + (r.referencesChanged ? "true" : "false") + "}";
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

} // namespace kesta
