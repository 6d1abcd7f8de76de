#include "shell/SchemaAnalysis.h"

#include "markup/BlockHeader.h"
#include "navigation/BookM.h"
#include "navigation/BookmarkComboBox.h"
#include "platform/qt/Cp1251Text.h"
#include "shell/TForm1.h"

#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>

#include <algorithm>
#include <memory>

namespace kesta {
namespace {

// The markup and the colouring block the window: the progress bar is the only
// sign of life, so it is painted as soon as it moves.
void MoveBar(QProgressBar* bar, int value) {
    bar->setValue(value);
    bar->repaint();
}

} // namespace

void SchemaAnalysis::AnalyseGlobalModule() {
    form.RichEdit1->ClearText();
    form.SetStatusText(2, QStringLiteral("подождите: идет анализ программы"));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    form.StatusBar1->repaint();
    form.RichEdit1->SetHideSelection(true);
    {
        const std::string text = form.RichEdit2->Text();
        CodCursor engine(text, form.UpDown1->value());
        RenderSchema(engine, form.RichEdit1, form.ProgressBar1, form.CheckBox5->isChecked());
        FillProcedureList(engine, form.ComboBox1, form.RichEdit1, form.globalProcedures);
        form.KeepLineMap(engine, form.globalLineMap);
    }
    form.SetStatusText(2, QStringLiteral("готово..."));
    QApplication::restoreOverrideCursor();
    form.PageControl1->setCurrentWidget(form.TabSheet2);
    form.globalSchemaReady = true;
    form.RichEdit1->SetHideSelection(false);
}

void SchemaAnalysis::AnalyseSelectedModule() {
    form.RichEdit5->SetHideSelection(true);
    form.RichEdit5->ClearText();
    {
        const std::string text = form.RichEdit4->Text();
        CodCursor engine(text, form.UpDown1->value());
        RenderSchema(engine, form.RichEdit5, form.ProgressBar1, form.CheckBox2->isChecked());
        FillProcedureList(engine, form.ComboBox2, form.RichEdit5, form.selectedProcedures);
        form.KeepLineMap(engine, form.selectedLineMap);
    }
    form.RichEdit5->SetHideSelection(false);
    form.PageControl1->setCurrentWidget(form.TabSheet5);
}

void SchemaAnalysis::RenderSchema(CodCursor& engine, TextView* view, QProgressBar* bar,
                                  bool highlight) {
    const int low = bar->minimum();
    const int high = bar->maximum();
    MoveBar(bar, low + 1);
    view->ClearText();
    const std::string& schema = engine.MarkUp();
    if (highlight) {
        MoveBar(bar, low + 3);
        // The view lays the runs on in one pass and reports the notch (1 to 10)
        // it has reached.
        view->SetSchema(schema, engine.colourRuns, SchemaPalette{}, [&](int notch) {
            const int value = std::min(high, low + notch);
            if (value != bar->value()) MoveBar(bar, value);
        });
        MoveBar(bar, high);
    } else {
        view->SetText(schema);
    }
    MoveBar(bar, low);
}

void SchemaAnalysis::FillProcedureList(CodCursor& engine, BookmarkComboBox* list, TextView* view,
                                       std::vector<BkMk>& kept) {
    list->ClearBookmarks();
    kept.clear();
    AddProcedures(list, view, engine.procedures);
    kept = engine.procedures;
}

void SchemaAnalysis::AddProcedures(BookmarkComboBox* list, TextView* view,
                                   const std::vector<BkMk>& entries) {
    const QSignalBlocker quiet(list);
    for (const BkMk& entry : entries) list->AddBookmark(std::make_unique<BookM>(entry, view));
    list->setCurrentIndex(-1);
}

void SchemaAnalysis::GoToPosition(TextView* view, int start, int length) {
    if (start != -1) view->SetSelection(start, length);
    view->ScrollCaret();
    form.PageControl1->setCurrentWidget(view == form.RichEdit1 ? form.TabSheet2 : form.TabSheet5);
    ShowStatus(view, start);
}

void SchemaAnalysis::ShowStatus(TextView* view, int position) {
    const int line = form.LineOfPosition(view, position);
    const bool global = view == form.RichEdit1;
    const std::vector<int>& lineMap = global ? form.globalLineMap : form.selectedLineMap;
    const std::vector<BkMk>& procedures = global ? form.globalProcedures : form.selectedProcedures;
    int source = 0;
    if ((global || view == form.RichEdit5) && line >= 0 &&
        static_cast<size_t>(line) < lineMap.size())
        source = lineMap[static_cast<size_t>(line)];
    QString name;
    if (global || view == form.RichEdit5) {
        for (const BkMk& entry : procedures) {
            if (entry.position > position) break;
            name = FromCp1251(entry.name);
        }
    }
    form.SetStatusText(2, name);
    form.SetStatusText(1, QStringLiteral("стр.") + QString::number(source));
}

void SchemaAnalysis::JumpToProcedure(BookmarkComboBox* list, TextView* view) {
    const BookM* bookmark = list->Bookmark(list->currentIndex());
    if (!bookmark) return;
    const int line = form.LineOfPosition(view, bookmark->position);
    const int begin = form.LineStart(view, line - 1);
    const int next = form.LineStart(view, line);
    view->SetSelection(begin, next - begin - 1);
    view->setFocus();
    view->ScrollCaret();
}

void SchemaAnalysis::SortProcedureList(QCheckBox* sort, BookmarkComboBox* list,
                                       const std::vector<BkMk>& kept, TextView* view) {
    list->SetSorted(sort->isChecked());
    if (sort->isChecked()) return;
    list->ClearBookmarks();
    AddProcedures(list, view, kept);
}

void SchemaAnalysis::ShowBlockHeader(TextView* view, QPlainTextEdit* memo) {
    memo->clear();
    const int line = view->LineFromChar(-1);
    const int column = view->SelStart() - view->LineIndex(line);
    const BlockHeaderLines header =
        FindBlockHeader([view](int index) { return view->Line(index); }, line, column);
    if (!header.onLabels) {
        memo->setPlainText(QStringLiteral("\nДля показа условий кликните в тексте на символе "
                                          "разметки (Xi_Yc_...)"));
    } else {
        memo->setPlainText(FromCp1251(header.lines[0]) + u'\n' + FromCp1251(header.lines[1]) +
                           u'\n' + FromCp1251(header.lines[2]));
        memo->moveCursor(QTextCursor::Start);
        memo->ensureCursorVisible();
    }
    ShowStatus(view, view->SelStart());
}

} // namespace kesta
