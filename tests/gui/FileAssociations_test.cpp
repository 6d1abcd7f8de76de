// The program as the viewer of .md and .ert files: the registry store and the
// desktop's files, through the real window.
#include "ShellFixture.h"

#include "shell/XdgAssociations.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSpinBox>

namespace kesta {
namespace {

// Runs the main window over a registry store and desktop files kept in a temporary folder, and
// checks which program .md and .ert belong to after a first start, later starts and clicks.
// CheckBox6 stands for .md and CheckBox1 for .ert. What a test prepares, such as keys, package
// files and answers, has to be in place before Start, because the start decides whether to ask and
// how the boxes stand. The helpers open a Registry of their own for each reading, so they see what
// was stored and not what the form remembers.
const QString kMdQuestion = QStringLiteral("Назначить эту программу для просмотра MD файлов?");
const QString kErtQuestion = QStringLiteral("Назначить эту программу для просмотра ERT файлов?");
// Ends with a backslash so that an extension can be added directly, as in kFileExts + ".md".
const QString kFileExts =
    QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\");

// The default value of a key, or "(none)" when the key is missing.
QString Default(Registry::Root root, const QString& key, const QString& name = QString()) {
    Registry r(root);
    // Opened without creating it: a reading that made the key would turn a later "(none)" into
    // something else.
    if (!r.OpenKey(key, false)) return QStringLiteral("(none)");
    // Keeps three states apart: no key, a key without this value, and a value that is empty.
    // Clearing a box empties the value and leaves the key, so an empty string must not look like a
    // missing one.
    return r.ValueExists(name) ? r.ReadString(name) : QStringLiteral("(no value)");
}
QString ClassesRoot(const QString& key) { return Default(Registry::Root::ClassesRoot, key); }
// Unlike the extension's key under the classes root, which names a file type, this per-user value
// holds the path of the program itself.
QString Application(const QString& extension) {
    return Default(Registry::Root::CurrentUser, kFileExts + extension, QStringLiteral("Application"));
}

// A file that cannot be opened reads as empty, so the tests check that a file is gone with
// QFileInfo::exists and not with this.
QString ReadText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class FileAssociationsTest : public ShellTest {
protected:
    // The quotes enclose the path alone and the icon's number follows them: "/x/kesta",0.
    QString Icon() const { return QLatin1Char('"') + program + QStringLiteral("\",0"); }
    // Windows puts the file name in place of %1; the quotes around it keep a name with spaces one
    // argument.
    QString Command() const { return QLatin1Char('"') + program + QStringLiteral("\" \"%1\""); }

    // A file type left by an earlier start, so that nothing is asked.
    void Registered(const QString& md, const QString& ert) {
        // The KesTaFile key is what tells a later start from a first one. An empty md or ert still
        // makes the extension's key, with an empty value, so the extension then belongs to no
        // program.
        Registry r(Registry::Root::ClassesRoot);
        ASSERT_TRUE(r.OpenKey(QStringLiteral("\\KesTaFile\\DefaultIcon"), true));
        r.WriteString(QString(), Icon());
        for (const auto& [key, value] :
             {std::pair{QStringLiteral("\\.md"), md}, {QStringLiteral("\\.ert"), ert}}) {
            ASSERT_TRUE(r.OpenKey(key, true));
            r.WriteString(QString(), value);
        }
    }
};

TEST_F(FileAssociationsTest, FirstStartAsksMdThenErtAndWritesTheFileTypeWhateverTheAnswers) {
    // Each question gets Yes, No and Cancel once over the three rounds, and the two answers of a
    // round always differ, so an answer applied to the wrong extension would show.
    const struct {
        Answer md, ert;
    } cases[] = {{Answer::Yes, Answer::No}, {Answer::Cancel, Answer::Yes}, {Answer::No, Answer::Cancel}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.md) * 10 + static_cast<int>(c.ert));
        // Makes the next round a first start again. With the file type left by the round before,
        // nothing would be asked.
        QDir(temp.filePath(QStringLiteral("registry"))).removeRecursively();
        questions.clear();
        // Given in the order of the questions, .md before .ert.
        answers = {c.md, c.ert};
        TForm1& f = Start();
        EXPECT_EQ(questions, (QStringList{kMdQuestion, kErtQuestion}));
        EXPECT_EQ(ClassesRoot(QStringLiteral("\\KesTaFile\\DefaultIcon")), Icon());
        EXPECT_EQ(ClassesRoot(QStringLiteral("\\KesTaFile\\shell\\open\\command")), Command());
        // Cancel counts as No. A refused extension gets no key at all, which differs from a box
        // cleared later, where the key stays with an empty value.
        const auto expected = [](Answer a) {
            return a == Answer::Yes ? QStringLiteral("KesTaFile") : QStringLiteral("(none)");
        };
        EXPECT_EQ(ClassesRoot(QStringLiteral("\\.md")), expected(c.md));
        EXPECT_EQ(ClassesRoot(QStringLiteral("\\.ert")), expected(c.ert));
        EXPECT_EQ(ControlOf<QCheckBox>(f, "CheckBox6")->isChecked(), c.md == Answer::Yes);
        EXPECT_EQ(ControlOf<QCheckBox>(f, "CheckBox1")->isChecked(), c.ert == Answer::Yes);
        // The file type is written under the classes root, but the form's own store must still
        // point to the current user, where the settings belong.
        EXPECT_EQ(f.Store().RootKey(), Registry::Root::CurrentUser);
        End();
    }
    EXPECT_TRUE(messages.isEmpty());
}

