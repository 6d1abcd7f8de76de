// One schema page of the main window ("схема глобального модуля" or "схема
// выбранного модуля"): its widgets, the Schema of the module it shows, and
// the operations on it. The page's controls keep their form names:
//
//                      global pane   selected pane
//   page               TabSheet2     TabSheet5
//   block header       Memo1         Memo2
//   static bookmarks   ComboBox5     ComboBox3  (+ BitBtn5/BitBtn6, BitBtn4/BitBtn7)
//   schema view        RichEdit1     RichEdit5
//   sort, procedures   CheckBox3,    CheckBox4,
//                      ComboBox1     ComboBox2
//   find, print, RTF,  BitBtn20, 14, BitBtn19, 12,
//   back               15, 24        11, 23
//
// The pane keeps the schema of its last markup with the module it was made
// of (ModuleSchema): the procedure list, the status bar's line and procedure
// and the way between the schema and places of the module all read it. It
// knows the address of the module it shows and whether a marker line heads
// it (ShownModule). It reaches the window only through SchemaPaneHost.
//
// Positions count characters of the view's text, a line break (CR LF)
// counting as two; lines and columns count from 0.
#pragma once

#include "analysis/ModuleMetrics.h"
#include "index/IndexedModule.h"
#include "index/ModulePlace.h"
#include "index/ModuleSchema.h"
#include "markup/Schema.h"
#include "shell/ShownModule.h"

#include <QString>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class QCheckBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace kesta {

class BookmarkComboBox;
class SchemaPane;
class SchemaView;
struct Options;

// What a pane needs from its window.
class SchemaPaneHost {
public:
    virtual ~SchemaPaneHost() = default;
    // Status bar panels 1 (the module's line) and 2 (the procedure, progress words).
    virtual void SetStatusText(int panel, const QString& text) = 0;
    // The figures of the procedure the caret is in, beside the panels; empty outside one.
    virtual void SetProcedureFigures(const QString& text) = 0;
    virtual void RepaintStatusBar() = 0;
    virtual QProgressBar* MarkupProgress() = 0;
    // Brings a page of the window to the front.
    virtual void ShowPage(QWidget* page) = 0;
    // The pane has made its page's controls (SchemaPane::Build).
    virtual void PaneBuilt(SchemaPane& pane) = 0;

protected:
    SchemaPaneHost() = default;
    SchemaPaneHost(const SchemaPaneHost&) = default;
    SchemaPaneHost& operator=(const SchemaPaneHost&) = default;
};

class SchemaPane {
public:
    enum class Kind { Global, Selected };

    // Makes the page (the window takes it as a tab); its widgets are made by
    // Build(), when the page is first shown or the pane first used.
    SchemaPane(Kind kind, SchemaPaneHost& host);
    SchemaPane(const SchemaPane&) = delete;
    SchemaPane& operator=(const SchemaPane&) = delete;

    Kind PaneKind() const { return kind; }
    bool IsGlobal() const { return kind == Kind::Global; }
    // The tag of the pane's bookmarks and overview entries: "gl" or "lc".
    QString Tag() const;

    // The schema of the last markup (empty before the first).
    const Schema& CurrentSchema() const;
    const std::vector<BkMk>& Procedures() const { return CurrentSchema().procedures; }
    const std::vector<int>& LineMap() const { return CurrentSchema().lineMap; }
    // The address of the module the schema shows; none before the first
    // markup or for a text that is no module of the open file.
    const std::optional<ModuleAddress>& Address() const { return shown.Address(); }
    // Whether the schema is that of the module the window now holds (the
    // global pane is made stale by opening another configuration).
    bool Current() const { return current; }
    void SetCurrent(bool isCurrent) { current = isCurrent; }

    // Marks up `moduleText` with the options' gap, shows the schema (coloured
    // when the options say so for this pane), fills the procedure list and
    // brings the page to the front. `module` says which module the text is
    // and where its lines stand in it (its line breaks may differ).
    void Analyse(std::string_view moduleText, const Options& options, const ShownModule& module = {});
    // Selects `place` of the module the pane shows (its length in bytes of
    // the module, a caret for 0) through the schema's own map, and shows it
    // as GoTo does. False when the pane shows another module or the schema
    // does not reach the place.
    bool ShowPlace(const ModulePlace& place);
    // The schema line (from 0) of `place` of the module the pane shows; -1
    // when the pane shows another module or the schema does not reach it.
    int LineOf(const ModulePlace& place) const;
    // Where the caret stands, as a place of the module shown; nullopt on the
    // marker line, before the first markup or for a text that is no module.
    std::optional<ModulePlace> Here() const;
    // The status bar for `position`: the module's line (panel 1), the
    // procedure it lies in (panel 2) and that procedure's cyclomatic and
    // cognitive numbers (counted from the module's text at the first ask).
    void ShowStatus(int position);
    // Selects `length` characters from `start` (-1: the selection stays),
    // scrolls to it, brings the page to the front and shows the status.
    void GoTo(int start, int length);
    // The position of a line and column of the view's text, clamped to the text.
    int PositionOf(int line, int column) const;
    // The header of the block whose labels the caret stands on, into the memo.
    void ShowBlockHeader();
    // The chosen procedure's header line, from its second character through
    // its line break, selected and shown.
    void JumpToProcedure();
    // Sorts the procedure list when the box is ticked; otherwise lists the
    // procedures in schema order.
    void SortProcedures();

    // Makes the page's widgets, once, and tells the host.
    void Build();
    bool Built() const { return view != nullptr; }

    // Widgets; all but the page are null before Build().
    QWidget* Page() const { return page; }
    SchemaView* View() const { return view; }
    QPlainTextEdit* HeaderMemo() const { return header; }
    BookmarkComboBox* Bookmarks() const { return bookmarks; }
    QPushButton* RemoveAllBookmarks() const { return removeAll; }
    QPushButton* RemoveChosenBookmark() const { return removeOne; }
    QCheckBox* SortBox() const { return sort; }
    BookmarkComboBox* ProcedureList() const { return procedures; }
    QPushButton* FindButton() const { return find; }
    QPushButton* PrintButton() const { return print; }
    QPushButton* SaveButton() const { return save; }
    QPushButton* BackButton() const { return back; }

private:
    // Tells the user when the schema stopped at its size limit.
    void TellIfCut();
    void Render(bool highlight);
    void ListProcedures();

    const Kind kind;
    SchemaPaneHost& host;
    // The text marked up last (every break CR LF) and its schema.
    IndexedModule marked;
    std::unique_ptr<ModuleSchema> schema;
    // The complexity of the marked text's procedures; none until asked for.
    std::optional<ModuleMetrics> complexity;
    ShownModule shown;
    bool current = false;

    QWidget* page = nullptr;
    QPlainTextEdit* header = nullptr;
    BookmarkComboBox* bookmarks = nullptr;
    QPushButton* removeAll = nullptr;
    QPushButton* removeOne = nullptr;
    SchemaView* view = nullptr;
    QCheckBox* sort = nullptr;
    BookmarkComboBox* procedures = nullptr;
    QPushButton* find = nullptr;
    QPushButton* print = nullptr;
    QPushButton* save = nullptr;
    QPushButton* back = nullptr;
};

} // namespace kesta
