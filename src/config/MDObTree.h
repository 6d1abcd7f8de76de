// An open configuration: the nodes of its compound file, the module slots of
// its metadata objects, the records of its main metadata text, and the
// metadata tree built from them.
//
// Opening runs the whole sequence: Walk (every element of the file, breadth
// first; module streams sorted into slots by the names of their storages),
// the global module's text, the main metadata text, ParseMetadata, FillTree.
// Nothing of it throws on bad input: a file that does not open leaves the
// configuration empty (rootError says why), a failing element is skipped with
// everything below it, and a damaged metadata text gives what could be read.
// What was skipped or read in part is told in `damage`; when the metadata
// cannot be read at all, the tree lists the modules under the names of their
// storages instead. Only std::bad_alloc escapes.
//
// The configuration owns the file's directory (which holds the file open,
// read-only), its nodes (plain records over the directory's entries, names
// converted once into one arena) and its records; tree nodes filled through a
// TreeSink point at the records and must not outlive the configuration.
#pragma once

#include "config/ChunkPool.h"
#include "config/Damage.h"
#include "config/KestaError.h"
#include "config/MDNod.h"
#include "config/MDObj.h"
#include "config/ModuleSlotTable.h"
#include "config/TreeSink.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesta {

class MDObTree {
public:
    // Bounds that no real configuration comes near (tens of thousands of
    // elements and records); they keep a damaged file from growing the walk
    // or the parse without end.
    static constexpr size_t kMaxNodes = size_t{1} << 21;
    static constexpr int kMaxDepth = 256;
    static constexpr size_t kMaxRecords = size_t{1} << 22;

    MDObTree() = default;
    ~MDObTree();
    MDObTree(const MDObTree&) = delete;
    MDObTree& operator=(const MDObTree&) = delete;

    // Opens the configuration file `path` and fills `treeView` (may be null).
    void Open(const std::string& path, TreeSink* treeView);
    // The same over a root storage opened elsewhere (bytes in memory, a fake);
    // a null `root` behaves like a file that failed to open.
    void Open(std::unique_ptr<storage::Storage> root, const std::string& path, TreeSink* treeView);

    // Walks the file: fills nodes, maxNumber, slots, metadataNode, fileName.
    void Walk(const std::string& path);
    void Walk(std::unique_ptr<storage::Storage> root, const std::string& path);

    // Parses a zero-terminated metadata text into `objects`, cutting the text
    // in place (every brace becomes a zero byte). A text whose braces do not
    // balance, or that holds more than kMaxRecords records, gives what could
    // be read and says what is wrong in `metadataFault` (Russian, UTF-8).
    void ParseMetadata(char* text);

    // Empties `treeView` and fills it from objects, slots and fileName.
    //
    // Every record whose key is the number of a slot gets that slot's module
    // leaves, so a reference entry (a record inside a "Refers" category,
    // keyed by another object's number) shows that object's modules too. One
    // record owns a number: the shallowest record with that key outside
    // every "Refers" subtree, the first in text order among equals; when
    // every such record lies inside one, the shallowest, first in text order,
    // of those. The leaves of every other record are marked throughReference.
    void FillTree(TreeSink* treeView);

    // Reads every module stream of the slots that was not read yet (and drops
    // its text again) and adds to `damage` each module that could not be
    // read or was read only in part. Later calls add nothing new.
    // A module stream for which `intact` says true was read whole elsewhere
    // and is not read again.
    void CheckModules(const std::function<bool(const MDNod*)>& intact = {});

    // The damage of one module node, read into `text` (null: the node's own
    // extractor); none when it is intact or was not read.
    std::optional<Damage> ModuleDamage(const MDNod* node, const mdextract* text = nullptr) const;
    // The same from what a reading of the stream found: `kind` (none: no
    // damage), the bytes read of `size` declared, the text kept, the bound.
    std::optional<Damage> ModuleDamage(const MDNod* node, DamageKind kind, uint64_t size, uint64_t bytesRead,
                                       uint64_t textBytes, uint64_t limit) const;
    // The damage of a module node that is a storage where its stream belongs.
    Damage StorageInPlaceOfModule(const MDNod* node) const;

    // The address of the module whose stream is `node` ("global", "35/form"),
    // or empty when no slot holds it.
    std::string AddressOf(const MDNod* node) const;

    // The slot entry of the global module's number.
    static constexpr int kGlobalModuleNumber = 1;

    // Records, leaves and nodes are owned by the pools below.
    std::vector<MDObj*> objects;                   // records, in the order of their "{"
    std::vector<MDObj*> leaves;                    // module leaves of the tree
    std::unique_ptr<storage::Directory> directory; // the file, while it is open
    std::vector<MDNod*> nodes;                     // the root first, then breadth-first
    MDObj* current = nullptr;                      // parser state
    int32_t depth = 0;                             // parser state
    int32_t maxNumber = 0;                         // largest number after "_Number" below the root
    ModuleSlotTable slots;                         // indices 0 to maxNumber + 2
    std::string_view globalText; // the global module's text (owned by its node); may be empty
    MDNod* metadataNode = nullptr;
    std::unique_ptr<char[]> metadataText; // the metadata text, cut by the parser; records point into it
    std::string fileName;
    std::optional<KestaError> rootError; // why the file did not open, if it did not
    // What could not be read, or was read in part, so far (Walk, ReadTexts,
    // CheckModules); in the order it was met.
    std::vector<Damage> damage;
    // The metadata could not be read: the records are the storages' names.
    bool listedByStorageNames = false;
    // What is wrong with the metadata text, empty when it parsed whole.
    std::string metadataFault;
    std::vector<int32_t> moduleNumbers; // numbers of the slots that hold a module, ascending

private:
    template <class OpenRoot> void WalkFrom(OpenRoot openRoot, const std::string& path);
    MDNod* AddNode(MDNod* parent, const storage::Directory::Element& element);
    void ReadTexts(TreeSink* treeView);
    void ListByStorageNames();
    size_t AddRecordsByStorageNames(MDObj* top, const std::vector<bool>& listed);
    void Reset();

    bool modulesChecked = false;

    // The storage behind nodes, their names, objects and leaves: one
    // allocation per chunk.
    std::u16string rootName; // the path, as the root's name
    NameArena names;
    ChunkPool<MDNod, 256> nodePool;
    ChunkPool<MDObj> recordPool;
    ChunkPool<MDObj> leafPool;
};

} // namespace kesta