// The file type's key alone decides whether to ask, while the boxes follow the extension keys:
// with those deleted both stand clear and no question comes.
TEST_F(FileAssociationsTest, SecondStartAsksNothingEvenWithTheExtensionKeysDeleted) {
    answers = {Answer::Yes, Answer::Yes};
    Start();
    End();
    {
        // In a block of its own, so that this Registry object is gone before the next start reads
        // the store.
        Registry r(Registry::Root::ClassesRoot);
        ASSERT_TRUE(r.DeleteKey(QStringLiteral("\\.md")));
        ASSERT_TRUE(r.DeleteKey(QStringLiteral("\\.ert")));
    }
    // The first start left its two questions here; without clearing, the check below would count
    // them.
    questions.clear();
    TForm1& f = Start();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_FALSE(ControlOf<QCheckBox>(f, "CheckBox6")->isChecked());
    EXPECT_FALSE(ControlOf<QCheckBox>(f, "CheckBox1")->isChecked());
}

TEST_F(FileAssociationsTest, AnInstalledProgramLeavesTheFileTypesToTheSystem) {
    // The package's files beside the program, as PREFIX/bin and PREFIX/share.
    const QString packaging = QStringLiteral(KESTA_SAMPLES "/../packaging/");
    const QString share = temp.filePath(QStringLiteral("share/"));
    const QStringList installed = {QStringLiteral("applications/kesta.desktop"),
                                   QStringLiteral("mime/packages/kesta-1c-configuration.xml"),
                                   QStringLiteral("mime/packages/kesta-1c-external-report.xml")};
    for (const QString& file : installed) {
        // QFile::copy does not create folders, so the target's folder has to be made first.
        QDir().mkpath(QFileInfo(share + file).absolutePath());
        ASSERT_TRUE(QFile::copy(packaging + QFileInfo(file).fileName(), share + file)) << file.toStdString();
    }
    // They describe the types that the program registers for a user.
    const QString entry = ReadText(share + installed[0]);
    for (const QString& extension : {QStringLiteral(".md"), QStringLiteral(".ert")}) {
        const QString type = XdgAssociations::MimeTypeOf(extension);
        // The semicolon ends an item of the MimeType list, so a longer type name that merely
        // begins the same way does not match.
        EXPECT_TRUE(entry.contains(type + QLatin1Char(';'))) << type.toStdString();
        // The name comes from the path the program would write for a user, so the package must
        // also use the same file name.
        const QString package = ReadText(share + QStringLiteral("mime/packages/") +
                                         QFileInfo(XdgAssociations::MimePackagePath(extension)).fileName());
        EXPECT_TRUE(package.contains(QStringLiteral("type=\"%1\"").arg(type)));
        EXPECT_TRUE(package.contains(QStringLiteral("pattern=\"*%1\"").arg(extension)));
    }

    // Set although no question is expected: if one came it would be answered Yes, and the
    // registration would show in the checks below.
    answers = {Answer::Yes, Answer::Yes};
    TForm1& f = Start();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(ClassesRoot(QStringLiteral("\\KesTaFile\\DefaultIcon")), QStringLiteral("(none)"));
    EXPECT_FALSE(QFileInfo::exists(XdgAssociations::DesktopFilePath()));
    EXPECT_FALSE(ControlOf<QCheckBox>(f, "CheckBox6")->isChecked());
    End();

    // Run from a build folder (no types beside it), the first start asks.
    ASSERT_TRUE(QFile::remove(share + installed[2]));
    // One of the three files missing is enough to count as not installed. The answers set above
    // were not used by the first start, so both questions now get Yes.
    Start();
    EXPECT_EQ(questions.size(), 2);
    EXPECT_EQ(ClassesRoot(QStringLiteral("\\.md")), QStringLiteral("KesTaFile"));
}

