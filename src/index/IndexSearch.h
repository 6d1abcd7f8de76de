// Search in all texts and usages of a procedure over a configuration index:
// modules searched in parallel, hits handed over module by module, in the
// order of the index, while the search goes on; a stop request ends it.
// The hits that wait for the modules before theirs to be handed over are
// bounded (some 4,000), so that memory does not grow with the hits.
//
// A hit carries everything a results list shows at once: its place, its line
// and the procedure it is in. The labels around it come from the module's
// schema, made on demand (ConfigIndex::LabelsAt), so that a search never
// marks up modules whose hits nobody looks at.
#pragma once

#include "index/ConfigIndex.h"
#include "index/SearchPattern.h"

#include <cstdint>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace kesta {

// Which modules a search reads.
enum SearchScope : unsigned {
    kScopeGlobal = 1,       // the global module
    kScopeForms = 2,        // form modules, group form modules, an external report's module
    kScopeObjects = 4,      // object (document) modules
    kScopeDescriptions = 8, // descriptions
    kScopeAll = 15,
};

bool InScope(const IndexedModule& module, unsigned scope);

struct SearchHit {
    uint32_t offset = 0; // bytes of the module text
    uint32_t length = 0;
    uint32_t line = 0;      // 1-based
    int32_t procedure = -1; // into the module's procedures; -1 outside them
    // A use in a dialog formula of the module's form: the control (into the
    // module's dialog); offset and length are then the formula's, line 0.
    int32_t control = -1;
};

class SearchSink {
public:
    virtual ~SearchSink() = default;
    // The hits of one module (never none), in text order. Called from the
    // search's threads, one call at a time, modules in index order.
    virtual void ModuleHits(size_t module, std::vector<SearchHit> hits) = 0;
    // How many of the modules in scope are done; same threads and rules.
    virtual void Progress(size_t /*done*/, size_t /*total*/) {}
};

// A sink that keeps everything.
class SearchResults : public SearchSink {
public:
    void ModuleHits(size_t module, std::vector<SearchHit> hits) override {
        modules.emplace_back(module, std::move(hits));
    }
    std::vector<std::pair<size_t, std::vector<SearchHit>>> modules;
};

struct SearchSummary {
    size_t hits = 0;
    size_t modulesWithHits = 0;
    size_t modulesSearched = 0;
    bool stopped = false;
    // Unread modules in scope, left out (with the reason, UTF-8).
    std::vector<std::pair<size_t, std::string>> skipped;
    // Set when a regular expression's bound stopped the search (UTF-8, in
    // Russian): "поиск остановлен: регулярное выражение слишком сложно для
    // строки 12 модуля global (Глобальный модуль)". The hits of the modules
    // before, and of that module up to that line, have been handed over.
    std::string limit;
};

// Every hit of `pattern` in the modules of `scope`. An invalid or empty
// pattern finds nothing. `threads` as for building the index; `time` is the
// search's budget of matching time (SearchBudget).
SearchSummary SearchIndex(const ConfigIndex& index, const SearchPattern& pattern, unsigned scope,
                          SearchSink& sink, std::stop_token stop = {}, unsigned threads = 0,
                          std::chrono::milliseconds time = SearchBudget::kDefaultTime);

// Every call of the procedures `definitions` (usually one) that resolves to
// them (index/CodeModel.h): calls in code, then calls in the dialog formulas
// of each module's form; headers and forward declarations are not calls.
// An index built without its model finds nothing.
SearchSummary FindUsages(const ConfigIndex& index, const std::vector<Definition>& definitions,
                         SearchSink& sink, std::stop_token stop = {}, unsigned threads = 0);

struct CodeSymbol;

// Every reference to `symbol` (index/CodeModel.h: reads, writes, calls,
// declarations), in code and in dialog formulas, as hits.
SearchSummary FindReferences(const ConfigIndex& index, const CodeSymbol& symbol, SearchSink& sink,
                             std::stop_token stop = {});

} // namespace kesta
