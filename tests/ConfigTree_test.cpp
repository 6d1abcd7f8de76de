// Opening a configuration and filling its metadata tree: captions, images,
// module leaves, the global module and the metadata stream's length prefix.
#include "config/MDObTree.h"

#include "platform/Cp1251.h"

#include "CompoundWriter.h"
#include "FakeStorage.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace kesta {
namespace {

using testing::AddFakeStorage;
using testing::AddFakeStream;
using testing::Cp;
using testing::FakeElement;

// Keeps the tree as a tree view would and prints it: two blanks a level, the
// caption in UTF-8 and "#image/selected image".
class RecordingSink : public TreeSink {
public:
    // One printed line of the view. The children point into the sink's items, which own the data;
    // the MDObj belongs to the tree and is merely referred to.
    struct Item {
        std::string caption;
        MDObj* data = nullptr;
        int image = 0, selected = 0;
        std::vector<Item*> children;
    };

    void Clear() override {
        items.clear();
        top.clear();
        ++clears;
    }
    Node Add(Node parent, std::string_view caption, MDObj* data, int image, int selectedImage) override {
        // The address of the new item is the node handle given back to the tree, and later calls
        // pass it in again as the parent. It must therefore stay valid while more items are added.
        Item& item = items.emplace_back(Item{std::string(caption), data, image, selectedImage, {}});
        (parent ? static_cast<Item*>(parent)->children : top).push_back(&item);
        return &item;
    }
    std::string Print() const {
        std::string out;
        // Depth first, with siblings in the order they were added, so the text also checks the
        // order of the Add calls.
        for (const Item* item : top) Print(*item, 0, out);
        return out;
    }

