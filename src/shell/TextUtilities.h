// The small utilities of the four text views: the shared modeless Find
// dialog (FindDialog1), printing (PrintDialog1) and saving as rich text
// (SaveDialog1) of the two schema views.
//
// Searches run over the view's bytes (code page 1251, CR LF = 2) through the
// code page's lower-case table, so they ignore the case of Cyrillic letters
// too; only the hit goes to the view. Printing and the rich-text file are made
// from the schema text and the view's colour runs, not from the document,
// which does not carry the runs.
//
// Owned by the main window; works on the views it is given and the window's
// three dialogs, which it makes (Make*) and the window keeps. Failures
// (a file that cannot be written, a printer that fails) are shown in a
// message box; nothing here throws.
#pragma once

#include <QString>

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

class QFileDialog;
class QPrintDialog;
class QWidget;
class QPrinter;
class QTextDocument;

namespace kesta {

class FindDialog;
class TextView;

class TextUtilities {
public:
    // The window's dialogs, made when first asked for, and its find-next
    // handler, which the Find dialog calls.
    struct Dialogs {
        std::function<FindDialog*()> find;
        std::function<QPrintDialog*()> print;
        std::function<QFileDialog*()> save;
        std::function<void()> findNext;
    };
    // Dialogs and messages belong to `window`.
    TextUtilities(QWidget& window, Dialogs dialogs);
    ~TextUtilities();

    // FindDialog1, connected to the window's find-next; the window calls it
    // when the dialog is first needed.
    FindDialog* MakeFindDialog();
    // PrintDialog1, on the printer that Print prints to.
    QPrintDialog* MakePrintDialog();

    // A find button: the dialog searches `view` from now on.
    void OpenFind(TextView* view);
    // The dialog's find-next: selects the next hit in FindTarget(), or does
    // nothing when there is none or the search text is empty.
    void FindNext();
    // The view the Find dialog searches; null before the first find button.
    TextView* FindTarget() const { return findTarget; }

    void Print(const TextView* view);
    void SaveAsRichText(const TextView* view);

    // The view's text with its colour runs and font, as printed.
    static std::unique_ptr<QTextDocument> SchemaDocument(const TextView& view);
    // The view's text with its colour runs and font as rich text.
    static void WriteRichText(const TextView& view, std::ostream& out);
    static std::string RichText(const TextView& view);

    // Position of the first hit of `needle` at or after `from` in `text`,
    // letter case ignored; -1 when there is none or `needle` is empty.
    static int FindIgnoringCase(std::string_view text, std::string_view needle, int from);

private:
    QWidget& window;
    Dialogs dialogs;
    TextView* findTarget = nullptr;
    std::unique_ptr<QPrinter> printer;
};

} // namespace kesta
