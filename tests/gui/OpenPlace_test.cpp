// Opening a module place through the window's one way (TForm1::OpenModuleAt):
// whatever asks - the search page, the metrics page, the visited places - the
// same place lands on the same bytes of the schema, and the pane answers
// "where am I" with that place again, whatever ends the module's lines and
// whether a marker line heads it.
#include "CompoundWriter.h"
#include "DamagedFiles.h"
#include "ShellFixture.h"
#include "TestFiles.h"

#include "index/ModulePlace.h"
#include "markup/LineRule.h"
#include "platform/Cp1251.h"
#include "platform/qt/Cp1251Text.h"
#include "shell/MetricsPage.h"
#include "shell/SearchPage.h"
#include "shell/SearchResultsModel.h"
#include "shell/SchemaView.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <functional>
#include <string>

namespace kesta {
namespace {

const QString kSample = QStringLiteral(KESTA_SAMPLES "/1cv7.md");

class OpenPlaceTest : public ShellTest {
protected:
    // Opens `path` with `open` and waits for the search page's index of it.
    const ConfigIndex& Indexed(const std::function<void(TForm1&)>& open) {
        TForm1& f = Start();
        page = f.findChild<SearchPage*>(QStringLiteral("SearchPage"));
        open(f);
        EXPECT_TRUE(QTest::qWaitFor([&] { return page->Index() != nullptr; }, 30000));
        index = page->Index();
        return *index;
    }
    // The place of the first `needle` (UTF-8) in the module at `address`.
    ModulePlace PlaceOf(const ModuleAddress& address, const char* needle) const {
        const int module = index->FindModule(address.ToString());
        EXPECT_GE(module, 0) << address.ToString();
        const IndexedModule& indexed = index->Modules()[static_cast<size_t>(module)];
        const std::string bytes = cp1251::FromUtf8(needle);
        const size_t at = indexed.text.find(bytes);
        EXPECT_NE(at, std::string::npos) << needle;
        // Lines counted by the one line rule, as every reader of the text counts them.
        ModulePlace place{address, static_cast<uint32_t>(at), LineColumnOf(LineStarts(indexed.text), at),
                          static_cast<uint32_t>(bytes.size())};
        return place;
    }
    static std::string Selected(const TForm1& f, const char* view) {
        return cp1251::ToUtf8(ControlOf<SchemaView>(f, view)->SelectedText());
    }