    // A deque keeps references to its elements valid when it grows at the end. A vector would move
    // the items and break the node handles, the child pointers and top.
    std::deque<Item> items;
    std::vector<Item*> top;
    int clears = 0;

private:
    static void Print(const Item& item, int level, std::string& out) {
        out += std::string(2 * level, ' ') + cp1251::ToUtf8(item.caption) + " #" +
               std::to_string(item.image) + "/" + std::to_string(item.selected) + "\n";
        for (const Item* child : item.children) Print(*child, level + 1, out);
    }
};

// The keys pick the module leaves. Among the reports, " 50" with a leading blank still finds
// number 50, while "0", "-50" and "abc" get no leaf. GenJrnlFldDescr and Document Streams are
// longer than the 12 bytes kept of a key but must still get their captions. The record without a
// header gives an empty caption, and the second outermost record gives a second file node.
const char* const kMetadata =
    "{\"MainDataContDef\",\"\",\"10000\",\r\n"
    "{\"TaskItem\",{\"1\",\"Задача1\",\"\"}},\r\n"
    "{\"Consts\",{\"3\",\"Ставка\",\"\",\"N\"}},\r\n"
    "{\"SbCnts\",{\"35\",\"Сотрудники\",\"\",{\"Params\",{\"36\",\"Таб\"}},"
    "{\"Form\",{\"37\",\"ФормаСписка\"}}}},\r\n"
    "{\"Documents\",{\"40\",\"Приход\",\"\",{\"Head Fields\",{\"41\",\"Сумма\"}},"
    "{\"Table Fields\"}}},\r\n"
    "{\"ReportList\",{\"0\",\"Ноль\"},{\"-50\",\"Минус\"},{\"abc\",\"Буквы\"},{\" 50\",\"Пробел\"}},\r\n"
    "{\"GenJrnlFldDescr\"},{\"Document Streams\"},{\"Unknown\",\"Имя\"},\r\n"
    "{{\"1\",\"2\"}}\r\n"
    "}\r\n"
    "{\"Second\"}\r\n";

// Image 5 marks the file, 1 a category, 0 an object or field, 2 a form module, 3 a document module
// and 4 a description. An object's module leaves come before its nested lists, as under "Приход".
const char* const kExpectedTree = "База: /fake/1cv7.md #5/5\n"
                                  "  Задача #1/1\n"
                                  "    Задача1 #0/0\n"
                                  "  Константы #1/1\n"
                                  "    Ставка #0/0\n"
                                  "  Справочники #1/1\n"
                                  "    Сотрудники #0/0\n"
                                  "      Модуль формы #2/2\n"
                                  "      Модуль формы гр. #2/2\n"
                                  "      Реквизиты #0/0\n"
                                  "        Таб #0/0\n"
                                  "      Формы списков #0/0\n"
                                  "        ФормаСписка #0/0\n"
                                  "  Документы #1/1\n"
                                  "    Приход #0/0\n"
                                  "      Модуль формы #2/2\n"
                                  "      Модуль документа #3/3\n"
                                  "      Описание #4/4\n"
                                  "      Модуль формы гр. #2/2\n"
                                  "      Шапка #0/0\n"
                                  "        Сумма #0/0\n"
                                  "      Табличная часть #0/0\n"
                                  "  Отчеты #1/1\n"
                                  "    Ноль #0/0\n"
                                  "    Минус #0/0\n"
                                  "    Буквы #0/0\n"
                                  "    Пробел #0/0\n"
                                  "      Модуль формы #2/2\n"
                                  "  Общие реквизиты #1/1\n"
                                  "  Последовательности документов #1/1\n"
                                  "  Имя #1/1\n"
                                  "   #1/1\n"
                                  "    2 #0/0\n"
                                  "База: /fake/1cv7.md #5/5\n";

// The metadata bytes are stored as given, so a caller decides whether they carry a length prefix.
// The order of the elements matters: tests reach the metadata storage as children[0] and, once
// that is erased, the TypedText storage in its place.
FakeElement SampleFile(std::string metadataBytes) {
    FakeElement root;
    AddFakeStream(root, "Metadata/Main MetaData Stream", std::move(metadataBytes));
    AddFakeStream(root, "TypedText/ModuleText_Number1/MD Programm text",
                  testing::DeflateRaw(Cp("Перем Глобальная;\r\n")));
    // The content of each of these streams is its own path, so a test can tell from the text which
    // stream was read.
    for (const char* path : {
             "Subconto/Subconto_Number35/WorkBook/MD Programm text",
             "SubFolder/SubFolder_Number35/WorkBook/MD Programm text",
             "Document/Document_Number40/WorkBook/MD Programm text",
             "TypedText/Transact_Number40/MD Programm text",
             "TypedText/UserHelp_Number40/MD Programm text",
             "SubFolder/SubFolder_Number40/WorkBook/MD Programm text",
             "Report/Report_Number50/WorkBook/MD Programm text",
         })
        AddFakeStream(root, path, testing::DeflateRaw(path));
    return root;
}

// Members are destroyed in reverse order, so the sink and its items go before the tree whose
// records hold their addresses.
struct Opened {
    std::unique_ptr<MDObTree> tree = std::make_unique<MDObTree>();
    RecordingSink sink;
    std::shared_ptr<testing::FakeCounters> counters = std::make_shared<testing::FakeCounters>();
};

std::unique_ptr<Opened> OpenSample(FakeElement root) {
    // Allocated before Open, so that the address of the sink handed to the tree is still the same
    // after the return.
    auto opened = std::make_unique<Opened>();
    // The storage is passed in directly; the path serves as the name that appears in the file
    // node's caption.
    opened->tree->Open(testing::OpenFake(std::move(root), opened->counters), "/fake/1cv7.md", &opened->sink);
    return opened;
}

TEST(ConfigTree, CaptionsImagesAndModuleLeaves) {
    auto opened = OpenSample(SampleFile(testing::MetadataStreamBytes(Cp(kMetadata))));
    EXPECT_EQ(testing::GoldenDiff(kExpectedTree, opened->sink.Print(), false), "");
    EXPECT_EQ(opened->sink.clears, 2); // once by Open, once by FillTree

    // Every node carries its record; leaves carry their stream and hang under
    // their object's record.
    const MDObTree& tree = *opened->tree;
    // Two leaves for object 35, four for 40 and one for 50.
    EXPECT_EQ(tree.leaves.size(), 7u);
    for (const RecordingSink::Item& item : opened->sink.items) {
        ASSERT_NE(item.data, nullptr);
        // Record and view item must point at each other, as each side is used to find the other.
        EXPECT_EQ(item.data->treeNode, &item);
        if (item.data->stream) {
            EXPECT_NE(item.data->parent->treeNode, nullptr);
        }
    }
    // Leaves are numbered in display order: 0 and 1 belong to object 35, 2 is the form module of
    // object 40 and 3 its document module.
    const MDObj* document = tree.leaves[3];
    EXPECT_EQ(document->parent->Name(), Cp("Приход"));
    // The leaf shares the node found by the walk instead of having one of its own.
    EXPECT_EQ(document->stream, tree.slots.Find(40)->documentModule);
    EXPECT_EQ(document->Key(), "");
}

TEST(ConfigTree, OpenReadsTheGlobalModuleAndTheMetadataOnly) {
    auto opened = OpenSample(SampleFile(testing::MetadataStreamBytes(Cp(kMetadata))));
    EXPECT_EQ(opened->tree->globalText, Cp("Перем Глобальная;\r\n"));
    // One read for the metadata and one for the global module. The seven module leaves are listed
    // without reading their streams.
    EXPECT_EQ(opened->counters->reads, 2);

    // A leaf's text is read on the first request only.
    MDNod* stream = opened->tree->leaves[0]->stream;
    const int64_t length = stream->LoadText();
    // The second call must give the same length from the text already held, so the counter goes
    // from 2 to 3 and not to 4.
    EXPECT_EQ(stream->LoadText(), length);
    EXPECT_EQ(opened->counters->reads, 3);
    uint32_t size = 0;
    EXPECT_EQ(std::string(stream->extractor->GetText(nullptr, &size)),
              "Subconto/Subconto_Number35/WorkBook/MD Programm text");
}

TEST(ConfigTree, MetadataLengthPrefixThatIsABraceDoesNotShiftTheTree) {
    std::string text = "{\"MainDataContDef\",\"\",{\"Consts\",{\"3\",\"Ставка\"}}";
    text = Cp(text);
    // A length of 123 is the character code of '{', which makes the prefix look like an opening
    // brace. The text has 47 bytes in code page 1251, so 73 blanks and the 3 closing bytes bring
    // it to 123. Padding comes after the conversion because the length counts converted bytes.
    text += std::string(123 - text.size() - 3, ' ') + "}\r\n";
    ASSERT_EQ(text.size(), 123u);
    // Both forms, with and without the prefix, must give the same tree. Taking the prefix for text
    // would open one more record and push everything a level down. Objects 35, 40 and 50 stay out
    // because readable metadata decides what is listed.
    for (const std::string& bytes : {testing::MetadataStreamBytes(text), text}) {
        auto opened = OpenSample(SampleFile(bytes));
        EXPECT_EQ(testing::GoldenDiff("База: /fake/1cv7.md #5/5\n"
                                      "  Константы #1/1\n"
                                      "    Ставка #0/0\n",
                                      opened->sink.Print(), false),
                  "");
    }
}

// Without readable metadata the modules are still listed, under the names of
// their storages, and the damage says why.
TEST(ConfigTree, MissingOrUnusableMetadataListsModulesByStorageNames) {
    struct {
        const char* name;
        std::function<void(FakeElement&)> change;
        bool globalText;
    } cases[] = {
        {"no metadata stream", [](FakeElement& r) { r.children.erase(r.children.begin()); }, true},
        {"a storage in its place",
         [](FakeElement& r) {
             // With the Metadata storage gone, the next line adds an element that has the right
             // name but is a storage, which must not be taken for the metadata stream.
             r.children.erase(r.children.begin());
             AddFakeStorage(r, "Main MetaData Stream/x");
         },
         true},
        {"metadata stream that fails to read",
         [](FakeElement& r) { r.children[0].children[0].failRead = true; }, true},
        {"global module in a storage",
         [](FakeElement& r) {
             r.children.erase(r.children.begin());
             // After the erase this path leads through TypedText and ModuleText_Number1 to the
             // global module. Its name stays right but its type is now a storage, so no global
             // text can be read.
             r.children[0].children[0].children[0].type = storage::kTypeStorage;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeElement root = SampleFile(testing::MetadataStreamBytes(Cp(kMetadata)));
        c.change(root);
        auto opened = OpenSample(root);
        EXPECT_TRUE(opened->tree->listedByStorageNames);
        // Modules are grouped by object number: those from SubFolder_Number35, Transact_Number40
        // and the like appear under the object's own storage and get no entry of their own. The
        // images are the same as in a tree built from metadata.
        EXPECT_EQ(testing::GoldenDiff("База: /fake/1cv7.md #5/5\n"
                                      "  Subconto_Number35 #1/1\n"
                                      "    Модуль формы #2/2\n"
                                      "    Модуль формы гр. #2/2\n"
                                      "  Document_Number40 #1/1\n"
                                      "    Модуль формы #2/2\n"
                                      "    Модуль документа #3/3\n"
                                      "    Описание #4/4\n"
                                      "    Модуль формы гр. #2/2\n"
                                      "  Report_Number50 #1/1\n"
                                      "    Модуль формы #2/2\n",
                                      opened->sink.Print(), false),
                  "");
        EXPECT_GE(opened->sink.clears, 1);
        EXPECT_EQ(opened->tree->globalText.empty(), !c.globalText);
        // An ASSERT, because the next line indexes the list and must not run when it is empty.
        ASSERT_EQ(opened->tree->damage.size(), 1u);
        EXPECT_EQ(opened->tree->damage[0].kind, DamageKind::MetadataUnreadable);
    }
}

TEST(ConfigTree, NotACompoundFileGivesAnEmptyConfiguration) {
    const std::string dir = testing::MakeTempDir();
    // The content would be valid metadata text, but it lies outside a compound file, so it must
    // not be parsed.
    testing::WriteBytes(dir + "/1cv7.md", "{\"Consts\"}");
    MDObTree tree;
    RecordingSink sink;
    tree.Open(dir + "/1cv7.md", &sink);
    EXPECT_TRUE(tree.nodes.empty());
    EXPECT_TRUE(tree.objects.empty());
    EXPECT_TRUE(tree.globalText.empty());
    // The view is cleared even though the file cannot be used, so nothing of an earlier
    // configuration stays on show. A successful Open clears twice.
    EXPECT_EQ(sink.clears, 1);
    ASSERT_TRUE(tree.rootError);
    EXPECT_STREQ(tree.rootError->what(), "Is not compound file");
}

} // namespace
} // namespace kesta
