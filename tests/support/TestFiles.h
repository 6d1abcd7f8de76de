// Small helpers of the test suite: files, processes, golden comparisons.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kesta::testing {

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, std::string_view bytes);

// A fresh empty folder under the system's temporary folder ($TMPDIR or
// /tmp). It is removed, with whatever it holds, when the test program ends,
// a test that failed included; a child process never removes it.
std::string MakeTempDir();

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
    long peakMemoryKb = 0; // the most memory the program held at once (resident, KiB)
};

// Runs a program with arguments (no shell) and captures its output; in
// `workingDir` when one is given.
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workingDir = {});

// Empty when equal; otherwise a unified diff (UTF-8 for code page 1251 text)
// of expected against actual.
std::string GoldenDiff(std::string_view expected, std::string_view actual, bool cp1251 = true);

// Code page 1251 bytes of a UTF-8 literal.
std::string Cp(std::string_view utf8);

} // namespace kesta::testing
