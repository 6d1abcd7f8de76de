#include "analysis/ConfigurationContents.h"

#include "config/CaptionTree.h"
#include "config/LockedStream.h"
#include "config/MDObTree.h"
#include "platform/Cp1251.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace kesta {

namespace {

// Tree paths of the records (by their index in tree.objects) and of the
// module leaves (in the tree's order), each computed once from its parent's.
struct TreePaths {
    std::unordered_map<const MDObj*, uint32_t> index; // a record's index in tree.objects, when needed
    std::vector<std::string> records;
    std::vector<std::pair<const CaptionTree::Item*, std::string>> leaves;
};

TreePaths PathsOf(const MDObTree& tree, const CaptionTree& captions) {
    TreePaths paths;
    paths.records.resize(tree.objects.size());
    // The tree shows the records in the order of tree.objects (each record's
    // module leaves right after it); the index is built only if it does not.
    size_t next = 0;
    std::vector<std::string> stack; // the paths of the items being walked, by level
    captions.ForEach([&](const CaptionTree::Item& item, int level) {
        const size_t depth = static_cast<size_t>(level);
        stack.resize(std::min(stack.size(), depth));
        while (stack.size() < depth) stack.emplace_back(); // a level without its parent (never from FillTree)
        std::string path;
        if (level > 0) path = stack.back().empty() ? item.caption : stack.back() + "/" + item.caption;
        if (item.data && item.data->stream) {
            paths.leaves.emplace_back(&item, std::move(path));
            stack.emplace_back();
            return;
        }
        if (item.data) {
            if (next < tree.objects.size() && tree.objects[next] == item.data) {
                paths.records[next++] = path;
            } else {
                if (paths.index.empty())
                    for (size_t i = 0; i < tree.objects.size(); ++i)
                        paths.index.emplace(tree.objects[i], static_cast<uint32_t>(i));
                auto found = paths.index.find(item.data);
                if (found != paths.index.end() && paths.records[found->second].empty())
                    paths.records[found->second] = path;
            }
        }
        stack.push_back(std::move(path));
    });
    return paths;
}

// The header after the name: after the second quoted value, without the
// separators and blanks at its ends.
std::string PropertiesOf(std::string_view header) {
    size_t quotes = 0, i = 0;
    for (; i < header.size() && quotes < 4; ++i) quotes += header[i] == '"';
    std::string_view rest = quotes == 4 ? header.substr(i) : std::string_view();
    auto separator = [](char c) { return c == ',' || c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!rest.empty() && separator(rest.front())) rest.remove_prefix(1);
    while (!rest.empty() && separator(rest.back())) rest.remove_suffix(1);
    return std::string(rest);
}

bool IsNumber(std::string_view key) {
    return !key.empty() && key.find_first_not_of("0123456789") == std::string_view::npos;
}

const std::string& GlobalModulePath() {
    static const std::string path = cp1251::FromUtf8("Глобальный модуль");
    return path;
}

} // namespace

namespace {

std::vector<ModuleSource> ListModules(const MDObTree& tree, const TreePaths& paths) {
    std::vector<ModuleSource> sources;
    std::unordered_set<std::string> seen;
    const ModuleAddress global{ModuleAddress::Kind::Global, MDObTree::kGlobalModuleNumber};
    if (MDNod* node = global.Find(tree)) {
        sources.push_back({global.ToString(), GlobalModulePath(), global.kind, node});
        seen.insert(sources.back().address);
    }
    for (const auto& [item, path] : paths.leaves) {
        const std::optional<ModuleAddress> address = ModuleAddress::OfLeaf(tree, *item->data);
        if (!address) continue;
        std::string text = address->ToString();
        if (!seen.insert(text).second) continue;
        sources.push_back({std::move(text), path, address->kind, item->data->stream});
    }
    return sources;
}

std::vector<MetadataRecord> ListRecords(const MDObTree& tree, TreePaths& paths) {
    std::vector<MetadataRecord> records;
    records.reserve(tree.objects.size()); // never reallocated: `taken` views their identities
    std::unordered_set<std::string_view> taken;
    taken.reserve(tree.objects.size());
    std::unordered_map<std::string, int> repeats;
    std::vector<size_t> open; // indices of the records enclosing the current one
    for (size_t i = 0; i < tree.objects.size(); ++i) {
        const MDObj* record = tree.objects[i];
        MetadataRecord r;
        // The record's fields keep only their first bytes: the header has the
        // key and the name whole.
        std::string_view key = record->Key();
        r.name = record->Name();
        const std::string_view header = record->header;
        if (header.size() > 1 && header[0] == '"') {
            const size_t keyEnd = header.find('"', 1);
            if (keyEnd != std::string_view::npos) key = header.substr(1, keyEnd - 1);
            const size_t nameBegin = keyEnd == std::string_view::npos ? keyEnd : header.find('"', keyEnd + 1);
            const size_t nameEnd =
                nameBegin == std::string_view::npos ? nameBegin : header.find('"', nameBegin + 1);
            if (nameEnd != std::string_view::npos)
                r.name = header.substr(nameBegin + 1, nameEnd - nameBegin - 1);
        }
        // The records come in the order of their "{": a record's parent is
        // the nearest earlier record still open.
        while (!open.empty() && tree.objects[open.back()] != record->parent) open.pop_back();
        std::string part;
        if (record->parent && !open.empty()) part = records[open.back()].identity + "/";
        open.push_back(i);
        part += key.empty() ? std::string_view("?") : key;
        r.identity = part;
        if (taken.count(r.identity)) {
            int& n = repeats[part]; // repeated keys number on from where they stopped
            do r.identity = part + "#" + std::to_string(++n + 1);
            while (taken.count(r.identity));
        }
        r.isObject = record->parent && IsNumber(key);
        r.properties = PropertiesOf(header);
        r.path = std::move(paths.records[i]);
        records.push_back(std::move(r));
        taken.insert(records.back().identity);
    }
    return records;
}

} // namespace

