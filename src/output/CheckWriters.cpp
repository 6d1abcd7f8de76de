#include "output/CheckWriters.h"

#include "output/JsonString.h"

#include <map>

namespace kesta {

namespace {

const std::string& At(const std::vector<std::string>& list, size_t i) {
    static const std::string none;
    return i < list.size() ? list[i] : none;
}

} // namespace

std::string PathToUri(const std::string& utf8Path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri;
    for (const char ch : utf8Path) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri += ch;
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

void WriteFindingsText(OutputBuffer& out, const std::vector<Finding>& findings, const FindingPlaces& places) {
    std::string& text = out.Text();
    for (const Finding& f : findings) {
        text += At(places.addresses, f.module) + ":" + std::to_string(f.line) + ":" +
                std::to_string(f.column) + ": " + f.code + " " + f.message + "\n";
        out.MaybeFlush();
    }
}

void WriteFindingsJson(OutputBuffer& out, const std::vector<Finding>& findings, const FindingPlaces& places) {
    std::string& text = out.Text();
    std::map<std::string, size_t> counts;
    text += "{\n  \"findings\": [";
    bool first = true;
    for (const Finding& f : findings) {
        ++counts[f.code];
        text += first ? "\n    {\"address\": " : ",\n    {\"address\": ";
        first = false;
        AppendJsonString(text, At(places.addresses, f.module));
        text += ", \"path\": ";
        AppendJsonString(text, At(places.paths, f.module));
        text += ", \"line\": " + std::to_string(f.line) + ", \"column\": " + std::to_string(f.column) +
                ", \"code\": \"" + f.code + "\", \"severity\": \"" + SeverityName(f.severity) +
                "\", \"message\": ";
        AppendJsonString(text, f.message);
        text += "}";
        out.MaybeFlush();
    }
    text += first ? "],\n  \"counts\": {" : "\n  ],\n  \"counts\": {";
    first = true;
    for (const auto& [code, n] : counts) {
        text += (first ? "\"" : ", \"") + code + "\": " + std::to_string(n);
        first = false;
    }
    text += "}\n}\n";
}

void WriteFindingsSarif(OutputBuffer& out, const std::vector<Finding>& findings, const FindingPlaces& places,
                        const CheckSelection& selection, const std::string& version) {
    std::string& text = out.Text();
    text +=
        "{\n  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n  \"version\": \"2.1.0\",\n"
        "  \"runs\": [\n    {\n      \"tool\": {\n        \"driver\": {\n          \"name\": \"kesta-cli\",\n"
        "          \"version\": ";
    AppendJsonString(text, version);
    text += ",\n          \"rules\": [";
    const auto rules = CheckRules();
    for (size_t r = 0; r < rules.size(); ++r) {
        const CheckRule& rule = rules[r];
        text += r == 0 ? "\n" : ",\n";
        text += "            {\"id\": \"" + std::string(rule.code) + "\", \"shortDescription\": {\"text\": ";
        AppendJsonString(text, rule.title);
        text += "}, \"help\": {\"text\": ";
        AppendJsonString(text, std::string("docs/checks/") + rule.page + ".md");
        text += "}";
        text += ", \"defaultConfiguration\": {\"enabled\": " +
                std::string(selection.On(rule.code) ? "true" : "false") + ", \"level\": \"" +
                SeverityName(rule.severity) + "\"}}";
    }
    text +=
        "\n          ]\n        }\n      },\n      \"columnKind\": \"utf16CodeUnits\",\n      \"results\": [";
    bool first = true;
    for (const Finding& f : findings) {
        const CheckRule* rule = FindCheckRule(f.code);
        text += first ? "\n" : ",\n";
        first = false;
        text += "        {\"ruleId\": \"" + f.code +
                "\", \"ruleIndex\": " + std::to_string(rule ? static_cast<size_t>(rule - rules.data()) : 0) +
                ", \"level\": \"" + SeverityName(f.severity) + "\", \"message\": {\"text\": ";
        AppendJsonString(text, f.message);
        text += "}, \"locations\": [{\"physicalLocation\": {\"artifactLocation\": {\"uri\": ";
        AppendJsonString(text, PathToUri(At(places.paths, f.module)));
        text += "}, \"region\": {\"startLine\": " + std::to_string(f.line) +
                ", \"startColumn\": " + std::to_string(f.column) + "}}, \"logicalLocations\": [{\"name\": ";
        AppendJsonString(text, At(places.addresses, f.module));
        text += ", \"kind\": \"module\"}]}]}";
        out.MaybeFlush();
    }
    text += first ? "]\n    }\n  ]\n}\n" : "\n      ]\n    }\n  ]\n}\n";
}

} // namespace kesta
