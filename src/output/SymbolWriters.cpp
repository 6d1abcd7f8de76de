#include "output/SymbolWriters.h"

#include "output/JsonString.h"
#include "platform/Cp1251.h"

namespace kesta {

namespace {

void AppendJson(std::string& out, std::string_view cp1251Text) {
    AppendJsonString(out, cp1251Text, [&out](std::string_view run) { cp1251::AppendUtf8(out, run); });
}

const char* Bool(bool value) { return value ? "true" : "false"; }

} // namespace

void AppendSymbolsText(std::string& out, std::string_view address, const language::ModuleSymbols& symbols) {
    for (const language::VariableSymbol& v : symbols.variables) {
        out += address;
        out += ":" + std::to_string(v.line) + ": Перем ";
        cp1251::AppendUtf8(out, v.name);
        if (v.exported) out += " Экспорт";
        out += "\n";
    }
    for (const language::ProcedureSymbol& p : symbols.procedures) {
        out += address;
        out += ":" + std::to_string(p.line) + (p.function ? ": Функция " : ": Процедура ");
        cp1251::AppendUtf8(out, p.name);
        out += "(";
        for (size_t i = 0; i < p.parameters.size(); ++i) {
            const language::ParameterSymbol& param = p.parameters[i];
            if (i) out += ", ";
            if (param.byValue) out += "Знач ";
            cp1251::AppendUtf8(out, param.name);
            if (param.defaultValue) {
                out += " = ";
                cp1251::AppendUtf8(out, *param.defaultValue);
            }
        }
        out += ")";
        if (p.exported) out += " Экспорт";
        if (p.forward) out += " (объявлена заранее: Далее)";
        if (p.broken) out += " (с синтаксической ошибкой)";
        out += "\n";
        if (p.locals.empty()) continue;
        out += "    локальные:";
        for (const language::LocalSymbol& local : p.locals) {
            out += " ";
            cp1251::AppendUtf8(out, local.name);
        }
        out += "\n";
    }
}

void AppendSymbolsJson(std::string& out, std::string_view address, const language::ModuleSymbols& symbols) {
    out += "  {\"address\": ";
    AppendJsonString(out, address);
    out += ",\n   \"variables\": [";
    for (size_t i = 0; i < symbols.variables.size(); ++i) {
        const language::VariableSymbol& v = symbols.variables[i];
        out += i ? ",\n     {\"name\": " : "\n     {\"name\": ";
        AppendJson(out, v.name);
        out += ", \"line\": " + std::to_string(v.line) + ", \"exported\": " + Bool(v.exported) + "}";
    }
    out += symbols.variables.empty() ? "],\n   \"procedures\": [" : "\n   ],\n   \"procedures\": [";
    for (size_t i = 0; i < symbols.procedures.size(); ++i) {
        const language::ProcedureSymbol& p = symbols.procedures[i];
        out += i ? ",\n     {\"name\": " : "\n     {\"name\": ";
        AppendJson(out, p.name);
        out += std::string(", \"kind\": ") + (p.function ? "\"function\"" : "\"procedure\"") +
               ", \"line\": " + std::to_string(p.line) + ", \"exported\": " + Bool(p.exported) +
               ", \"forward\": " + Bool(p.forward) + ",\n      \"parameters\": [";
        for (size_t k = 0; k < p.parameters.size(); ++k) {
            const language::ParameterSymbol& param = p.parameters[k];
            out += k ? ", {\"name\": " : "{\"name\": ";
            AppendJson(out, param.name);
            out += std::string(", \"byval\": ") + Bool(param.byValue) + ", \"default\": ";
            if (param.defaultValue)
                AppendJson(out, *param.defaultValue);
            else
                out += "null";
            out += "}";
        }
        out += "],\n      \"locals\": [";
        for (size_t k = 0; k < p.locals.size(); ++k) {
            if (k) out += ", ";
            AppendJson(out, p.locals[k].name);
        }
        out += "]}";
    }
    out += symbols.procedures.empty() ? "]}" : "\n   ]}";
}

} // namespace kesta
