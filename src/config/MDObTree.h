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
// Only std::bad_alloc escapes.
//
// The configuration owns its nodes (which hold the file open, read-only) and
// its records; tree nodes filled through a TreeSink point at the records and
// must not outlive the configuration.
#pragma once

#include "config/ChunkPool.h"
#include "config/KestaError.h"
#include "config/MDNod.h"
#include "config/MDObj.h"
#include "config/ModuleSlotTable.h"
#include "config/TreeSink.h"

#include <cstdint>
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
    void Open(std::unique_ptr<storage::Storage> root, const std::string& path,
              TreeSink* treeView);

    // Walks the file: fills nodes, maxNumber, slots, metadataNode, fileName.
    void Walk(const std::string& path);
    void Walk(std::unique_ptr<storage::Storage> root, const std::string& path);

    // Parses a zero-terminated metadata text into `objects`, cutting the text
    // in place (every brace becomes a zero byte).
    void ParseMetadata(char* text);

    // Empties `treeView` and fills it from objects, slots and fileName.
    void FillTree(TreeSink* treeView);

    // The slot entry of the global module's number.
    static constexpr int kGlobalModuleNumber = 1;

    // Records, leaves and nodes are owned by the pools below.
    std::vector<MDObj*> objects; // records, in the order of their "{"
    std::vector<MDObj*> leaves;  // module leaves of the tree
    std::vector<MDNod*> nodes;   // the root first, then breadth-first
    MDObj* current = nullptr;                    // parser state
    int32_t depth = 0;                           // parser state
    int32_t maxNumber = 0;   // largest number after "_Number" below the root
    ModuleSlotTable slots;   // indices 0 to maxNumber + 2
    std::string_view globalText; // the global module's text (owned by its node); may be empty
    MDNod* metadataNode = nullptr;
    std::unique_ptr<char[]> metadataText; // the parser's copy of the metadata text
    std::string fileName;
    std::optional<KestaError> rootError; // why the file did not open, if it did not

private:
    template <class OpenRoot> void WalkFrom(OpenRoot openRoot, const std::string& path);
    void ReadTexts(TreeSink* treeView);
    void Reset();

    // The storage behind nodes, objects and leaves: one allocation per chunk.
    ChunkPool<MDNod, 16> nodePool;
    ChunkPool<MDObj> recordPool;
    ChunkPool<MDObj> leafPool;
};

} // namespace kesta
