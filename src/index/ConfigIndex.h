// The configuration index: every module of a configuration (or the one module
// of an external report) read once, with its text, line starts and
// procedures, for search in all texts, definitions and usages.
//
// Building reads the module streams in parallel (as the export does: reads
// of the one file in turn, inflating and scanning side by side), reports its
// progress, and can be stopped. A module that cannot be read is kept in the
// list with the reason (IndexedModule::problem) and no text; everything else
// works without it. Nothing is written to the configuration file.
//
// Schemas are made only when asked for (SchemaOf) and a bounded number of
// them is kept. Once built, the index is read-only and may be used from any
// number of threads; SchemaOf is safe to call concurrently.
//
// How a window uses it:
// - on opening a file, a background thread runs OpenAndBuild with a stop
//   token (opening another file requests the stop) and a progress callback
//   that posts to the window;
// - "Поиск" compiles a SearchPattern (Error() and ErrorPosition() for a bad
//   expression) and runs SearchIndex on another thread with a SearchSink
//   that posts each module's hits to the list as they come; a stop token
//   ends it; rows ask LabelsAt when they are shown;
// - opening a hit: SchemaOf(module, gap) and ModuleSchema::PlaceOf give the
//   schema text and the position of the hit;
// - F12: WordAt on the text (or on the schema text, with OffsetOf for the
//   place) and FindDefinitions; several candidates make a pick list;
// - Shift+F12: FindUsages of the definitions, into the same results list.
#pragma once

#include "config/Damage.h"
#include "config/MetadataCatalog.h"
#include "index/IndexedModule.h"
#include "index/ModuleSchema.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace kesta {

namespace language {
class GlobalScope;
class ModuleResolver;
} // namespace language
class MDObTree;

struct IndexBuildOptions {
    unsigned threads = 0; // 0: a number from the machine; 1: the calling thread only
    std::stop_token stop; // a stop request ends the build: Build returns null
    // Called after each module, from the build's threads, one call at a time,
    // `done` rising to `total`.
    std::function<void(size_t done, size_t total)> progress;
    // Whether to model every module's code once the texts are read
    // (index/CodeModel.h): what F12, usages and references answer from.
    bool model = true;
};

// A procedure of the index: modules()[module].procedures[procedure].
struct Definition {
    size_t module = 0;
    size_t procedure = 0;
    bool operator==(const Definition&) const = default;
};

class ConfigIndex;

// The dialog of an external report read from its stream's unpacked bytes
// (ReadExternalReportModule's `dialog`); null when there are none.
std::shared_ptr<const Dialog> ReportDialog(const std::optional<std::string>& bytes);

// What opening a file for the index gave.
struct IndexOpening {
    enum class Failure {
        None,
        NotOpened, // the file does not open as a compound file: `detail` says why
        NoModules, // neither a configuration nor an external report
        Stopped,
    };
    std::unique_ptr<ConfigIndex> index;
    Failure failure = Failure::None;
    std::string detail; // the storage layer's text ("Is not compound file" ...)
    // A configuration's modules checked from the same reading (see Build's
    // `moduleDamage`); an external report's module is not checked here.
    bool modulesChecked = false;
    std::vector<Damage> moduleDamage;
};

class ConfigIndex {
public:
    // Opens `path` read-only on its own (a handle of its own, so that a
    // window's open configuration is never touched from another thread) and
    // builds the index of the configuration or of the external report in it.
    // A file that is no external report has its modules checked as well
    // (modulesChecked, moduleDamage), also when it holds no module to index
    // (failure NoModules). Meant to run on a background thread; the file is
    // released on return.
    static IndexOpening OpenAndBuild(const std::string& path, const IndexBuildOptions& options = {});

    // Every module of an open configuration, whose tree has been filled
    // (MDObTree::Open with a TreeSink): the global module first, then the
    // modules in the order of the metadata tree. Only reads the tree's
    // streams, under a lock of its own: the tree must not be used by other
    // threads meanwhile. Null when stopped.
    //
    // With `moduleDamage`, every module stream of the tree's slots is read as
    // well (those the tree does not show, once each, their texts dropped) and
    // the list is set to what MDObTree::CheckModules would add to the tree's
    // damage: the same entries, in the same order. Each stream is still read
    // once. Left empty when stopped.
    static std::unique_ptr<ConfigIndex> Build(const MDObTree& tree, const IndexBuildOptions& options = {},
                                              std::vector<Damage>* moduleDamage = nullptr);

    // The one module of an external report (its text, code page 1251) with
    // the report's dialog (may be null); `name` names the report (UTF-8, the
    // file's name).
    static std::unique_ptr<ConfigIndex> FromReport(const std::string& name, std::string_view text,
                                                   std::shared_ptr<const Dialog> dialog = nullptr);

    const std::vector<IndexedModule>& Modules() const { return modules_; }
    // The global module's entry; -1 when there is none.
    int GlobalModule() const { return global_; }
    // The module of a kesta-cli address ("global", "35/form", "report"); -1 when none.
    int FindModule(std::string_view address) const;

    // The configuration's objects and their attributes, read from its
    // metadata records; empty for an external report.
    const MetadataCatalog& Catalog() const { return catalog_; }

    size_t TextBytes() const;
    // Bytes held by the modules and the catalogue (schemas not counted).
    size_t MemoryBytes() const;

    // The schema of a module, made on the first call and kept while fewer
    // than kSchemaCacheBytes of schemas are; the oldest go first.
    std::shared_ptr<const ModuleSchema> SchemaOf(size_t module, int gapWidth = CodCursor::kDefaultGap) const;
    static constexpr size_t kSchemaCacheBytes = size_t{96} << 20;

    // The labels of the conditions and loops around `offset` of a module's
    // text, as its schema shows them ("1i_2с_"); empty outside every block.
    std::string LabelsAt(size_t module, uint32_t offset) const;

    // Where F12 on `name` in module `from` leads: the procedures and functions
    // of that name in the module itself; else the exported ones of the global
    // module. Letter case is ignored. Empty when there is none.
    std::vector<Definition> FindDefinitions(size_t from, std::string_view name) const;
    // Every definition of that name in every module.
    std::vector<Definition> AllDefinitions(std::string_view name) const;
    // The modules whose calls of `name` reach the definition: its own module
    // for a local procedure; for an exported one of the global module, every
    // module that has no procedure of that name of its own (descriptions,
    // which hold no code, never).
    std::vector<size_t> ModulesCalling(const Definition& definition) const;

    const ProcedureInfo& Procedure(const Definition& d) const {
        return modules_[d.module].procedures[d.procedure];
    }

    // Models every module's code (the global module first: the others see
    // its exports) on `threads` threads (0: a number from the machine);
    // Build does it unless told not to. False when stopped.
    bool BuildModels(unsigned threads = 0, std::stop_token stop = {});
    // Models module `module` again, alone, after its text changed (the
    // global module's exports are taken as they were).
    void RemodelModule(size_t module);

private:
    // Models one module and takes its procedures from the model.
    void ModelOne(size_t module, const language::GlobalScope* global,
                  language::ModuleResolver* resolver = nullptr);

    std::vector<IndexedModule> modules_;
    int global_ = -1;
    MetadataCatalog catalog_;

    struct CachedSchema {
        size_t module;
        int gap;
        std::shared_ptr<const ModuleSchema> schema;
    };
    mutable std::mutex cacheMutex_;
    mutable std::list<CachedSchema> cache_; // most recent first
    mutable size_t cacheBytes_ = 0;
};

} // namespace kesta