    SearchPage* page = nullptr;
    std::shared_ptr<const ConfigIndex> index;
};

// CR LF, a lone LF and a lone CR each end a line: every place of an external
// report's module mixing them opens on its own bytes and reads back as itself.
TEST_F(OpenPlaceTest, EveryKindOfLineEndOpensExactlyAndReadsBack) {
    const std::string module = testing::Cp("Процедура А()\r\n  Б = 1;\nКонецПроцедуры\r"
                                           "Функция Ф(Х) Экспорт\n\tВозврат Х + 2;\r\nКонецФункции\r\n"
                                           "// последняя строка");
    const std::string report =
        testing::WriteExternalReport(testing::MakeTempDir(), testing::DeflateRaw(module));
    Indexed([&](TForm1& f) { f.OpenExternalReport(QString::fromStdString(report)); });
    TForm1& f = *form;
    const struct {
        const char* needle;
        uint32_t line;
    } cases[] = {{"А()", 1},       {"Б = 1", 2},        {"КонецПроцедуры", 3}, {"Ф(Х)", 4},
                 {"Возврат Х", 5}, {"КонецФункции", 6}, {"последняя", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.needle);
        const ModulePlace place = PlaceOf(ModuleAddress::Report(), c.needle);
        EXPECT_EQ(place.lineColumn.line, c.line);
        ASSERT_TRUE(f.OpenModuleAt(place));
        EXPECT_EQ(Selected(f, "RichEdit5"), c.needle);
        EXPECT_EQ(f.SelectedPane().Here(), place);
    }
    EXPECT_EQ(ControlOf<QTabWidget>(f, "PageControl1")->currentWidget(), ControlOf<QWidget>(f, "TabSheet5"));

    // A module the report does not have opens nothing and leaves the schema.
    const std::string schema = ControlOf<SchemaView>(f, "RichEdit5")->Text();
    ModulePlace elsewhere = PlaceOf(ModuleAddress::Report(), "Б = 1");
    elsewhere.address = *ModuleAddress::Parse("35/form");
    EXPECT_FALSE(f.OpenModuleAt(elsewhere));
    EXPECT_EQ(ControlOf<SchemaView>(f, "RichEdit5")->Text(), schema);
}

// A module read only in part is shown headed by a marker line: its places
// open one line below where the text alone has them, the status bar gives
// the module's own line, and the marker line itself is no place of the module.
TEST_F(OpenPlaceTest, AModuleHeadedByTheMarkerLineOpensBelowIt) {
    const std::string dir = testing::MakeTempDir();
    const std::string path = testing::WriteDamagedConfiguration(dir, testing::Harm::BrokenCompressedData);
    Indexed([&](TForm1& f) { f.OpenConfiguration(QString::fromStdString(path)); });
    TForm1& f = *form;
    const ModuleAddress stores = *ModuleAddress::Parse("36/form");
    for (const char* needle : {"Subconto_Number36", "П1()", "А = 7"}) {
        SCOPED_TRACE(needle);
        const ModulePlace place = PlaceOf(stores, needle);
        ASSERT_TRUE(f.OpenModuleAt(place));
        EXPECT_EQ(Selected(f, "RichEdit5"), needle);
        EXPECT_EQ(f.SelectedPane().Here(), place);
        auto* view = ControlOf<SchemaView>(f, "RichEdit5");
        EXPECT_EQ(view->LineFromChar(view->SelStart()), static_cast<int>(place.lineColumn.line));
        EXPECT_EQ(f.StatusText(1), QStringLiteral("стр.%1").arg(place.lineColumn.line));
    }
    auto* view = ControlOf<SchemaView>(f, "RichEdit5");
    ASSERT_NE(view->Line(0).find("//!!! KESTA: "), std::string::npos);
    view->SetSelection(3, 0);
    EXPECT_EQ(f.SelectedPane().Here(), std::nullopt);
}

// The metrics page opens each procedure at its name in the header: the very
// place a definition (F12) of the index opens, for every procedure of the
// sample's modules; a search hit on the name lands there too.
TEST_F(OpenPlaceTest, MetricsDefinitionsAndSearchLandOnTheSamePlace) {
    Indexed([&](TForm1& f) { f.OpenConfiguration(kSample); });
    TForm1& f = *form;
    auto* metrics = static_cast<MetricsPage*>(ControlOf<QWidget>(f, "MetricsPage"));
    ControlOf<QTabWidget>(f, "PageControl1")->setCurrentWidget(metrics);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !metrics->Counting() && metrics->Model().rowCount() > 0; }, 20000));
    auto* table = metrics->findChild<QTableView*>(QStringLiteral("MetricsTable"));
    ASSERT_NE(table, nullptr);
    int compared = 0;
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        const MetricsRow& shown = *metrics->Model().RowAt(static_cast<QSortFilterProxyModel*>(table->model())
                                                              ->mapToSource(table->model()->index(row, 0))
                                                              .row());
        const std::string name = ToCp1251(shown.procedure);
        SCOPED_TRACE(shown.place.ToString() + " " + cp1251::ToUtf8(name));
        const int module = index->FindModule(shown.place.address.ToString());
        ASSERT_GE(module, 0);
        const IndexedModule& indexed = index->Modules()[static_cast<size_t>(module)];
        for (const ProcedureInfo& p : indexed.procedures) {
            if (p.line != shown.place.lineColumn.line) continue;
            const ModulePlace definition = ModulePlace::AtOffset(shown.place.address, indexed, p.offset,
                                                                 static_cast<uint32_t>(p.name.size()));
            EXPECT_EQ(shown.place, definition);
            Q_EMIT table->doubleClicked(table->model()->index(row, 0));
            const SchemaPane& pane =
                definition.address.kind == ModuleAddress::Kind::Global ? f.GlobalPane() : f.SelectedPane();
            EXPECT_EQ(pane.Here(), definition);
            EXPECT_EQ(cp1251::ToUtf8(pane.View()->SelectedText()), cp1251::ToUtf8(name));
            ++compared;
        }
    }
    EXPECT_GE(compared, 60);

    // The search page's hit on the name opens the same place as its metrics row.
    ModulePlace fromMetrics;
    for (int row = 0; row < metrics->Model().rowCount(); ++row)
        if (metrics->Model().RowAt(row)->procedure == QStringLiteral("ПересчитатьЦену"))
            fromMetrics = metrics->Model().RowAt(row)->place;
    ASSERT_TRUE(f.OpenModuleAt(fromMetrics));
    const SchemaPane& pane =
        fromMetrics.address.kind == ModuleAddress::Kind::Global ? f.GlobalPane() : f.SelectedPane();
    const int start = pane.View()->SelStart(), length = pane.View()->SelLength();
    ControlOf<QLineEdit>(f, "SearchText")->setText(QStringLiteral("ПересчитатьЦену"));
    ControlOf<QPushButton>(f, "SearchFind")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->Searching(); }, 20000));
    pane.View()->SetSelection(0, 0);
    SearchResultsModel& results = page->Results();
    const size_t module = static_cast<size_t>(index->FindModule(fromMetrics.address.ToString()));
    bool opened = false;
    for (size_t group = 0; group < results.ModuleCount(); ++group)
        for (size_t hit = 0;; ++hit) {
            const QModelIndex row = results.HitRow(group, hit);
            const SearchResultsModel::HitRef* ref = row.isValid() ? results.HitAt(row) : nullptr;
            if (!ref) break;
            if (ref->module != module || ref->hit.offset != fromMetrics.offset) continue;
            page->OpenRow(row);
            opened = true;
        }
    ASSERT_TRUE(opened);
    EXPECT_EQ(pane.View()->SelStart(), start);
    EXPECT_EQ(pane.View()->SelLength(), length);
    EXPECT_EQ(pane.Here(), fromMetrics);
}

} // namespace
} // namespace kesta