std::vector<ModuleSource> ListModules(const MDObTree& tree, const CaptionTree& captions) {
    return ListModules(tree, PathsOf(tree, captions));
}

std::vector<MetadataRecord> ListRecords(const MDObTree& tree, const CaptionTree& captions) {
    TreePaths paths = PathsOf(tree, captions);
    return ListRecords(tree, paths);
}

namespace {

// Room for module texts, handed out in slices of large shared chunks so that
// thousands of texts cost a few allocations. Slices are claimed under a lock
// and filled outside it.
class TextArena {
public:
    static constexpr size_t kChunk = size_t{4} << 20;

    std::shared_ptr<char[]> Claim(size_t size) {
        if (size > kChunk / 4) return std::shared_ptr<char[]>(new char[size]);
        std::lock_guard lock(mutex_);
        if (!chunk_ || kChunk - used_ < size) {
            chunk_.reset(new char[kChunk]);
            used_ = 0;
        }
        std::shared_ptr<char[]> slice(chunk_, chunk_.get() + used_);
        used_ += size;
        return slice;
    }

private:
    std::mutex mutex_;
    std::shared_ptr<char[]> chunk_;
    size_t used_ = 0;
};

ModuleEntry ReadModuleInto(const ModuleSource& source, std::mutex& readMutex, TextArena* arena) {
    ModuleEntry m;
    m.address = source.address;
    m.path = source.path;
    m.kind = source.kind;
    MDNod* node = source.node;
    if (!node || !node->IsStream()) {
        m.readable = false;
        m.error = "на месте модуля в файле не поток";
        return m;
    }
    // The extractor's buffer is sized for the worst case of inflating: the
    // text is kept in a copy of its own size.
    auto take = [&](const mdextract& text) {
        if (text.bytesRead < node->size) {
            m.readable = false;
            m.error = "поток модуля не читается: прочитано " + std::to_string(text.bytesRead) + " байт из " +
                      std::to_string(node->size);
            return;
        }
        std::shared_ptr<char[]> copy =
            arena ? arena->Claim(text.length + 1) : std::shared_ptr<char[]>(new char[text.length + 1]);
        text.GetText(copy.get(), nullptr);
        m.text = std::string_view(copy.get(), text.length);
        m.owner = std::move(copy);
    };
    if (node->extractor) { // read when the configuration opened (the global module)
        take(*node->extractor);
        return m;
    }
    storage::ElementStream data = node->Data();
    LockedStream stream(data, readMutex);
    take(mdextract(&stream, node->size, !node->isModuleStream));
    return m;
}

} // namespace

ModuleEntry ReadModule(const ModuleSource& source, std::mutex& readMutex) {
    return ReadModuleInto(source, readMutex, nullptr);
}

void ReadModules(const std::vector<ModuleSource>& sources, unsigned threads, const ModuleVisitor& visit) {
    std::mutex readMutex;
    RunOnThreads(sources.size(), threads, [&](size_t i) {
        const ModuleEntry m = ReadModule(sources[i], readMutex);
        visit(i, m.text, m.error);
    });
}

ConfigurationContents ReadConfigurationContents(const MDObTree& tree, const CaptionTree& captions,
                                                unsigned threads) {
    ConfigurationContents contents;
    TreePaths paths = PathsOf(tree, captions);
    const std::vector<ModuleSource> sources = ListModules(tree, paths);
    contents.records = ListRecords(tree, paths);
    contents.modules.resize(sources.size());
    std::mutex readMutex;
    TextArena arena;
    RunOnThreads(sources.size(), threads,
                 [&](size_t i) { contents.modules[i] = ReadModuleInto(sources[i], readMutex, &arena); });
    return contents;
}

namespace {

// A module stream's stored bytes, read whole; empty `bytes` when the node is
// not a plain stream of a sensible size (then it is only read the usual way).
struct Stored {
    std::unique_ptr<char[]> bytes;
    uint64_t got = 0;
    bool ok = false;
};

Stored ReadStored(const ModuleSource& source, std::mutex& readMutex) {
    Stored s;
    const MDNod* node = source.node;
    if (!node || !node->IsStream() || node->extractor || node->size > mdextract::kFirstReadSize) return s;
    s.bytes.reset(new char[node->size + 1]);
    std::lock_guard lock(readMutex);
    s.ok = node->Data().Read(s.bytes.get(), node->size, s.got);
    return s;
}

} // namespace