TEST_F(FileAssociationsTest, TickingAndClearingWithTheMouse) {
    // One extension belongs to another program and one to this one, so the boxes start in
    // different states and both ticking and clearing can be tried.
    Registered(QStringLiteral("OtherViewer.Document"), QStringLiteral("KesTaFile"));
    {
        // The user's own lines in mimeapps.list are kept.
        QDir().mkpath(QFileInfo(XdgAssociations::MimeAppsListPath()).absolutePath());
        QFile list(XdgAssociations::MimeAppsListPath());
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("[Default Applications]\ntext/plain=editor.desktop\n");
    }
    // Stops the test before any click if the desktop paths lead outside the temporary folder,
    // where the clicks would change the user's real files.
    ASSERT_TRUE(XdgAssociations::DesktopFilePath().startsWith(temp.path()));
    TForm1& f = Start();
    EXPECT_FALSE(ControlOf<QCheckBox>(f, "CheckBox6")->isChecked()); // .md belongs to another program
    EXPECT_TRUE(ControlOf<QCheckBox>(f, "CheckBox1")->isChecked());

    Click(ControlOf<QCheckBox>(f, "CheckBox6"));
    EXPECT_TRUE(ControlOf<QCheckBox>(f, "CheckBox6")->isChecked());
    EXPECT_EQ(ClassesRoot(QStringLiteral("\\.md")), QStringLiteral("KesTaFile"));
    EXPECT_EQ(Application(QStringLiteral(".md")), program);
    // The prepared registry held only the icon, so the open command has been written since.
    EXPECT_EQ(ClassesRoot(QStringLiteral("\\KesTaFile\\shell\\open\\command")), Command());
    EXPECT_EQ(f.Store().RootKey(), Registry::Root::CurrentUser);
    const QString entry = ReadText(XdgAssociations::DesktopFilePath());
    EXPECT_TRUE(
        entry.contains(QStringLiteral("\nExec=") + XdgAssociations::ExecLine(program) + QLatin1Char('\n')));
    // The line breaks on both sides make this the whole line: .md is the only type in it, though
    // the .ert box is ticked too, from the registry and not by a click.
    EXPECT_TRUE(entry.contains(QStringLiteral("\nMimeType=application/x-1c-configuration;\n")))
        << entry.toStdString();
    EXPECT_TRUE(ReadText(XdgAssociations::MimePackagePath(QStringLiteral(".md")))
                    .contains(QStringLiteral("pattern=\"*.md\"")));
    // The user's line stays first in its group, the new default is added below it, and the missing
    // second group is made after a blank line.
    EXPECT_EQ(ReadText(XdgAssociations::MimeAppsListPath()),
              QStringLiteral("[Default Applications]\ntext/plain=editor.desktop\n"
                             "application/x-1c-configuration=kesta.desktop;\n\n"
                             "[Added Associations]\napplication/x-1c-configuration=kesta.desktop;\n"));

    Click(
        ControlOf<QCheckBox>(f, "CheckBox1")); // clears "Связать ERT": the values are emptied, the keys stay
    EXPECT_FALSE(ControlOf<QCheckBox>(f, "CheckBox1")->isChecked());
    EXPECT_EQ(ClassesRoot(QStringLiteral("\\.ert")), QString());
    EXPECT_EQ(Application(QStringLiteral(".ert")), QString());

    Click(ControlOf<QCheckBox>(f, "CheckBox6"));
    EXPECT_EQ(ClassesRoot(QStringLiteral("\\.md")), QString());
    EXPECT_EQ(Application(QStringLiteral(".md")), QString());
    // With .md cleared after .ert no type is left, so the desktop entry goes together with the
    // type's package.
    EXPECT_FALSE(QFileInfo::exists(XdgAssociations::DesktopFilePath()));
    EXPECT_FALSE(QFileInfo::exists(XdgAssociations::MimePackagePath(QStringLiteral(".md"))));
    // Only the program's own lines are taken out. The group heading it added stays, now empty, and
    // the user's line is untouched.
    EXPECT_EQ(ReadText(XdgAssociations::MimeAppsListPath()),
              QStringLiteral("[Default Applications]\ntext/plain=editor.desktop\n\n[Added Associations]\n"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(FileAssociationsTest, SpaceKeyChangesNothingAndARightButtonAppliesTheBoxAgain) {
    Registered(QString(), QString());
    TForm1& f = Start();
    ControlOf<QCheckBox>(f, "CheckBox6")->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // A check box toggles when the space key is released, so both events are needed.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(ControlOf<QCheckBox>(f, "CheckBox6"), &press);
    QApplication::sendEvent(ControlOf<QCheckBox>(f, "CheckBox6"), &release);
    // The box itself has changed, which makes the next two checks meaningful: .md still has the
    // empty value from the preparation, and no Application value was made.
    ASSERT_TRUE(ControlOf<QCheckBox>(f, "CheckBox6")->isChecked());
    EXPECT_EQ(ClassesRoot(QStringLiteral("\\.md")), QString());
    EXPECT_EQ(Application(QStringLiteral(".md")), QStringLiteral("(none)"));

    Release(ControlOf<QCheckBox>(f, "CheckBox6"),
            Qt::RightButton); // does not toggle; applies what the box shows
    EXPECT_TRUE(ControlOf<QCheckBox>(f, "CheckBox6")->isChecked());
    EXPECT_EQ(ClassesRoot(QStringLiteral("\\.md")), QStringLiteral("KesTaFile"));
    EXPECT_EQ(Application(QStringLiteral(".md")), program);
}

TEST_F(FileAssociationsTest, IconLibraryBesideTheProgramIsTakenAtTheFirstUseOfABox) {
    QFile library(temp.filePath(QStringLiteral("bin/kstv.dll")));
    // The library is an empty file: that it exists is enough, its content is not needed.
    ASSERT_TRUE(library.open(QIODevice::WriteOnly));
    library.close();
    TForm1& f = Start();
    EXPECT_EQ(ClassesRoot(QStringLiteral("\\KesTaFile\\DefaultIcon")), Icon());
    Click(ControlOf<QCheckBox>(f, "CheckBox1"));
    // The first start kept the program's own icon although the library was already there; the
    // click replaces it. This path has no quotes, and in the Windows icon format a negative number
    // is a resource id, not a position.
    EXPECT_EQ(ClassesRoot(QStringLiteral("\\KesTaFile\\DefaultIcon")),
              QDir::toNativeSeparators(temp.filePath(QStringLiteral("bin/kstv.dll"))) +
                  QStringLiteral(",-2"));
}

TEST_F(FileAssociationsTest, FirstStartThatCannotWriteTheFileTypeSaysSoAndStarts) {
    // The classes-root store is a folder: it reads as empty and cannot be written.
    ASSERT_TRUE(QDir().mkpath(temp.filePath(QStringLiteral("registry/registry-classes-root.json"))));
    TForm1& f = Start();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Не удалось связать программу с файлами MD и ERT")));
    // When the file type cannot be written, the single message takes the place of both questions.
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_FALSE(ControlOf<QCheckBox>(f, "CheckBox6")->isChecked());
    EXPECT_TRUE(f.isVisible());

    Click(ControlOf<QCheckBox>(f, "CheckBox6")); // the failure is told; the settings still go to their place
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(f.Store().RootKey(), Registry::Root::CurrentUser);
    // Changed before End, so that the value read back from the registry shows that the settings
    // were still saved after the failed write to the classes root.
    ControlOf<QSpinBox>(f, "UpDown1")->setValue(7);
    End();
    Registry reader;
    ASSERT_TRUE(reader.OpenKey(QStringLiteral("\\SOFTWARE\\Kesta"), false));
    EXPECT_EQ(reader.ReadInteger(QStringLiteral("WS")), 7);
}

TEST(FileAssociationQuoting, NoPathOrFileNameChangesTheCommand) {
    const struct {
        const char16_t* path;
        const char16_t* argument;
    } windows[] = {
        {u"C:\\Program Files\\KESTA\\kesta.exe", u"\"C:\\Program Files\\KESTA\\kesta.exe\""},
        {u"a\"b", u"\"a\\\"b\""},
        {u"a\\\"b", u"\"a\\\\\\\"b\""},
        {u"dir\\", u"\"dir\\\\\""},
    };
    for (const auto& c : windows)
        EXPECT_EQ(FileAssociations::QuotedArgument(QString::fromUtf16(c.path)),
                  QString::fromUtf16(c.argument));

    // Desktop entry: inside the quotes " ` $ \ take a backslash, % is doubled,
    // and the value's own escapes double every backslash again.
    EXPECT_EQ(XdgAssociations::ExecLine(QStringLiteral("/opt/my apps/kesta")),
              QStringLiteral("\"/opt/my apps/kesta\" %f"));
    EXPECT_EQ(XdgAssociations::ExecLine(QStringLiteral("/x/\"$(rm)`id`%f\\\n/kesta")),
              QStringLiteral("\"/x/\\\\\"\\\\$(rm)\\\\`id\\\\`%%f\\\\\\\\\\n/kesta\" %f"));
}

} // namespace
} // namespace kesta
