/*
 * Makes files that fail to open, after a table that pairs their paths with the error code and text
 * expected. The table is filled in first and the files follow; missing.md is not made at all. The
 * folder has to exist and be free of these names, since mkdir, mkfifo and symlink fail on a name
 * already taken, and that throws.
 */
#include "UnopenableFiles.h"

#include "CompoundWriter.h"
#include "TestFiles.h"

#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace kesta::testing {

std::vector<UnopenableFile> MakeUnopenableFiles(const std::string& dir) {
    const std::string notCompound = "Is not compound file";
    // The second path goes through text.md, a plain file, so nothing can exist there.
    std::vector<UnopenableFile> files = {
        {"missing", dir + "/missing.md", ErrorCode::FileMissing, notCompound},
        {"below a file", dir + "/text.md/1cv7.md", ErrorCode::FileMissing, notCompound},
        {"folder", dir + "/folder.md", ErrorCode::IsFolder, notCompound},
        {"pipe", dir + "/pipe.md", ErrorCode::NotRegularFile, notCompound},
        {"link loop", dir + "/loop.md", ErrorCode::CannotRead, notCompound},
        {"empty", dir + "/empty.md", ErrorCode::EmptyFile, notCompound},
        {"empty report", dir + "/empty.ert", ErrorCode::EmptyFile, notCompound},
        {"text", dir + "/text.md", ErrorCode::NotCompound, notCompound},
        {"damaged", dir + "/damaged.md", ErrorCode::Damaged, "fail to open storage"},
    };
    // The link's target is read relative to its own folder, so loop.md leads to itself.
    if (::mkdir((dir + "/folder.md").c_str(), 0755) != 0 || ::mkfifo((dir + "/pipe.md").c_str(), 0600) != 0 ||
        ::symlink("loop.md", (dir + "/loop.md").c_str()) != 0)
        throw std::runtime_error("cannot make the unopenable files in " + dir);
    WriteBytes(dir + "/empty.md", "");
    WriteBytes(dir + "/empty.ert", "");
    WriteBytes(dir + "/text.md", "Процедура А()\r\nКонецПроцедуры\r\n");

    CompoundWriter writer;
    writer.AddStream("Main MetaData Stream", MetadataStreamBytes("{}"));
    const std::vector<char> whole = writer.WriteToBytes();
    if (whole.size() < 512) throw std::runtime_error("cannot write a compound file");
    // The first 100 bytes keep the signature but break off inside the 512-byte header.
    WriteBytes(dir + "/damaged.md", std::string_view(whole.data(), 100));

    const std::string locked = dir + "/locked.md";
    WriteBytes(locked, std::string_view(whole.data(), whole.size()));
    ::chmod(locked.c_str(), 0);
    if (::access(locked.c_str(), R_OK) != 0)
        files.push_back({"no permission", locked, ErrorCode::CannotRead, notCompound});
    return files;
}

} // namespace kesta::testing