ContentsPair ReadContentsForComparison(const MDObTree& treeA, const CaptionTree& captionsA,
                                       const MDObTree& treeB, const CaptionTree& captionsB,
                                       unsigned threads) {
    ContentsPair pair;
    std::vector<ModuleSource> sourcesA, sourcesB;
    {
        TreePaths pathsB;
        std::thread other([&] {
            pathsB = PathsOf(treeB, captionsB);
            sourcesB = ListModules(treeB, pathsB);
            pair.b.records = ListRecords(treeB, pathsB);
        });
        TreePaths pathsA = PathsOf(treeA, captionsA);
        sourcesA = ListModules(treeA, pathsA);
        pair.a.records = ListRecords(treeA, pathsA);
        other.join();
    }
    pair.a.modules.resize(sourcesA.size());
    pair.b.modules.resize(sourcesB.size());

    // The partner in A of every module of B, by address (mostly in the same order).
    std::vector<size_t> partner(sourcesB.size(), SIZE_MAX);
    {
        std::unordered_map<std::string_view, size_t> byAddress;
        size_t next = 0;
        for (size_t j = 0; j < sourcesB.size(); ++j) {
            if (next < sourcesA.size() && sourcesA[next].address == sourcesB[j].address) {
                partner[j] = next++;
                continue;
            }
            if (byAddress.empty())
                for (size_t i = 0; i < sourcesA.size(); ++i) byAddress.emplace(sourcesA[i].address, i);
            auto found = byAddress.find(sourcesB[j].address);
            if (found != byAddress.end()) {
                partner[j] = found->second;
                next = found->second + 1;
            }
        }
    }
    std::vector<char> pairedA(sourcesA.size());
    for (size_t i : partner)
        if (i != SIZE_MAX) pairedA[i] = 1;

    std::mutex mutexA, mutexB;
    TextArena arenaA, arenaB;
    // Stored bytes are compared first, on this thread (reads of one file take
    // turns, and threads measured slower here), and dropped at once; what
    // differs, and what has no partner, is read again whole afterwards. A
    // damaged file that declares huge streams thus costs one buffer a side.
    struct Job {
        size_t i = SIZE_MAX, j = SIZE_MAX; // A's and B's module, or SIZE_MAX
    };
    std::vector<char> same(sourcesB.size());
    for (size_t j = 0; j < sourcesB.size(); ++j) {
        const size_t i = partner[j];
        if (i == SIZE_MAX) continue;
        const Stored storedA = ReadStored(sourcesA[i], mutexA);
        const Stored storedB = ReadStored(sourcesB[j], mutexB);
        same[j] = storedA.bytes && storedB.bytes && storedA.ok && storedB.ok &&
                  storedA.got == sourcesA[i].node->size && storedB.got == sourcesB[j].node->size &&
                  storedA.got == storedB.got &&
                  sourcesA[i].node->isModuleStream == sourcesB[j].node->isModuleStream &&
                  std::memcmp(storedA.bytes.get(), storedB.bytes.get(), storedA.got) == 0;
    }
    std::vector<Job> jobs;
    for (size_t j = 0; j < sourcesB.size(); ++j) {
        const size_t i = partner[j];
        if (!same[j]) {
            jobs.push_back({i, j});
            continue;
        }
        for (auto [m, source] :
             {std::pair{&pair.a.modules[i], &sourcesA[i]}, {&pair.b.modules[j], &sourcesB[j]}}) {
            m->address = source->address;
            m->path = source->path;
            m->kind = source->kind;
            m->sameStoredBytes = true;
        }
    }
    for (size_t i = 0; i < sourcesA.size(); ++i)
        if (!pairedA[i]) jobs.push_back({i, SIZE_MAX});

    // A few hundred modules inflate in milliseconds: threads would cost more.
    RunOnThreads(jobs.size(), jobs.size() < 256 ? 1 : threads, [&](size_t k) {
        const Job& job = jobs[k];
        if (job.i != SIZE_MAX) pair.a.modules[job.i] = ReadModuleInto(sourcesA[job.i], mutexA, &arenaA);
        if (job.j != SIZE_MAX) pair.b.modules[job.j] = ReadModuleInto(sourcesB[job.j], mutexB, &arenaB);
    });
    return pair;
}

ConfigurationContents ExternalReportContents(std::string moduleText) {
    ConfigurationContents contents;
    ModuleEntry m;
    m.path = cp1251::FromUtf8("Модуль внешнего отчета");
    m.kind = ModuleAddress::Kind::Global;
    auto owner = std::make_shared<std::string>(std::move(moduleText));
    m.text = *owner;
    m.owner = std::shared_ptr<const char[]>(owner, owner->data());
    contents.modules.push_back(std::move(m));
    return contents;
}

} // namespace kesta
