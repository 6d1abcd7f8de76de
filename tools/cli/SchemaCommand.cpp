#include "Commands.h"
#include "ConfigAccess.h"

#include "markup/Schema.h"
#include "markup/SchemaWriters.h"
#include "platform/Console.h"
#include "platform/Cp1251.h"

#include <charconv>
#include <cstdlib>
#include <iostream>

namespace kesta::cli {

int RunSchema(const Args& args) {
    int gap = CodCursor::kDefaultGap;
    bool json = false, cp1251Out = false, rtf = false, utf8In = false;
    std::string color = "auto";
    std::vector<std::string> positional;

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--gap") {
            if (!value(v)) return Fail(kUsage, "--gap: нужно число от 3 до 32");
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), gap);
            if (ec != std::errc() || p != v.data() + v.size() || gap < CodCursor::kMinGap ||
                gap > CodCursor::kMaxGap)
                return Fail(kUsage, "--gap: нужно число от 3 до 32, а не \"" + v + "\"");
        } else if (a == "--json") {
            json = true;
        } else if (a == "--cp1251") {
            cp1251Out = true;
        } else if (a == "--rtf") {
            rtf = true;
        } else if (a == "--color") {
            if (!value(color) || (color != "auto" && color != "always" && color != "never"))
                return Fail(kUsage, "--color: auto, always или never");
        } else if (a == "--input-encoding") {
            if (!value(v)) return Fail(kUsage, "--input-encoding: cp1251 или utf-8");
            if (v == "utf-8" || v == "utf8" || v == "UTF-8")
                utf8In = true;
            else if (v == "cp1251" || v == "windows-1251")
                utf8In = false;
            else
                return Fail(kUsage, "--input-encoding: cp1251 или utf-8, а не \"" + v + "\"");
        } else if (a.size() > 1 && a[0] == '-') {
            return Fail(kUsage, "неизвестный параметр \"" + a + "\"");
        } else {
            positional.push_back(a);
        }
    }
    if ((json ? 1 : 0) + (cp1251Out ? 1 : 0) + (rtf ? 1 : 0) > 1)
        return Fail(kUsage, "--json, --cp1251 и --rtf вместе не бывают: нужен один формат");
    if (positional.empty() || positional.size() > 2)
        return Fail(kUsage, "schema: нужен файл с текстом модуля, или файл конфигурации и адрес "
                            "модуля, или внешний отчет");

    std::string bytes, error;
    std::vector<Damage> damage;
    if (positional.size() == 2 || LooksLikeCompoundFile(positional[0])) {
        // A module of a configuration (by address) or of an external report.
        const int code =
            LoadModule(positional[0], positional.size() == 2 ? positional[1] : "", bytes, error, damage);
        if (code != kOk && code != kPartial) return Fail(code, error);
        // A module that the damage may have cut off: nothing to mark up.
        if (!error.empty()) return TellDamage(std::move(damage), Fail(code, error));
    } else {
        if (!ReadFile(positional[0], bytes, error)) return Fail(kError, error);
        if (utf8In) bytes = cp1251::FromUtf8(bytes);
    }
    MakeViewText(bytes);
    const Schema schema = MarkUpModule(bytes, gap);
    std::string().swap(bytes); // the output is written from the schema alone

    SchemaFormat format = SchemaFormat::Utf8;
    if (json)
        format = SchemaFormat::Json;
    else if (rtf)
        format = SchemaFormat::Rtf;
    else if (cp1251Out)
        format = SchemaFormat::Cp1251;
    else if (color == "always" ||
             (color == "auto" && platform::StdoutIsTerminal() && !std::getenv("NO_COLOR")))
        format = SchemaFormat::Ansi;
    WriteSchema(std::cout, schema, format);
    std::cout.flush();
    if (!schema.complete) return Fail(kError, IncompleteSchemaMessage(schema));
    if (!std::cout) return Fail(kError, "не удалось записать результат");
    return TellDamage(std::move(damage));
}

} // namespace kesta::cli
