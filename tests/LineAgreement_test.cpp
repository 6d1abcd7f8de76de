// Everything that numbers module lines - the index, the diff, the metrics,
// the search, the schema's line map and the view's text - agrees on every
// line of a text that mixes every kind of line break.
#include "analysis/ModuleDiff.h"
#include "analysis/ModuleMetrics.h"
#include "index/ConfigIndex.h"
#include "index/IndexSearch.h"
#include "index/ModulePlace.h"
#include "index/ModuleSchema.h"
#include "markup/LineRule.h"
#include "markup/Schema.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

namespace kesta {
namespace {

using testing::Cp;

// Line k holds the marker "Lk"; every kind of break is used, with and
// without a final one. The function's end word follows a ';' in mid-line.
std::string MixedText(bool finalBreak) {
    return Cp("Процедура А() // L1\r\n"
              "\tБ = 1; // L2\r"
              "КонецПроцедуры // L3\n"
              "// L4\n"
              "Функция В() // L5\r"
              "\tВозврат 1; КонецФункции // L6\r\n"
              "// L7") +
           (finalBreak ? "\r\n" : "");
}

TEST(LineAgreement, IndexDiffMetricsSearchSchemaAndViewAgreeOnEveryLine) {
    for (bool finalBreak : {false, true}) {
        SCOPED_TRACE(finalBreak ? "final break" : "no final break");
        const std::string text = MixedText(finalBreak);
        const uint32_t lines = finalBreak ? 8 : 7;
        const std::unique_ptr<ConfigIndex> index = ConfigIndex::FromReport("mixed.ert", text);
        const IndexedModule& module = index->Modules().at(0);
        ASSERT_EQ(module.LineCount(), lines);

        // Procedures: the index and the metrics.
        const ModuleMetrics metrics = MeasureModule(text);
        ASSERT_EQ(module.procedures.size(), 2u);
        ASSERT_EQ(metrics.procedures.size(), 2u);
        const uint32_t expected[2][2] = {{1, 3}, {5, 6}};
        for (size_t p = 0; p < 2; ++p) {
            EXPECT_EQ(module.procedures[p].line, expected[p][0]);
            EXPECT_EQ(module.procedures[p].endLine, expected[p][1]);
            EXPECT_EQ(metrics.procedures[p].line, static_cast<int>(expected[p][0]));
            EXPECT_EQ(metrics.procedures[p].endLine, static_cast<int>(expected[p][1]));
        }
        EXPECT_EQ(metrics.total.lines, static_cast<int>(lines));

        // The diff: as many lines, and a change on line 6 is on line 6.
        EXPECT_EQ(SplitLines(text).size(), lines);
        std::string changed = text;
        changed.replace(changed.find("L6"), 2, "X6");
        const ModuleDiff diff = DiffModules(text, changed);
        ASSERT_EQ(diff.hunks.size(), 1u);
        for (const DiffLine& l : diff.hunks[0].lines) {
            if (l.kind == '-') {
                EXPECT_EQ(l.lineA, 6);
            } else if (l.kind == '+') {
                EXPECT_EQ(l.lineB, 6);
            }
        }
        EXPECT_EQ(diff.procedures, std::vector<std::string>{Cp("В")});

        // The view's text: the same lines, each break written as CR LF.
        const std::string view = ToViewText(text);
        const std::vector<uint32_t> viewStarts = LineStarts(view);
        ASSERT_EQ(viewStarts.size(), lines);

        // The search, the schema's line map and the way back from the schema.
        const SearchPattern pattern("L\\d", {false, true, true});
        SearchResults results;
        SearchIndex(*index, pattern, kScopeAll, results);
        ASSERT_EQ(results.modules.size(), 1u);
        const std::vector<SearchHit>& hits = results.modules[0].second;
        ASSERT_EQ(hits.size(), 7u);
        const ModuleSchema schema(module, 3);
        for (const SearchHit& hit : hits) {
            const uint32_t line = static_cast<uint32_t>(module.text[hit.offset + 1] - '0');
            SCOPED_TRACE("L" + std::to_string(line));
            EXPECT_EQ(hit.line, line);
            EXPECT_EQ(LineText(view, viewStarts, line), module.Line(line));
            const ModulePlace place = ModulePlace::AtOffset(ModuleAddress::Report(), module, hit.offset);
            EXPECT_EQ(place.lineColumn.line, line);
            const std::optional<ModulePlace::InSchema> in = place.ToSchema(schema, module);
            ASSERT_TRUE(in);
            // The markup may take a lone break for none: a schema line then
            // holds several module lines and is numbered by its first.
            EXPECT_LE(schema.Get().lineMap.at(static_cast<size_t>(in->line) + 1), static_cast<int>(line));
            const std::optional<ModulePlace> back =
                ModulePlace::FromSchema(ModuleAddress::Report(), schema, module, in->position);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->offset, hit.offset);
        }
        // Each schema line is numbered by the module line its code begins on.
        const std::string& schemaText = schema.Get().text;
        size_t s = 0;
        for (size_t from = 0; from < schemaText.size(); ++s) {
            const size_t end = schemaText.find("\r\n", from);
            const std::string_view schemaLine = std::string_view(schemaText).substr(from, end - from);
            from = end + 2;
            const std::string_view code = schemaLine.substr(schemaLine.find(' ') + 3);
            const std::string_view first = code.substr(0, code.find('\n'));
            const int mapped = schema.Get().lineMap.at(s + 1);
            EXPECT_NE(module.Line(static_cast<uint32_t>(mapped)).find(first), std::string_view::npos)
                << "schema line " << s << " mapped to " << mapped;
        }
        EXPECT_EQ(s + 1, schema.Get().lineMap.size());
    }
}

} // namespace
} // namespace kesta
