#include "index/IndexSearch.h"

#include "index/CodeModel.h"

#include "platform/Cp1251.h"

#include <algorithm>
#include <map>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <thread>

namespace kesta {

namespace {

// Matches of one module, or why it was left out, or why the search ends
// with it.
struct ModuleOutcome {
    std::vector<SearchHit> hits;
    std::optional<std::string> skipped;
    std::optional<std::string> limit;
};

// How many hits may wait for the modules before theirs to be handed over;
// past that, threads start no module but the next one to hand over.
constexpr size_t kWaitingHits = size_t{1} << 12;

// Runs `match` over `modules` on up to `threads` threads and hands the
// results to `sink` in the order of `modules`, as soon as all before are in.
template <class Match>
SearchSummary RunOverModules(const std::vector<size_t>& modules, Match match, SearchSink& sink,
                             std::stop_token stop, unsigned threads) {
    SearchSummary summary;
    const size_t total = modules.size();
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    threads = static_cast<unsigned>(std::clamp<size_t>(total / 4, 1, threads));
    std::vector<std::optional<ModuleOutcome>> outcomes(total);
    std::mutex mutex;
    std::condition_variable_any turn; // `delivered` moved or the search ends
    size_t delivered = 0;             // modules[0, delivered) are handed over
    std::atomic<size_t> waiting{0};   // hits in `outcomes`
    std::atomic<size_t> end{total};   // no module from here on is searched or handed over
    std::atomic<int> sleepers{0};     // threads waiting on `turn`
    std::atomic<size_t> next{0};

    auto deliver = [&] { // under `mutex`
        for (; delivered < end.load() && outcomes[delivered]; ++delivered) {
            ModuleOutcome& o = *outcomes[delivered];
            const size_t module = modules[delivered];
            waiting -= o.hits.size();
            if (o.skipped) {
                summary.skipped.emplace_back(module, std::move(*o.skipped));
            } else {
                ++summary.modulesSearched;
                if (!o.hits.empty()) {
                    ++summary.modulesWithHits;
                    summary.hits += o.hits.size();
                    sink.ModuleHits(module, std::move(o.hits));
                }
            }
            if (o.limit) {
                summary.limit = std::move(*o.limit);
                end = delivered + 1;
            }
            outcomes[delivered].reset();
            sink.Progress(delivered + 1, total);
        }
        if (sleepers.load() > 0) turn.notify_all();
    };
    auto work = [&] {
        for (size_t i; !stop.stop_requested() && (i = next.fetch_add(1)) < total;) {
            if (waiting.load(std::memory_order_relaxed) >= kWaitingHits || i >= end.load()) {
                std::unique_lock lock(mutex);
                ++sleepers;
                const bool go = turn.wait(lock, stop, [&] {
                    return i == delivered || waiting.load() < kWaitingHits || i >= end.load();
                });
                --sleepers;
                if (!go || i >= end.load()) return;
            }
            ModuleOutcome outcome;
            // No exception leaves a search thread: a module that cannot be
            // searched ends the search, and the summary says why.
            try {
                outcome = match(modules[i]);
            } catch (const std::bad_alloc&) {
                outcome = ModuleOutcome();
                outcome.limit = "поиск остановлен: недостаточно памяти";
            } catch (const std::exception& e) {
                outcome = ModuleOutcome();
                outcome.limit = std::string("поиск остановлен: ") + e.what();
            }
            std::lock_guard lock(mutex);
            if (outcome.limit) end = std::min(end.load(), i + 1);
            if (i >= end.load()) return;
            waiting += outcome.hits.size();
            outcomes[i] = std::move(outcome);
            deliver();
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    summary.stopped = stop.stop_requested() && delivered < end.load();
    return summary;
}

// Line and procedure of each match.
std::vector<SearchHit> Locate(const IndexedModule& module, const std::vector<TextMatch>& matches) {
    std::vector<SearchHit> hits;
    hits.reserve(matches.size());
    uint32_t line = 1;
    int procedure = -1;
    uint32_t procedureLine = 0; // the line `procedure` was found for
    for (const TextMatch& m : matches) {
        // Matches come in text order: the line only moves forward.
        if (line < module.LineCount() && m.offset >= module.lineStarts[line]) line = module.LineOf(m.offset);
        if (line != procedureLine) {
            procedure = module.ProcedureAt(line);
            procedureLine = line;
        }
        hits.push_back({m.offset, m.length, line, procedure});
    }
    return hits;
}

} // namespace

bool InScope(const IndexedModule& module, unsigned scope) {
    switch (module.kind) {
    case ModuleKind::Global: return scope & kScopeGlobal;
    case ModuleKind::Form:
    case ModuleKind::GroupForm:
    case ModuleKind::Report: return scope & kScopeForms;
    case ModuleKind::Object: return scope & kScopeObjects;
    case ModuleKind::Description: return scope & kScopeDescriptions;
    }
    return false;
}

SearchSummary SearchIndex(const ConfigIndex& index, const SearchPattern& pattern, unsigned scope,
                          SearchSink& sink, std::stop_token stop, unsigned threads,
                          std::chrono::milliseconds time) {
    if (!pattern.Valid() || pattern.Empty()) return {};
    SearchBudget budget(time);
    std::vector<size_t> modules;
    const auto& all = index.Modules();
    for (size_t m = 0; m < all.size(); ++m)
        if (InScope(all[m], scope)) modules.push_back(m);
    return RunOverModules(
        modules,
        [&](size_t m) {
            ModuleOutcome outcome;
            const IndexedModule& module = all[m];
            if (module.Unread()) {
                outcome.skipped = DescribeProblem(module);
                return outcome;
            }
            thread_local std::vector<TextMatch> matches;
            matches.clear();
            const FindResult found = pattern.Find(module.text, matches, &budget);
            outcome.hits = Locate(module, matches);
            if (found.stop != SearchStop::None)
                outcome.limit = "поиск остановлен: " + SearchPattern::StopReason(found.stop, &budget) +
                                (found.stop == SearchStop::TooComplex ? " для строки " : ", строка ") +
                                std::to_string(module.LineOf(found.offset)) + " модуля " + module.address +
                                " (" + cp1251::ToUtf8(module.Title()) + ")";
            return outcome;
        },
        sink, stop, threads);
}

namespace {

SearchHit HitOf(const ConfigIndex& index, const CodeReference& r) {
    SearchHit hit;
    hit.offset = r.use.offset;
    hit.length = r.use.length;
    if (r.control >= 0) {
        hit.control = r.control;
    } else {
        hit.line = index.Modules()[r.module].LineOf(r.use.offset);
        hit.procedure = r.use.procedure;
    }
    return hit;
}

void Deliver(std::map<size_t, std::vector<SearchHit>>& found, SearchSummary& summary, SearchSink& sink);

} // namespace

SearchSummary FindUsages(const ConfigIndex& index, const std::vector<Definition>& definitions,
                         SearchSink& sink, std::stop_token stop, unsigned /*threads*/) {
    SearchSummary summary;
    const auto& modules = index.Modules();
    std::map<size_t, std::vector<SearchHit>> found;
    std::set<size_t> reached;
    for (const Definition& d : definitions) {
        if (d.module >= modules.size() || d.procedure >= modules[d.module].procedures.size()) continue;
        for (size_t m : index.ModulesCalling(d)) reached.insert(m);
        const CodeSymbol symbol{CodeSymbol::Kind::Procedure, static_cast<int32_t>(d.module), -1,
                                static_cast<uint32_t>(d.procedure), 0};
        for (const CodeReference& r : ReferencesTo(index, symbol)) {
            if (r.use.role == language::NameRole::Call) found[r.module].push_back(HitOf(index, r));
        }
    }
    for (size_t m : reached) {
        if (stop.stop_requested()) {
            summary.stopped = true;
            break;
        }
        ++summary.modulesSearched;
        if (modules[m].Unread()) summary.skipped.emplace_back(m, DescribeProblem(modules[m]));
    }
    Deliver(found, summary, sink);
    return summary;
}

SearchSummary FindReferences(const ConfigIndex& index, const CodeSymbol& symbol, SearchSink& sink,
                             std::stop_token stop) {
    SearchSummary summary;
    std::map<size_t, std::vector<SearchHit>> found;
    for (const CodeReference& r : ReferencesTo(index, symbol)) found[r.module].push_back(HitOf(index, r));
    summary.modulesSearched = index.Modules().size();
    summary.stopped = stop.stop_requested();
    Deliver(found, summary, sink);
    return summary;
}

namespace {

void Deliver(std::map<size_t, std::vector<SearchHit>>& found, SearchSummary& summary, SearchSink& sink) {
    for (auto& [m, hits] : found) {
        if (summary.stopped) break;
        // code in text order, then the formulas control by control
        std::stable_sort(hits.begin(), hits.end(), [](const SearchHit& a, const SearchHit& b) {
            if ((a.control >= 0) != (b.control >= 0)) return a.control < 0;
            return a.control != b.control ? a.control < b.control : a.offset < b.offset;
        });
        hits.erase(std::unique(hits.begin(), hits.end(),
                               [](const SearchHit& a, const SearchHit& b) {
                                   return a.offset == b.offset && a.control == b.control;
                               }),
                   hits.end());
        ++summary.modulesWithHits;
        summary.hits += hits.size();
        sink.ModuleHits(m, std::move(hits));
    }
}

} // namespace

} // namespace kesta
