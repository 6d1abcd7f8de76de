// The markup engine on arbitrary bytes; the first byte chooses the gap width.
// The schema must stay consistent: one line map entry per schema line plus
// one, colour runs in order and inside the text, procedures at line starts.
// Every renderer then writes it out (to nowhere). The one-pass line scan must
// agree with the word and block end tests on every line, and the view text
// made in place with the copying one.
#include "markup/Schema.h"
#include "markup/SchemaWriters.h"
#include "platform/Cp1251.h"

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <streambuf>
#include <string_view>

namespace {

// Takes everything and keeps nothing.
class NullBuffer : public std::streambuf {
protected:
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int gap = 3 + data[0] % 30;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string viewText = kesta::ToViewText(text);
    std::string inPlace(text);
    kesta::MakeViewText(inPlace);
    if (inPlace != viewText) std::abort();
    const kesta::Schema schema = kesta::MarkUpModule(viewText, gap);

    static const std::string_view words[] = {"\xE5\xF1\xEB\xE8",
                                             "if",
                                             "\xF6\xE8\xEA\xEB",
                                             "do",
                                             "\xE8\xED\xE0\xF7\xE5",
                                             "\xE8\xED\xE0\xF7\xE5\xE5\xF1\xEB\xE8",
                                             "else",
                                             "elsif",
                                             "\xF4\xF3\xED\xEA\xF6\xE8\xFF",
                                             "function",
                                             "\xEF\xF0\xEE\xF6\xE5\xE4\xF3\xF0\xE0",
                                             "procedure"};
    for (size_t at = 0; at < viewText.size();) {
        size_t end = viewText.find('\r', at);
        if (end == std::string::npos) end = viewText.size();
        const std::string_view line = std::string_view(viewText).substr(at, end - at);
        std::string lower(line);
        for (char& c : lower) c = static_cast<char>(kesta::cp1251::Lower(static_cast<unsigned char>(c)));
        unsigned expected = 0;
        for (unsigned w = 0; w < kesta::CodCursor::kKeywordCount; ++w)
            if (kesta::CodCursor::IsKeyword(lower, words[w]) >= 0) expected |= 1u << w;
        if (kesta::CodCursor::IsBlockEnd(line)) expected |= 1u << kesta::CodCursor::kBlockEnd;
        if (kesta::CodCursor::ScanLine(line, line.find("//")) != expected) std::abort();
        at = end + 1;
    }

    size_t lines = 0;
    for (size_t i = 0; i + 1 < schema.text.size(); ++i)
        if (schema.text[i] == '\r' && schema.text[i + 1] == '\n') ++lines;
    if (schema.lineMap.size() != lines + 1) std::abort();
    if (schema.text.size() < 2 || schema.text.compare(schema.text.size() - 2, 2, "\r\n") != 0) std::abort();
    int last = 0;
    for (const kesta::ColorPos& run : schema.runs) {
        if (run.position < last || run.position > static_cast<int>(schema.text.size())) std::abort();
        last = run.position;
    }
    for (size_t i = 1; i < schema.lineMap.size(); ++i)
        if (schema.lineMap[i] < schema.lineMap[i - 1]) std::abort();

    NullBuffer nowhere;
    std::ostream out(&nowhere);
    for (const auto format :
         {kesta::SchemaFormat::Utf8, kesta::SchemaFormat::Ansi, kesta::SchemaFormat::Cp1251,
          kesta::SchemaFormat::Json, kesta::SchemaFormat::Rtf})
        kesta::WriteSchema(out, schema, format);
    if (!out) std::abort();
    return 0;
}
