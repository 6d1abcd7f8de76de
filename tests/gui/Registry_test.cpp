// The registry store: keys and typed values, persistence, damaged and
// unwritable stores, and the value names of a Wine prefix's user registry.
#include "platform/qt/Registry.h"

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace kesta {
namespace {

using namespace Qt::Literals::StringLiterals;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// "part\\part\\..." as a key path in a store's JSON text.
std::string Levels(int count, const std::string& part) {
    std::string path = part;
    for (int i = 1; i < count; ++i) path += "\\\\" + part;
    return path;
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = Q(testing::MakeTempDir());
        Registry::SetStoreFolder(folder);
    }
    void TearDown() override { Registry::SetStoreFolder(QString()); }

    // The one store file the registry has written so far.
    QString StoreFile() const {
        const QStringList files = QDir(folder).entryList(QDir::Files);
        return files.size() == 1 ? QDir(folder).filePath(files[0]) : QString();
    }

    QString folder;
};

TEST_F(RegistryTest, ValuesKeepTheirTypeAndFirstWrittenOrder) {
    Registry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\Kesta"), true));
    reg.WriteInteger(QStringLiteral("WS"), 15);
    reg.WriteString(QStringLiteral("Path"), QStringLiteral("C:\\Base\\"));
    reg.WriteInteger(QStringLiteral("Colour"), -16777211);
    reg.WriteString(u"Имя"_s, u"значение"_s);
    reg.WriteInteger(QStringLiteral("ws"), 20); // replaces WS in its place

    EXPECT_EQ(reg.GetValueNames(), (QStringList{QStringLiteral("WS"), QStringLiteral("Path"),
                                                QStringLiteral("Colour"), u"Имя"_s}));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("WS")), 20);
    EXPECT_EQ(reg.ReadString(QStringLiteral("PATH")), QStringLiteral("C:\\Base\\"));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Colour")), -16777211);
    EXPECT_EQ(reg.ReadString(u"имя"_s), u"значение"_s);

    // A value may change its type.
    reg.WriteString(QStringLiteral("WS"), QStringLiteral("15"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("WS")), QStringLiteral("15"));

    EXPECT_TRUE(reg.DeleteValue(QStringLiteral("path")));
    EXPECT_FALSE(reg.DeleteValue(QStringLiteral("path")));
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("Path")));
    EXPECT_TRUE(reg.ValueExists(QStringLiteral("colour")));
}

TEST_F(RegistryTest, WrongTypeOrMissingValueThrowsNamingIt) {
    Registry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\Kesta"), true));
    reg.WriteInteger(QStringLiteral("WS"), 15);
    reg.WriteString(QStringLiteral("Path"), QStringLiteral("x"));
    struct Case {
        const char* name;
        std::function<void()> read;
        std::string message;
    };
    const Case cases[] = {
        {"string read as integer", [&] { reg.ReadInteger(QStringLiteral("Path")); },
         "Registry value 'Path' is a string, not an integer"},
        {"integer read as string", [&] { reg.ReadString(QStringLiteral("WS")); },
         "Registry value 'WS' is an integer, not a string"},
        {"missing integer", [&] { reg.ReadInteger(QStringLiteral("Gap")); },
         "Registry value 'Gap' does not exist"},
        {"missing string", [&] { reg.ReadString(QStringLiteral("Gap")); },
         "Registry value 'Gap' does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.read();
            ADD_FAILURE() << "no error";
        } catch (const RegistryError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

TEST_F(RegistryTest, KeysAreCaseInsensitivePathsWithParents) {
    Registry reg;
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\Kesta"), false));
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\Kesta\\Colors"), true));
    reg.WriteInteger(QStringLiteral("Fon"), 1);
    EXPECT_TRUE(reg.KeyExists(QStringLiteral("\\software\\KESTA")));
    EXPECT_TRUE(reg.KeyExists(QStringLiteral("\\SOFTWARE\\")));
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("\\SOFTWARE\\Kest")));

    reg.CloseKey();
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Software"), false));
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("kesta\\colors"), false)); // below the open key
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Fon")), 1);

    EXPECT_TRUE(reg.DeleteKey(QStringLiteral("\\SOFTWARE\\Kesta")));
    EXPECT_FALSE(reg.KeyExists(QStringLiteral("\\SOFTWARE\\Kesta\\Colors")));
    EXPECT_TRUE(reg.KeyExists(QStringLiteral("\\SOFTWARE")));
    EXPECT_FALSE(reg.DeleteKey(QStringLiteral("\\SOFTWARE\\Kesta")));
    EXPECT_TRUE(reg.GetValueNames().isEmpty());
}

