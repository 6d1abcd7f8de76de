// The platform's files: reading at offsets, and the export's writer that
// replaces whatever stands at a name without writing through it.
#include "platform/FileSystem.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace kesta::platform {
namespace {

namespace fs = std::filesystem;
using OpenStatus = ReadOnlyFile::OpenStatus;

// The names in `dir`, sorted.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(PathToUtf8(e.path().filename()));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(FileSystem, ReadOnlyFileReadsAtOffsetsAndTellsWhyItDoesNotOpen) {
    const fs::path dir = PathFromUtf8(testing::MakeTempDir() + "/Папка");
    fs::create_directories(dir);
    const std::string file = PathToUtf8(dir / PathFromUtf8("файл"));
    testing::WriteBytes(file, "0123456789");

    OpenStatus status{};
    std::string error;
    const auto opened = ReadOnlyFile::Open(file, status, error);
    ASSERT_TRUE(opened) << error;
    EXPECT_EQ(status, OpenStatus::Ok);
    EXPECT_EQ(opened->Size(), 10u);
    char buffer[8] = {};
    EXPECT_EQ(opened->ReadAt(7, buffer, 8), 3u);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(opened->ReadAt(10, buffer, 8), 0u);

    EXPECT_FALSE(ReadOnlyFile::Open(PathToUtf8(dir / "missing"), status, error));
    EXPECT_EQ(status, OpenStatus::Missing);
    EXPECT_FALSE(ReadOnlyFile::Open(PathToUtf8(dir), status, error));
    EXPECT_EQ(status, OpenStatus::Folder);

    std::string bytes;
    EXPECT_EQ(ReadWholeFile(file, bytes, error), OpenStatus::Ok);
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_EQ(ReadWholeFile(PathToUtf8(dir), bytes, error), OpenStatus::Folder);
    EXPECT_EQ(ReadWholeFile(PathToUtf8(dir / "missing"), bytes, error), OpenStatus::Missing);
}

TEST(FileSystem, WriteFileAnewReplacesWhatStandsAtTheNameWithoutWritingThroughIt) {
    const fs::path dir = testing::MakeTempDir(), out = dir / "out";
    fs::create_directories(out);
    const fs::path outside = dir / "outside.txt";
    testing::WriteBytes(outside.string(), "outside");
    testing::WriteBytes((out / "plain.txt").string(), "old");
    fs::create_hard_link(outside, out / "hard.txt");
    fs::create_symlink(outside, out / "soft.txt");
    fs::create_directories(out / "folder.txt");

    struct {
        const char* name;
        WriteStatus status;
        const char* after; // the bytes at the name afterwards; null: not a file
    } cases[] = {
        {"new.txt", WriteStatus::Ok, "text"},
        {"plain.txt", WriteStatus::Ok, "text"},
        {"hard.txt", WriteStatus::Ok, "text"},
        {"soft.txt", WriteStatus::LinkInPlace, "outside"},
        {"folder.txt", WriteStatus::FolderInPlace, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(WriteFileAnew(out / c.name, "text", error), c.status) << error;
        if (c.after) {
            EXPECT_EQ(testing::ReadBytes((out / c.name).string()), c.after);
        }
    }
    EXPECT_EQ(testing::ReadBytes(outside.string()), "outside");
    EXPECT_EQ(fs::hard_link_count(outside), 1u);
    EXPECT_TRUE(fs::is_symlink(out / "soft.txt"));

    // A folder that is missing: nothing is written, nothing is left behind.
    std::string error;
    EXPECT_EQ(WriteFileAnew(out / "missing" / "x.txt", "text", error), WriteStatus::Failed);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Names(out),
              (std::vector<std::string>{"folder.txt", "hard.txt", "new.txt", "plain.txt", "soft.txt"}));
}

TEST(FileSystem, MakeFolderAcceptsOnlyARealFolder) {
    const fs::path dir = testing::MakeTempDir();
    fs::create_directories(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", dir / "link");
    testing::WriteBytes((dir / "file").string(), "x");
    struct {
        const char* name;
        WriteStatus status;
    } cases[] = {
        {"new", WriteStatus::Ok}, // made
        {"new", WriteStatus::Ok}, // found
        {"link", WriteStatus::LinkInPlace},
        {"file", WriteStatus::FileInPlace},
        {"missing/new", WriteStatus::Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_EQ(MakeFolder(dir / c.name, error), c.status) << error;
    }
    EXPECT_TRUE(fs::is_directory(dir / "new"));
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
}

} // namespace
} // namespace kesta::platform
