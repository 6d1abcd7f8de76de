// The compound file walk: nodes and their errors, name numbers, module slots.
#include "config/KestaError.h"
#include "config/MDObTree.h"

#include "FakeStorage.h"
#include "TestFiles.h"
#include "UnopenableFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace kesta {
namespace {

using testing::AddFakeStorage;
using testing::AddFakeStream;
using testing::FakeElement;
using testing::OpenFake;

constexpr const char* kModule = "MD Programm text";

// Walks a fake file.
std::unique_ptr<MDObTree> WalkFake(FakeElement root, const std::string& path = "/fake/1cv7.md") {
    // The tree is returned by pointer, so it stays at one address together with the nodes and
    // slots that are checked later.
    auto tree = std::make_unique<MDObTree>();
    tree->Walk(OpenFake(std::move(root)), path);
    return tree;
}

// The '/'-joined names from below the root down to `node`; "-" for none.
std::string PathOf(const MDNod* node) {
    if (!node) return "-";
    std::string path;
    // The loop stops at the node without a parent, so the root's name, which is the file path, is
    // left out. The root itself gives an empty string, which differs from the "-" of a null node.
    for (; node->Parent(); node = node->Parent()) {
        const std::optional<std::string_view> name = node->AnsiName();
        // A name that has no form in the code page shows as "?", so the path keeps its number of
        // levels.
        path = (name ? std::string(*name) : "?") + (path.empty() ? "" : "/" + path);
    }
    return path;
}

// Every node below the root, in walk order.
std::vector<std::string> NodePaths(const MDObTree& tree) {
    std::vector<std::string> out;
    // Index 0 is the root. After a failed walk the list is empty and the loop does not run.
    for (size_t i = 1; i < tree.nodes.size(); ++i) out.push_back(PathOf(tree.nodes[i]));
    return out;
}

TEST(ConfigWalk, NameNumberReadsTheNumberAfterNumberTheWayAtolDoes) {
    // Without a number the result tells why: -1 for a name with no code page form, -2 for a
    // searched name without "_Number", -3 for a name under 9 bytes, which is not searched. The
    // prefix is the part before the marker, or the whole name for -2 and -3. "_Number" without
    // digits behind it counts as 0.
    struct {
        std::u16string name;
        int32_t number;
        const char* prefix;
    } cases[] = {
        {u"Document_Number1234", 1234, "Document"},
        {u"WorkBook", -3, "WorkBook"},
        {u"_Number7", -3, "_Number7"}, // 8 bytes: never searched
        {u"A_Number9", 9, "A"},        // 9 bytes
        {u"MD Programm text", -2, "MD Programm text"},
        {u"Transact_Number", 0, "Transact"}, // no digits
        {u"Transact_Numberx5", 0, "Transact"},
        {u"X_Number \t-12abc", -12, "X"},
        {u"X_Number+0042", 42, "X"},
        {u"X_Number12_Number34", 12, "X"}, // the first occurrence
        {u"X_Number2147483647", INT32_MAX, "X"},
        {u"X_Number99999999999999999999", INT32_MAX, "X"}, // clamped, not wrapped
        {u"X_Number-2147483648", INT32_MIN, "X"},
        {u"X_Number-99999999999999999999", INT32_MIN, "X"},
        {u"\u0421\u043f\u0440_Number5", 5, "\xD1\xEF\xF0"}, // Cyrillic in code page 1251
        {u"X\u4E00_Number5", -1, "untouched"},              // no byte for U+4E00
    };
    for (const auto& c : cases) {
        FakeElement root;
        root.children.push_back(testing::FakeStorageElement("x"));
        // The name is set as UTF-16 after the element is made, so the table can hold characters
        // that have no code page byte.
        root.children.back().name = c.name;
        auto tree = WalkFake(root);
        ASSERT_EQ(tree->nodes.size(), 2u);
        // A value that no case returns as a prefix shows whether NameNumber wrote to its argument;
        // for -1 it must not.
        std::string prefix = "untouched";
        SCOPED_TRACE(std::string(c.prefix) + " " + std::to_string(c.number));
        EXPECT_EQ(tree->nodes[1]->NameNumber(&prefix), c.number);
        EXPECT_EQ(prefix, c.prefix);
    }
}

TEST(ConfigWalk, ElementsAndRootsThatDoNotOpenGiveTheStorageTexts) {
    FakeElement root;
    root.children.push_back(testing::FakeStreamElement("Справка"));
    // Types 5 and 0 are neither storage nor stream, so both elements are reported instead of
    // becoming nodes. The cut to 300 bytes applies to the name, and the message text follows it in
    // full.
    root.children.back().type = 5;
    root.children.push_back(testing::FakeStreamElement(std::string(400, 'n')));
    root.children.back().type = 0;
    auto tree = WalkFake(root);
    std::vector<std::string> details;
    for (const Damage& d : tree->damage) details.push_back(d.detail);
    EXPECT_EQ(details,
              (std::vector<std::string>{testing::Cp("Справка") + " other  type",
                                        std::string(300, 'n') + " other  type"})); // cut to 300 bytes

    FakeElement unlisted;
    unlisted.failEnumerate = true;
    struct {
        std::unique_ptr<storage::Storage> root;
        // The first root opens but cannot be listed; the second is a null pointer and stands for a
        // storage that did not open. Both leave no nodes, not even one for the root.
        const char* text;
    } roots[] = {{OpenFake(unlisted), "fail to enumerate storage"}, {nullptr, "fail to open storage"}};
    // By reference, because each storage is held by a unique_ptr and is moved out of the array
    // into Walk.
    for (auto& r : roots) {
        MDObTree walked;
        walked.Walk(std::move(r.root), "f.md");
        EXPECT_TRUE(walked.nodes.empty());
        ASSERT_TRUE(walked.rootError);
        EXPECT_STREQ(walked.rootError->what(), r.text);
        EXPECT_EQ(walked.rootError->code(), ErrorCode::Damaged);
    }
}

// The root's error keeps the fixed text and tells the cause by its code.
TEST(ConfigWalk, RootThatDoesNotOpenLeavesTheWalkEmpty) {
    for (const testing::UnopenableFile& file : testing::MakeUnopenableFiles(testing::MakeTempDir())) {
        SCOPED_TRACE(file.name);
        const std::string& path = file.path;
        MDObTree tree;
        tree.Walk(path);
        EXPECT_TRUE(tree.nodes.empty());
        EXPECT_EQ(tree.metadataNode, nullptr);
        EXPECT_EQ(tree.maxNumber, 0);
        // The table has three more slots than the largest number, so it is not empty even when
        // that number is 0.
        EXPECT_EQ(tree.slots.Size(), 3);
        ASSERT_TRUE(tree.rootError);
        EXPECT_EQ(tree.rootError->what(), file.text);
        EXPECT_EQ(tree.rootError->code(), file.code);
        // The detail has to be filled as well; what() and code() are compared with the expected
        // values of the file.
        EXPECT_FALSE(tree.rootError->detail().empty());
        EXPECT_EQ(tree.fileName, path);
    }
}

TEST(ConfigWalk, BreadthFirstInEnumerationOrder) {
    FakeElement root;
    AddFakeStream(root, "A/B/C");
    AddFakeStream(root, "A/D");
    AddFakeStream(root, "E");
    AddFakeStream(root, "F/G");
    auto tree = WalkFake(root);
    // Level by level: A, E and F first, then their children A/B, A/D and F/G, and last A/B/C.
    // Siblings keep the order in which they were added.
    EXPECT_EQ(NodePaths(*tree), (std::vector<std::string>{"A", "E", "F", "A/B", "A/D", "F/G", "A/B/C"}));
    EXPECT_FALSE(tree->rootError);
    EXPECT_EQ(tree->nodes[0]->Parent(), nullptr);
}

TEST(ConfigWalk, FailingElementsAreSkippedAloneWithWhatLiesBelowThem) {
    FakeElement root;
    AddFakeStream(root, "Closed/Inner");
    AddFakeStream(root, "Unlisted/Inner");
    AddFakeStream(root, "Locked");
    AddFakeStream(root, "Odd");
    AddFakeStream(root, "Partial/One");
    AddFakeStream(root, "Partial/Two");
    AddFakeStream(root, "Partial/Three");
    AddFakeStream(root, "Broken/Inner");
    AddFakeStream(root, "Last");
    // The indexes follow the order in which the top-level names were first added: 0 Closed, 1
    // Unlisted, 2 Locked, 3 Odd, 4 Partial, 5 Broken, 6 Last. A new element placed before these
    // shifts the settings below.
    root.children[0].failOpen = true;
    root.children[1].failEnumerate = true;
    root.children[2].failOpen = true;
    root.children[3].type = 7;
    // Two of the three streams are delivered before the listing breaks off, and these two are
    // kept.
    root.children[4].enumerationFailsAfter = 2;
    // The listing starts but breaks off before its first element, so the storage keeps its node
    // and has no children. Unlisted, whose listing does not start at all, gets no node.
    root.children[5].enumerationFailsAfter = 0;
    auto tree = WalkFake(root);
    // "Last" shows that the walk goes on with the siblings after a failure. Nothing below Closed
    // or Unlisted appears.
    EXPECT_EQ(NodePaths(*tree),
              (std::vector<std::string>{"Partial", "Broken", "Last", "Partial/One", "Partial/Two"}));
    // And each is told.
    std::vector<std::string> told;
    for (const Damage& d : tree->damage) told.push_back(DescribeDamage(d));
    EXPECT_EQ(told, (std::vector<std::string>{
                        "Closed: элемент не открывается (fail to open storage)",
                        "Unlisted: элемент не открывается (fail to enumerate storage)",
                        "Locked: элемент не открывается (fail to open stream)",
                        "Odd: элемент не открывается (Odd other  type)",
                        "Partial: список элементов хранилища не читается",
                        "Broken: список элементов хранилища не читается",
                    }));
}

TEST(ConfigWalk, StorageThatContainsItselfEndsAtTheDepthBound) {
    FakeElement root;
    AddFakeStorage(root, "Loop/Loop");
    // Without a depth bound the walk would not end, as every level offers the same storage again.
    root.children[0].containsItself = true;
    auto tree = WalkFake(root);
    // One node per level down to the bound, plus the root.
    EXPECT_EQ(tree->nodes.size(), size_t(MDObTree::kMaxDepth) + 1);
    ASSERT_EQ(tree->damage.size(), 1u);
    EXPECT_EQ(tree->damage[0].kind, DamageKind::TooDeep);
    EXPECT_EQ(tree->damage[0].limit, uint64_t{MDObTree::kMaxDepth});
}

TEST(ConfigWalk, ModuleStreamsFillTheSlotsOfTheirObjects) {
    // A module stream takes its role and number from its parent storage, or from its grandparent
    // when the parent is WorkBook. The levels above do not matter, as CalcVar_Number500 below
    // Deep/A/B shows. WorkBook_Number3 is not accepted as a WorkBook, so number 9 gets no form
    // module.
    FakeElement root;
    AddFakeStream(root, "Metadata/Main MetaData Stream", "{}");
    AddFakeStream(root, "TypedText/ModuleText_Number1/MD Programm text");
    AddFakeStream(root, "TypedText/Transact_Number12/MD Programm text");
    AddFakeStream(root, "TypedText/UserHelp_Number12/MD Programm text");
    AddFakeStream(root, "TypedText/Transact/MD Programm text");          // no number
    AddFakeStream(root, "TypedText/Transact_Number/MD Programm text");   // number 0
    AddFakeStream(root, "TypedText/Transact_Number-4/MD Programm text"); // negative
    AddFakeStream(root, "TypedText/Dialog_Number12/MD Programm text");   // other prefix
    AddFakeStream(root, "Document/Document_Number7/WorkBook/MD Programm text");
    AddFakeStream(root, "SubFolder/SubFolder_Number7/WorkBook/MD Programm text");
    AddFakeStream(root, "Subconto/Subconto/WorkBook/MD Programm text"); // no number
    AddFakeStream(root, "Report/Report_Number9/WorkBook_Number3/MD Programm text");
    AddFakeStream(root, "Report/Report_Number9/Sheet/MD Programm text"); // not a WorkBook
    AddFakeStream(root, "WorkBook/MD Programm text");                    // grandparent: root
    AddFakeStream(root, "MD Programm text");                             // parent: root
    AddFakeStream(root, "Deep/A/B/CalcVar_Number500/WorkBook/MD Programm text");
    // It lies at the same depth as the one under TypedText but is reached later, so it replaces
    // the document module of number 12. The metadata stream follows the opposite rule, where the
    // first one found stays.
    AddFakeStream(root, "Other/Transact_Number12/MD Programm text"); // later, wins
    // The root's name is the path: it is no element name and gives no number.
    auto tree = WalkFake(root, "/fake/SubList_Number4/Main MetaData Stream");

    EXPECT_EQ(tree->maxNumber, 500);
    // The largest number 500 plus three.
    EXPECT_EQ(tree->slots.Size(), 503);
    // The root's path also ends in this stream name, so this checks that the root itself is not
    // taken for the metadata.
    EXPECT_EQ(PathOf(tree->metadataNode), "Metadata/Main MetaData Stream");

    std::map<std::string, std::string> filled;
    for (int64_t n = 0; n < tree->slots.Size(); ++n) {
        const ModuleSlots* s = tree->slots.Find(n);
        // Find may give null for a number that no module uses, so gaps are skipped.
        if (!s) continue;
        const std::pair<const char*, MDNod*> fields[] = {{"form", s->formModule},
                                                         {"document", s->documentModule},
                                                         {"description", s->description},
                                                         {"text", s->moduleText},
                                                         {"groupform", s->groupFormModule}};
        // Filled fields alone are recorded, and the whole map is compared. A module that lands in
        // a wrong slot therefore fails the test just as a missing one does.
        for (auto [field, node] : fields)
            if (node) filled[std::to_string(n) + "/" + field] = PathOf(node);
    }
    EXPECT_EQ(filled, (std::map<std::string, std::string>{
                          {"1/text", "TypedText/ModuleText_Number1/MD Programm text"},
                          {"12/document", "Other/Transact_Number12/MD Programm text"},
                          {"12/description", "TypedText/UserHelp_Number12/MD Programm text"},
                          {"7/form", "Document/Document_Number7/WorkBook/MD Programm text"},
                          {"7/groupform", "SubFolder/SubFolder_Number7/WorkBook/MD Programm text"},
                          {"500/form", "Deep/A/B/CalcVar_Number500/WorkBook/MD Programm text"},
                      }));
}

TEST(ConfigWalk, FirstMetadataStreamInBreadthFirstOrderWins) {
    FakeElement root;
    // Added first but one level deeper, so the breadth-first walk reaches the stream directly
    // below the root before it.
    AddFakeStream(root, "A/Main MetaData Stream", "{deep}");
    AddFakeStream(root, "Main MetaData Stream", "{shallow}");
    auto tree = WalkFake(root);
    EXPECT_EQ(PathOf(tree->metadataNode), "Main MetaData Stream");
}

TEST(ConfigWalk, NamesWithoutCodePageBytesTakeNoRoleAndNoNumber) {
    FakeElement root;
    AddFakeStream(root, "T/Transact_Number3/MD Programm text");
    AddFakeStream(root, "T/y/MD Programm text");
    // Renames the storage y. Up to its last character the name would give the number 800 and the
    // role of a document module; U+4E00 has no code page byte, so the name as a whole counts for
    // nothing.
    root.children[0].children[1].name = u"Transact_Number800\u4E00";
    auto tree = WalkFake(root);
    // The root, T, its two storages and their two module streams. The renamed storage still gets a
    // node, at index 3, and its content is walked.
    EXPECT_EQ(tree->nodes.size(), 6u);
    EXPECT_FALSE(tree->nodes[3]->AnsiName());
    EXPECT_EQ(tree->maxNumber, 3);
    EXPECT_NE(tree->slots.Find(3)->documentModule, nullptr);
    // With 3 as the largest number the table ends at slot 5, so 800 lies beyond it.
    EXPECT_EQ(tree->slots.Find(800), nullptr);
}

TEST(ConfigWalk, AbsurdNumbersMakeALargeTableThatCostsNothing) {
    FakeElement root;
    AddFakeStream(root, "T/Transact_Number2000000000/MD Programm text");
    AddFakeStream(root, "T/Transact_Number5/MD Programm text");
    auto tree = WalkFake(root);
    EXPECT_EQ(tree->maxNumber, 2000000000);
    // The size is computed in 64 bits so that adding 3 cannot overflow. A table holding a pointer
    // per number would take gigabytes at this size.
    EXPECT_EQ(tree->slots.Size(), int64_t{2000000000} + 3);
    EXPECT_EQ(PathOf(tree->slots.Find(2000000000)->documentModule),
              "T/Transact_Number2000000000/MD Programm text");
    EXPECT_NE(tree->slots.Find(5)->documentModule, nullptr);
    const ModuleSlots* unused = tree->slots.Find(6);
    // An unused number inside the table may give either null or an empty entry; callers have to
    // cope with both.
    EXPECT_TRUE(!unused || !unused->documentModule);
    // The size itself is the first index past the end and must give null.
    EXPECT_EQ(tree->slots.Find(int64_t{2000000000} + 3), nullptr);
    EXPECT_TRUE(tree->damage.empty());
}

// Numbers past the 32-bit range once all fell onto the largest one: now each
// such element is left out and told, and the one real number keeps its slot.
TEST(ConfigWalk, NumbersThatDoNotFitNeverCollide) {
    FakeElement root;
    AddFakeStream(root, "T/Transact_Number2147483647/MD Programm text");
    // The first value is one above INT32_MAX, the second is 2 to the power of 40, whose low 32
    // bits are all zero, and the third does not fit in 64 bits either. Clamping or cutting them
    // would make them share slots with other numbers.
    for (const char* number : {"2147483648", "1099511627776", "99999999999999999999"}) {
        AddFakeStream(root, std::string("T/Transact_Number") + number + "/MD Programm text");
        AddFakeStream(root, std::string("S/Subconto_Number") + number + "/WorkBook/MD Programm text");
    }
    auto tree = WalkFake(root);
    EXPECT_EQ(tree->maxNumber, INT32_MAX);
    const ModuleSlots* top = tree->slots.Find(INT32_MAX);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(PathOf(top->documentModule), "T/Transact_Number2147483647/MD Programm text");
    // A Subconto module that was clamped to INT32_MAX would show up here as the form module of the
    // valid number.
    EXPECT_EQ(top->formModule, nullptr);
    std::vector<std::string> told;
    for (const Damage& d : tree->damage) {
        EXPECT_EQ(d.kind, DamageKind::NumberOutOfRange);
        told.push_back(d.place);
    }
    // Sorted so that the comparison does not depend on the walk order. The place is the path of
    // the numbered storage, not of the module stream in it, and three numbers under two parents
    // give six entries.
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, (std::vector<std::string>{"S/Subconto_Number1099511627776", "S/Subconto_Number2147483648",
                                              "S/Subconto_Number99999999999999999999",
                                              "T/Transact_Number1099511627776", "T/Transact_Number2147483648",
                                              "T/Transact_Number99999999999999999999"}));
}

} // namespace
} // namespace kesta