TEST_F(RegistryTest, WritesPersistAtOncePerRoot) {
    {
        Registry writer;
        ASSERT_TRUE(writer.OpenKey(QStringLiteral("\\SOFTWARE\\Kesta"), true));
        writer.WriteInteger(QStringLiteral("WS"), 7);
        Registry reader; // a second accessor sees the write without any flush
        ASSERT_TRUE(reader.OpenKey(QStringLiteral("\\SOFTWARE\\Kesta"), false));
        EXPECT_EQ(reader.ReadInteger(QStringLiteral("WS")), 7);
    }
    Registry classes(Registry::Root::ClassesRoot);
    EXPECT_EQ(classes.RootKey(), Registry::Root::ClassesRoot);
    EXPECT_FALSE(classes.KeyExists(QStringLiteral("\\SOFTWARE\\Kesta")));
    ASSERT_TRUE(classes.OpenKey(QStringLiteral("\\.md"), true));
    classes.WriteString(QString(), QStringLiteral("KesTaFile"));

    Registry later;
    EXPECT_FALSE(later.KeyExists(QStringLiteral("\\.md")));
    later.SetRoot(Registry::Root::ClassesRoot);
    ASSERT_TRUE(later.OpenKey(QStringLiteral("\\.MD"), false));
    EXPECT_EQ(later.ReadString(QString()), QStringLiteral("KesTaFile"));
}

TEST_F(RegistryTest, UnwritableFolderThrowsOnWrite) {
    const QString blocker = QDir(folder).filePath(QStringLiteral("file"));
    testing::WriteBytes(blocker.toStdString(), "not a folder");
    Registry::SetStoreFolder(QDir(blocker).filePath(QStringLiteral("store")));
    Registry reg;
    EXPECT_FALSE(reg.OpenKey(QStringLiteral("\\SOFTWARE\\Kesta"), true));
    EXPECT_TRUE(reg.OpenKey(QStringLiteral("\\"), false)); // the root always opens
    EXPECT_THROW(reg.WriteInteger(QStringLiteral("WS"), 1), RegistryError);
    EXPECT_THROW(reg.WriteString(QStringLiteral("P"), QStringLiteral("x")), RegistryError);
    EXPECT_TRUE(reg.GetValueNames().isEmpty());
}

TEST_F(RegistryTest, TheStoreIsReadOnceAndWrittenAllAtOnceByFlush) {
    const QString file = QDir(folder).filePath(u"registry-current-user.json"_s);
    const std::string first =
        R"({"keys": [{"path": "SOFTWARE\\Kesta", "values": [{"name": "WS", "dword": 7}]}]})";
    testing::WriteBytes(file.toStdString(), first);
    Registry reg;
    ASSERT_TRUE(reg.OpenKey(u"\\SOFTWARE\\Kesta"_s, false));
    EXPECT_EQ(reg.ReadInteger(u"WS"_s), 7);

    // Changed behind the program's back: the run keeps what it read.
    testing::WriteBytes(file.toStdString(), R"({"keys": []})");
    EXPECT_EQ(Registry().OpenKey(u"\\SOFTWARE\\Kesta"_s, false), true);
    EXPECT_EQ(reg.ReadInteger(u"WS"_s), 7);

    reg.WriteInteger(u"WS"_s, 8);
    reg.WriteString(u"Path"_s, u"x"_s);
    ASSERT_TRUE(reg.OpenKey(u"\\SOFTWARE\\Kesta\\Colors"_s, true));
    reg.WriteString(u"obzorcol"_s, u"255"_s);
    EXPECT_EQ(testing::ReadBytes(file.toStdString()), R"({"keys": []})"); // nothing written yet

    Registry::Flush();
    Registry::SetStoreFolder(folder); // a new run
    Registry again;
    ASSERT_TRUE(again.OpenKey(u"\\SOFTWARE\\Kesta"_s, false));
    EXPECT_EQ(again.GetValueNames(), (QStringList{u"WS"_s, u"Path"_s}));
    EXPECT_EQ(again.ReadInteger(u"WS"_s), 8);
    ASSERT_TRUE(again.OpenKey(u"Colors"_s, false));
    EXPECT_EQ(again.ReadString(u"obzorcol"_s), u"255"_s);

    // Nothing changed since: a flush writes nothing.
    ASSERT_TRUE(QFile::remove(file));
    Registry::Flush();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(Registry::TakeNotices().isEmpty());
}

