// make-compound [--version 3|4] SRC_DIR OUT_FILE
//
// Builds a compound file from a directory tree: every directory becomes a
// storage, every file a stream. Two kinds of file are source texts in UTF-8
// with LF line ends and are stored the way a configuration stores them, in code
// page 1251 with CR LF line ends:
//   "MD Programm text"      raw-deflated;
//   "Main MetaData Stream"  behind a serialized-string length prefix;
//   "Dialog Stream"         behind the same prefix, and raw-deflated in a
//                           form's "WorkBook" storage (a configuration's),
//                           left plain elsewhere (an external report's root).
// Every other file is copied as it stands. The same tree always gives the same
// bytes.
#include "CompoundWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

int Usage() {
    std::fprintf(stderr, "usage: make-compound [--version 3|4] SRC_DIR OUT_FILE\n");
    return 2;
}

bool ReadFile(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string StreamBytes(const std::string& storage, const std::string& name, std::string raw) {
    using namespace kesta::testing;
    if (name == "MD Programm text") return DeflateRaw(Cp1251WithCrLf(raw));
    if (name == "Main MetaData Stream") return MetadataStreamBytes(Cp1251WithCrLf(raw));
    if (name == "Dialog Stream") {
        std::string bytes = MetadataStreamBytes(Cp1251WithCrLf(raw));
        return storage == "WorkBook" ? DeflateRaw(bytes) : bytes;
    }
    return raw;
}

bool AddTree(kesta::testing::CompoundWriter& writer, const fs::path& dir, const std::string& prefix) {
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
    if (ec) {
        std::fprintf(stderr, "make-compound: cannot list %s: %s\n", dir.string().c_str(),
                     ec.message().c_str());
        return false;
    }
    std::sort(entries.begin(), entries.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
        return a.path().filename() < b.path().filename();
    });
    for (const auto& entry : entries) {
        const std::u8string u8 = entry.path().filename().u8string();
        const std::string name(u8.begin(), u8.end());
        const std::string path = prefix.empty() ? name : prefix + "/" + name;
        if (entry.is_directory(ec)) {
            writer.AddStorage(path);
            if (!AddTree(writer, entry.path(), path)) return false;
        } else {
            std::string raw;
            if (!ReadFile(entry.path(), raw)) {
                std::fprintf(stderr, "make-compound: cannot read %s\n", entry.path().string().c_str());
                return false;
            }
            const std::u8string storage = dir.filename().u8string();
            writer.AddStream(path,
                             StreamBytes(std::string(storage.begin(), storage.end()), name, std::move(raw)));
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int sectorShift = 9;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--version") {
            if (i + 1 >= argc) return Usage();
            const std::string v = argv[++i];
            if (v == "3")
                sectorShift = 9;
            else if (v == "4")
                sectorShift = 12;
            else
                return Usage();
        } else {
            args.push_back(arg);
        }
    }
    if (args.size() != 2) return Usage();
    const fs::path src = args[0];
    std::error_code ec;
    if (!fs::is_directory(src, ec)) {
        std::fprintf(stderr, "make-compound: %s is not a directory\n", args[0].c_str());
        return 1;
    }
    kesta::testing::CompoundWriter writer(sectorShift);
    if (!AddTree(writer, src, "")) return 1;
    std::string error;
    if (!writer.Write(args[1], &error)) {
        std::fprintf(stderr, "make-compound: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
