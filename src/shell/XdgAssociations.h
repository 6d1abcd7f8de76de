// The desktop's side of the file associations off Windows (freedesktop.org):
// a desktop entry for the program (applications/kesta.desktop in the user's
// data folder), a MIME type for each associated kind of file
// (mime/packages/kesta-*.xml: application/x-1c-configuration for *.md,
// application/x-1c-external-report for *.ert, both kinds of OLE compound
// file) and the program as their default handler in the user's
// mimeapps.list. Releasing an extension removes its type, its handler lines
// and, with the last one, the desktop entry.
//
// Files are written directly; the MIME database is rebuilt with
// update-mime-database only when the system has it. Throws
// std::runtime_error (Russian text) when a file cannot be written. Does
// nothing on Windows, where the registry is the shell's own.
#pragma once

#include <QString>

namespace kesta {

class XdgAssociations {
public:
    static void Apply(const QString& extension, bool associate, const QString& program);

    // True when the program was installed with its desktop entry and both
    // file types (a package, or cmake --install): PREFIX/bin/kesta beside
    // PREFIX/share/applications/kesta.desktop and
    // PREFIX/share/mime/packages/kesta-1c-*.xml. The system then knows the
    // types and the first start registers nothing for the user. Always false
    // on Windows.
    static bool InstalledBesideProgram(const QString& program);

    static QString DesktopFileName();                    // "kesta.desktop"
    static QString MimeTypeOf(const QString& extension); // empty for an unknown one
    // Exec= value of the desktop entry: the program quoted and escaped so that
    // no character of its path reaches the launcher as syntax; %f the file.
    static QString ExecLine(const QString& program);

    static QString DesktopFilePath();
    static QString MimePackagePath(const QString& extension);
    static QString MimeAppsListPath();
};

} // namespace kesta