TEST_F(RegistryTest, DamagedOrTooLargeStoreIsSetAsideToldOnceAndReplaced) {
    std::string large = R"({"keys": [)";
    for (int i = 0; i < 5000; ++i) {
        if (i) large += ',';
        large += R"({"path": "SOFTWARE\\Key)" + std::to_string(i) + R"(", "values": [{"name": "V", "sz": ")" +
                 std::string(1200, 'x') + R"("}]})";
    }
    large += "]}";
    const struct {
        const char* name;
        std::string bytes;
        const char* trouble;
    } cases[] = {
        {"empty", "", "поврежден"},
        {"cut short", "{\"keys\": [{\"path\": \"SOFTWARE\\\\Kesta\", \"values\": [", "поврежден"},
        {"not an object", "[1, 2, 3]", "поврежден"},
        {"keys not a list", "{\"keys\": 5}", "поврежден"},
        {"entries of the wrong shape",
         "{\"keys\": [{\"path\": 7, \"values\": {}}, {\"values\": [{\"name\": \"x\", \"dword\": \"y\"}]}]}",
         "поврежден"},
        {"binary", std::string("\xFF\xFE\x00\x01garbage", 11), "поврежден"},
        {"6 MB, 5,000 keys", large, "слишком велик"},
        {"a key 600 levels deep", R"({"keys": [{"path": ")" + Levels(600, "k") + R"(", "values": []}]})",
         "поврежден"},
        // 0.2 MB that would make up 40 million characters of parents.
        {"long paths without their parents",
         R"({"keys": [{"path": ")" + Levels(400, std::string(500, 'p')) + R"(", "values": []}]})",
         "поврежден"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = Q(testing::MakeTempDir());
        Registry::SetStoreFolder(dir);
        const QString file = QDir(dir).filePath(u"registry-current-user.json"_s);
        testing::WriteBytes(file.toStdString(), c.bytes);

        Registry reg;
        EXPECT_FALSE(reg.KeyExists(u"\\SOFTWARE\\Kesta"_s));
        EXPECT_FALSE(reg.KeyExists(u"\\SOFTWARE\\Key1"_s));
        EXPECT_TRUE(reg.GetValueNames().isEmpty());

        // The file is kept, whole, under a dated name beside the new store.
        const QStringList files = QDir(dir).entryList(QDir::Files);
        ASSERT_EQ(files.size(), 1);
        EXPECT_TRUE(QRegularExpression(
                        u"^registry-current-user\\.\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.json$"_s)
                        .match(files[0])
                        .hasMatch())
            << files[0].toStdString();
        EXPECT_EQ(testing::ReadBytes(QDir(dir).filePath(files[0]).toStdString()), c.bytes);
        const QStringList notices = Registry::TakeNotices();
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices[0].contains(QString::fromUtf8(c.trouble))) << notices[0].toStdString();
        EXPECT_TRUE(notices[0].contains(files[0])) << notices[0].toStdString();
        EXPECT_TRUE(Registry(Registry::Root::CurrentUser).KeyExists(u"\\"_s));
        EXPECT_TRUE(Registry::TakeNotices().isEmpty()); // told once

        ASSERT_TRUE(reg.OpenKey(u"\\SOFTWARE\\Kesta"_s, true)); // and writable again
        reg.WriteInteger(u"WS"_s, 2);
        Registry::Flush();
        Registry::SetStoreFolder(dir);
        Registry again;
        ASSERT_TRUE(again.OpenKey(u"\\SOFTWARE\\Kesta"_s, false));
        EXPECT_EQ(again.ReadInteger(u"WS"_s), 2);
        EXPECT_TRUE(Registry::TakeNotices().isEmpty());
    }
}

