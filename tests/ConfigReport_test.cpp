// Reading an external report's module from its root storage.
#include "config/ExternalReport.h"
#include "config/KestaError.h"

#include "CompoundWriter.h"
#include "FakeStorage.h"
#include "TestFiles.h"
#include "UnopenableFiles.h"

#include <gtest/gtest.h>

#include <functional>

namespace kesta {
namespace {

using testing::AddFakeStream;
using testing::FakeElement;

TEST(ConfigReport, ModuleIsTheRootsModuleStream) {
    const std::string text = testing::Cp("Процедура Сформировать()\r\nКонецПроцедуры\r\n");
    // Just a stream directly below the root counts, deflated or plain. A module that is absent,
    // empty or of the wrong element type gives nullopt without an exception; a failure to open the
    // stream or to list the root throws.
    struct {
        const char* name;
        std::function<void(FakeElement&)> build;
        // The two bytes 03 00 used by the empty module are a complete raw deflate stream with no
        // content. Their length is passed explicitly because the second one is a NUL.
        std::optional<std::string> module;
        const char* error; // null: no error
    } cases[] = {
        {"module after other elements",
         [&](FakeElement& r) {
             AddFakeStream(r, "Main MetaData Stream", "{}");
             AddFakeStream(r, "Dialog/Dialog Stream", "x");
             AddFakeStream(r, "MD Programm text", testing::DeflateRaw(text));
         },
         text, nullptr},
        {"plain text module", [&](FakeElement& r) { AddFakeStream(r, "MD Programm text", text); }, text,
         nullptr},
        {"empty module",
         [](FakeElement& r) { AddFakeStream(r, "MD Programm text", std::string("\x03\x00", 2)); },
         std::nullopt, nullptr},
        {"module deeper down only",
         [&](FakeElement& r) { AddFakeStream(r, "WorkBook/MD Programm text", text); }, std::nullopt, nullptr},
        {"enumeration fails before the module",
         [&](FakeElement& r) {
             AddFakeStream(r, "A");
             AddFakeStream(r, "MD Programm text", text);
             // One element is delivered before the listing fails, so "A" is seen and the module
             // behind it is not. The expected result is an absent module, not an error.
             r.enumerationFailsAfter = 1;
         },
         std::nullopt, nullptr},
        {"module that does not open",
         [&](FakeElement& r) { AddFakeStream(r, "MD Programm text", text).failOpen = true; }, std::nullopt,
         "fail to open stream"},
        {"root that does not enumerate", [](FakeElement& r) { r.failEnumerate = true; }, std::nullopt,
         "fail to enumerate storage"},
        {"storage of the module's name",
         [&](FakeElement& r) { AddFakeStream(r, "MD Programm text/x", text); }, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeElement root;
        c.build(root);
        try {
            EXPECT_EQ(ReadExternalReportModule(testing::OpenFake(root), "r.ert"), c.module);
            // Reached when the call returned normally, so a case that expects an exception fails
            // here. A thrown KestaError skips this line and is compared in the handler.
            EXPECT_EQ(c.error, nullptr);
        } catch (const KestaError& e) {
            ASSERT_NE(c.error, nullptr) << e.what();
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

TEST(ConfigReport, FileThatDoesNotOpenThrowsItsCause) {
    for (const testing::UnopenableFile& file : testing::MakeUnopenableFiles(testing::MakeTempDir())) {
        SCOPED_TRACE(file.name);
        try {
            ReadExternalReportModule(file.path);
            // Runs when no exception came; without it a file that opened by mistake would pass
            // unnoticed.
            ADD_FAILURE() << file.path;
        } catch (const KestaError& e) {
            EXPECT_EQ(e.what(), file.text);
            EXPECT_EQ(e.code(), file.code);
        }
    }
}

} // namespace
} // namespace kesta
