// Module analysis and the schema views of the main window: marks up the
// global or the selected module into its schema view, fills the procedure
// lists, keeps the procedure indexes and line maps for the status bar, and
// offers the small operations on the views (status, going to a place, the
// header of a clicked block).
//
// Works on the main window's controls and state; owned by the window.
// Positions count characters of the view's text, CR LF counting as two.
#pragma once

#include "markup/CodCursor.h"

#include <vector>

class QCheckBox;
class QPlainTextEdit;
class QProgressBar;

namespace kesta {

class BookmarkComboBox;
class TForm1;
class TextView;

class SchemaAnalysis {
public:
    explicit SchemaAnalysis(TForm1& form) : form(form) {}

    void AnalyseGlobalModule();
    void AnalyseSelectedModule();
    void RenderSchema(CodCursor& engine, TextView* view, QProgressBar* bar, bool highlight);
    void FillProcedureList(CodCursor& engine, BookmarkComboBox* list, TextView* view,
                           std::vector<BkMk>& kept);
    void GoToPosition(TextView* view, int start, int length);
    void ShowStatus(TextView* view, int position);

    // The chosen item's header line, from its second character through its
    // line break, selected and shown.
    void JumpToProcedure(BookmarkComboBox* list, TextView* view);
    // Sorts the list when `sort` is ticked; otherwise refills it from `kept`
    // in schema order.
    void SortProcedureList(QCheckBox* sort, BookmarkComboBox* list,
                           const std::vector<BkMk>& kept, TextView* view);

    void ShowBlockHeader(TextView* view, QPlainTextEdit* memo);

private:
    void AddProcedures(BookmarkComboBox* list, TextView* view, const std::vector<BkMk>& entries);

    TForm1& form;
};

} // namespace kesta