TEST_F(RegistryTest, AStoreNearTheBoundIsWrittenBackCompactAndReadAgain) {
    // 0.9 MiB of short values in many keys: indented, it would take 2.5 MiB.
    const int count = 7700;
    QJsonArray keys;
    for (int i = 0; i < count; ++i)
        keys.append(QJsonObject{
            {u"path"_s, u"SOFTWARE\\Other\\Key%1"_s.arg(i)},
            {u"values"_s, QJsonArray{QJsonObject{{u"name"_s, u"Name"_s}, {u"sz"_s, u"значение %1"_s.arg(i)}},
                                     QJsonObject{{u"name"_s, u"Count"_s}, {u"dword"_s, i}}}}});
    const QByteArray compact = QJsonDocument(QJsonObject{{u"keys"_s, keys}}).toJson(QJsonDocument::Compact);
    ASSERT_GT(compact.size(), Registry::kMaxStoreBytes * 85 / 100);
    ASSERT_LE(compact.size(), Registry::kMaxStoreBytes * 95 / 100);
    const QString file = QDir(folder).filePath(u"registry-current-user.json"_s);
    testing::WriteBytes(file.toStdString(), compact.toStdString());

    // Each run reads it, changes a value and writes it: it stays readable.
    const QString last = u"\\SOFTWARE\\Other\\Key%1"_s.arg(count - 1);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        Registry::SetStoreFolder(folder);
        Registry reg;
        ASSERT_TRUE(reg.OpenKey(last, false));
        EXPECT_EQ(reg.ReadString(u"Name"_s), u"значение %1"_s.arg(count - 1));
        EXPECT_EQ(reg.ReadInteger(u"Count"_s), count - 1);
        ASSERT_TRUE(reg.OpenKey(u"\\SOFTWARE\\Kesta"_s, true));
        if (run > 0) {
            EXPECT_EQ(reg.ReadInteger(u"WS"_s), run - 1);
        }
        reg.WriteInteger(u"WS"_s, run);
        Registry::Flush();
        EXPECT_TRUE(Registry::TakeNotices().isEmpty());
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{u"registry-current-user.json"_s});
        EXPECT_LE(QFileInfo(file).size(), compact.size() + 200); // the made-up parents and one key more
    }
}

TEST_F(RegistryTest, AStoreThatWouldPassTheBoundIsNotWrittenAndItsFileKept) {
    const QString file = QDir(folder).filePath(u"registry-current-user.json"_s);
    const std::string before = R"({"keys":[{"path":"SOFTWARE\\Kesta","values":[{"name":"WS","dword":7}]}]})";
    testing::WriteBytes(file.toStdString(), before);
    Registry reg;
    ASSERT_TRUE(reg.OpenKey(u"\\SOFTWARE\\Kesta"_s, false));
    reg.WriteString(u"Huge"_s, QString(Registry::kMaxStoreBytes, u'x'));
    EXPECT_THROW(Registry::Flush(), RegistryError);
    EXPECT_EQ(testing::ReadBytes(file.toStdString()), before);

    // Made small again, the change is written.
    reg.WriteString(u"Huge"_s, u"x"_s);
    Registry::Flush();
    Registry::SetStoreFolder(folder);
    Registry again;
    ASSERT_TRUE(again.OpenKey(u"\\SOFTWARE\\Kesta"_s, false));
    EXPECT_EQ(again.ReadString(u"Huge"_s), u"x"_s);
    EXPECT_EQ(again.ReadInteger(u"WS"_s), 7);
}

TEST_F(RegistryTest, AStoreThatCannotBeSetAsideIsNeverOverwritten) {
    const QString file = QDir(folder).filePath(u"registry-current-user.json"_s);
    testing::WriteBytes(file.toStdString(), "damaged");
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    if (QFileInfo(folder).isWritable()) {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        GTEST_SKIP() << "the folder stays writable (a superuser runs the tests)";
    }
    Registry reg;
    EXPECT_FALSE(reg.KeyExists(u"\\SOFTWARE\\Kesta"_s));
    const QStringList notices = Registry::TakeNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(u"не может быть отложен"_s)) << notices[0].toStdString();
    EXPECT_FALSE(reg.OpenKey(u"\\SOFTWARE\\Kesta"_s, true));
    EXPECT_THROW(reg.WriteInteger(u"WS"_s, 1), RegistryError);
    Registry::Flush();
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_EQ(testing::ReadBytes(file.toStdString()), "damaged");
}

class WineRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedPrefix = qgetenv("WINEPREFIX");
        savedHome = qgetenv("HOME");
        prefix = testing::MakeTempDir();
        qputenv("WINEPREFIX", QByteArray::fromStdString(prefix));
    }
    void TearDown() override {
        qputenv("WINEPREFIX", savedPrefix);
        if (savedPrefix.isEmpty()) qunsetenv("WINEPREFIX");
        qputenv("HOME", savedHome);
    }
    void WriteUserReg(const std::string& folder, const std::string& text) {
        testing::WriteBytes(folder + "/user.reg", text);
    }
    std::string prefix;
    QByteArray savedPrefix, savedHome;
};

const char* const kTitles = "\\SOFTWARE\\1C\\1Cv7\\7.7\\Titles";

const std::string kUserReg = "WINE REGISTRY Version 2\n"
                             ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n"
                             "\n"
                             "#arch=win64\n"
                             "\n"
                             "[Software\\\\1C\\\\1Cv7\\\\7.7] 1700000000\n"
                             "#time=1da0f0e0c0b0a00\n"
                             "\"Decoy\"=\"\"\n"
                             "\n"
                             "[Software\\\\1C\\\\1Cv7\\\\7.7\\\\Titles] 1700000000\n"
                             "#time=1da0f0e0c0b0a00\n"
                             "\"C:\\\\Base\\\\\"=\"\"\n"
                             "\"D:\\\\\\x0411\\x0430\\x0437\\x0430\\\\\"=\"\\x0411\"\n"
                             "\"E:\\\\a\\\"b\\\\\"=dword:00000001\n"
                             "\"F:\\\\\\x44f\\\\\"=hex:01,02,\\\n"
                             "  03,04\n"
                             "\n"
                             "[Software\\\\1C\\\\1Cv7\\\\7.7\\\\Titles\\\\Old] 1700000000\n"
                             "\"G:\\\\Old\\\\\"=\"\"\n";

TEST_F(WineRegistryTest, ValueNamesOfTheKeyUnescapedInFileOrder) {
    WriteUserReg(prefix, kUserReg);
    const QStringList expected{QStringLiteral("C:\\Base\\"), u"D:\\База\\"_s, QStringLiteral("E:\\a\"b\\"),
                               u"F:\\я\\"_s};
    EXPECT_EQ(WineUserValueNames(QString::fromLatin1(kTitles)), expected);
    EXPECT_EQ(WineUserValueNames(QStringLiteral("\\software\\1c\\1CV7\\7.7\\TITLES")), expected);
    EXPECT_EQ(WineUserValueNames(QStringLiteral("\\SOFTWARE\\1C\\1Cv7\\7.7\\Titles\\Old")),
              QStringList{QStringLiteral("G:\\Old\\")});
    EXPECT_TRUE(WineUserValueNames(QStringLiteral("\\SOFTWARE\\1C\\1Cv7\\7.8\\Titles")).isEmpty());
}

TEST_F(WineRegistryTest, NoPrefixOrFileMeansNoNames) {
    EXPECT_TRUE(WineUserValueNames(QString::fromLatin1(kTitles)).isEmpty()); // prefix without user.reg
    qputenv("WINEPREFIX", QByteArray::fromStdString(prefix + "/absent"));
    EXPECT_TRUE(WineUserValueNames(QString::fromLatin1(kTitles)).isEmpty());
    WriteUserReg(prefix, std::string("\xFF\x00[Software\\\\1C", 14)); // damaged: no crash
    qputenv("WINEPREFIX", QByteArray::fromStdString(prefix));
    EXPECT_TRUE(WineUserValueNames(QString::fromLatin1(kTitles)).isEmpty());
}

TEST_F(WineRegistryTest, WithoutWinePrefixTheHomePrefix) {
    const std::string home = testing::MakeTempDir();
    QDir().mkpath(QString::fromStdString(home + "/.wine"));
    WriteUserReg(home + "/.wine", kUserReg);
    qunsetenv("WINEPREFIX");
    qputenv("HOME", QByteArray::fromStdString(home));
    EXPECT_EQ(WineUserValueNames(QString::fromLatin1(kTitles)).size(), 4);
}

} // namespace
} // namespace kesta
