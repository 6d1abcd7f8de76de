/*
 * Reads and writes whole files, runs programs and compares output with what is expected.
 * GoldenDiff goes through RunProgram, and both take their folders from MakeTempDir, which records
 * them in one process-wide list that is cleared away when the program exits. RunProgram sends
 * output to files, not pipes, so a program that prints a lot can't block while the parent waits
 * for it.
 */
#include "TestFiles.h"

#include "platform/Cp1251.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kesta::testing {

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return std::move(s).str();
}

void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

namespace {

// The folders MakeTempDir made, removed when the process that made them
// ends: a forked child that returns through exit() leaves them alone.
class MadeFolders {
public:
    ~MadeFolders() {
        if (getpid() != owner) return;
        // Folders that RunProgram or GoldenDiff already removed are still listed; a missing path
        // is no error here, and the error code keeps file errors from throwing in a destructor.
        for (const std::string& dir : folders) {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    }
    void Add(std::string dir) {
        const std::lock_guard lock(mutex);
        folders.push_back(std::move(dir));
    }

private:
    const pid_t owner = getpid();
    std::mutex mutex;
    std::vector<std::string> folders;
};

MadeFolders& Made() {
    static MadeFolders made;
    return made;
}

} // namespace

std::string MakeTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kesta-test-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the folder's real path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    Made().Add(pattern);
    return pattern;
}

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir) {
    const std::string dir = MakeTempDir();
    const std::string outPath = dir + "/out", errPath = dir + "/err";
    ProcessResult result;
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Opened before chdir, so a relative TMPDIR still leads to the files.
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int in = open("/dev/null", O_RDONLY);
        dup2(out, 1);
        dup2(err, 2);
        dup2(in, 0);
        // _exit, unlike exit, runs no destructors and flushes no buffers copied from the parent.
        // 126 means the folder could not be entered, 127 that the program did not start.
        if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    // wait4 gives the usage of this child, where getrusage would mix in children that ran before
    // it.
    wait4(pid, &status, 0, &usage);
    result.peakMemoryKb = usage.ru_maxrss;
    // A program killed by signal 11 gives 128 + 11 = 139.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadBytes(outPath);
    result.err = ReadBytes(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    rmdir(dir.c_str());
    return result;
}

std::string GoldenDiff(std::string_view expected, std::string_view actual, bool cp1251) {
    if (expected == actual) return {};
    const std::string dir = MakeTempDir();
    WriteBytes(dir + "/expected", cp1251 ? cp1251::ToUtf8(expected) : std::string(expected));
    WriteBytes(dir + "/actual", cp1251 ? cp1251::ToUtf8(actual) : std::string(actual));
    ProcessResult diff = RunProgram("/usr/bin/diff", {"-u", "--text", dir + "/expected", dir + "/actual"});
    std::remove((dir + "/expected").c_str());
    std::remove((dir + "/actual").c_str());
    rmdir(dir.c_str());
    std::string text = diff.out.size() > 20000 ? diff.out.substr(0, 20000) + "\n..." : diff.out;
    // Keeps the empty result for equal input alone, even when diff printed nothing or could not
    // run.
    return text.empty() ? std::string("outputs differ (no textual diff)") : text;
}

std::string Cp(std::string_view utf8) { return cp1251::FromUtf8(utf8); }

} // namespace kesta::testing
