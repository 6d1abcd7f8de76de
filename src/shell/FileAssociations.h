// The program as the viewer of configuration files (.md) and external
// reports (.ert): the file type KesTaFile in HKEY_CLASSES_ROOT (its icon and
// open command), the extension keys pointing to it and the file manager's
// per-user choice (FileExts\<extension>, value Application). Off Windows the
// same ticks also register the program with the desktop (XdgAssociations).
//
// Works on the main window's `registry`, CheckBox1 ("Связать ERT") and
// CheckBox6 ("Связать MD"), and leaves the registry's root at
// HKEY_CURRENT_USER when it is done.
//
// The program's path is quoted in the open command and the icon text, and so
// is the file's placeholder: "PROGRAM" "%1", so that neither a path nor a
// file name with blanks or quotes can change the command.
#pragma once

#include <functional>

#include <QString>

class QCheckBox;
class QWidget;

namespace kesta {

class Registry;

class FileAssociations {
public:
    // Questions and messages go to `window`; the association state read from
    // `registry` is handed to `show` (the ".ert" box, the ".md" box).
    FileAssociations(QWidget& window, Registry& registry, std::function<void(bool ert, bool md)> show)
        : window(window), registry(registry), show(std::move(show)) {}

    // First start (no KesTaFile yet): writes the file type and asks about MD,
    // then ERT. Skipped for a program installed with its file types
    // (XdgAssociations::InstalledBesideProgram). A store that cannot be written is told in a message and the
    // program starts; nothing here throws. The root stays HKEY_CLASSES_ROOT
    // for ReadAssociationState.
    void RegisterFileTypeOnFirstRun();
    // Ticks the two boxes by the extension keys.
    void ReadAssociationState();
    // Sets or removes the association of ".md" or ".ert" as `box` shows it,
    // and brings the file type up to date with the program's place. A failure
    // is shown in a message and the remaining steps are skipped.
    void ApplyAssociation(const QString& extension, const QCheckBox* box);

    // The program's own file, as the running process reports it.
    static QString ProgramPath();
    static void SetProgramPathForTests(const QString& path);

    // "PROGRAM",0 or, with kstv.dll beside the program, FOLDER/kstv.dll,-2.
    static QString IconText(bool allowLibrary);
    static QString CommandText();
    // `text` as one argument of a Windows command line, in quotes.
    static QString QuotedArgument(const QString& text);

private:
    QWidget& window;
    Registry& registry;
    std::function<void(bool ert, bool md)> show;
};

} // namespace kesta
