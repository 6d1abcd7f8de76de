#include "analysis/ConfigurationContents.h"

#include "config/CaptionTree.h"
#include "config/ConfigurationModule.h"
#include "config/LockedStream.h"
#include "config/MDObTree.h"
#include "platform/Cp1251.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace kesta {

namespace {

const std::string& GlobalModulePath() {
    static const std::string path = cp1251::FromUtf8("Глобальный модуль");
    return path;
}

const std::string& Ellipsis() {
    static const std::string text = cp1251::FromUtf8("…");
    return text;
}

bool IsNumber(std::string_view key) {
    return !key.empty() && key.find_first_not_of("0123456789") == std::string_view::npos;
}

// The key and the name of a record whole: the record's fields keep only
// their first bytes, its header has them whole.
std::pair<std::string_view, std::string_view> KeyAndName(const MDObj& record) {
    std::string_view key = record.Key(), name = record.Name();
    const std::string_view header = record.header;
    if (header.size() > 1 && header[0] == '"') {
        const size_t keyEnd = header.find('"', 1);
        if (keyEnd != std::string_view::npos) key = header.substr(1, keyEnd - 1);
        const size_t nameBegin = keyEnd == std::string_view::npos ? keyEnd : header.find('"', keyEnd + 1);
        const size_t nameEnd =
            nameBegin == std::string_view::npos ? nameBegin : header.find('"', nameBegin + 1);
        if (nameEnd != std::string_view::npos) name = header.substr(nameBegin + 1, nameEnd - nameBegin - 1);
    }
    return {key, name};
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

// The rows of the records (by their index in tree.objects) and, for the
// leaves of the modules' owners, their captions and their records' rows.
struct TreeRows {
    std::vector<TreeRow> rows;
    std::unordered_map<const MDObj*, std::pair<std::string_view, uint32_t>> leaves; // views into `captions`
};

TreeRows RowsOf(const MDObTree& tree, const CaptionTree& captions) {
    TreeRows out;
    std::vector<TreeRow>& rows = out.rows;
    rows.resize(tree.objects.size());
    // The records come in the order of their "{": a record's parent is the
    // nearest earlier record still open.
    std::vector<uint32_t> open;
    for (uint32_t i = 0; i < rows.size(); ++i) {
        const MDObj* record = tree.objects[i];
        while (!open.empty() && tree.objects[open.back()] != record->parent) open.pop_back();
        TreeRow& row = rows[i];
        row.parent = open.empty() ? kNoRow : open.back();
        row.depth = static_cast<uint32_t>(open.size());
        row.anchor = row.depth <= kPathHead ? i : rows[row.parent].anchor;
        open.push_back(i);
    }
    // The tree shows the records in the order of tree.objects (each record's
    // module leaves right after it); the index is built only if it does not.
    std::unordered_map<const MDObj*, uint32_t> index;
    uint32_t next = 0;
    std::vector<uint32_t> rowAt; // by level: the row of the item being walked
    captions.ForEach([&](const CaptionTree::Item& item, int level) {
        const size_t depth = static_cast<size_t>(level);
        rowAt.resize(std::min(rowAt.size(), depth));
        while (rowAt.size() < depth)
            rowAt.push_back(kNoRow); // a level without its parent (never from FillTree)
        uint32_t row = kNoRow;
        if (item.data && item.data->stream) {
            if (!item.data->throughReference)
                out.leaves.emplace(item.data, std::pair{std::string_view(item.caption),
                                                        rowAt.empty() ? kNoRow : rowAt.back()});
        } else if (item.data) {
            if (next < rows.size() && tree.objects[next] == item.data) {
                row = next++;
            } else {
                if (index.empty())
                    for (uint32_t i = 0; i < rows.size(); ++i) index.emplace(tree.objects[i], i);
                if (auto found = index.find(item.data); found != index.end()) row = found->second;
            }
            if (row != kNoRow) rows[row].caption = item.caption;
        }
        rowAt.push_back(row);
    });
    return out;
}

std::vector<ModuleSource> ListModules(const MDObTree& tree, const TreeRows& rows) {
    std::vector<ModuleSource> sources;
    for (const ConfigurationModule& m : ConfigurationModules(tree)) {
        if (!m.leaf) {
            sources.push_back({m.address.ToString(), GlobalModulePath(), kNoRow, m.address.kind, m.node});
            continue;
        }
        const auto found = rows.leaves.find(m.leaf);
        if (found == rows.leaves.end()) continue; // not shown by the caption tree
        const auto [caption, owner] = found->second;
        std::string path = PathOf(rows.rows, owner);
        if (!path.empty()) path += '/';
        path += caption;
        sources.push_back({m.address.ToString(), std::move(path), owner, m.address.kind, m.node});
    }
    return sources;
}

// The objects of the metadata text, with their identities and the numbers
// their reference entries name.
std::vector<MetadataRecord> RecordsOf(const MDObTree& tree) {
    std::vector<MetadataRecord> records;
    std::unordered_map<std::string, uint32_t> taken; // identities given, with their repeats
    struct Open {
        const MDObj* record;
        std::string_view key;
        std::string_view category; // the kind of a numbered record below it
        bool inReference;          // it, or a record around it, lies inside "Refers"
        uint32_t object;           // the object holding it, outside references; kNoRow when none
    };
    std::vector<Open> open;
    for (uint32_t i = 0; i < tree.objects.size(); ++i) {
        const MDObj* record = tree.objects[i];
        while (!open.empty() && open.back().record != record->parent) open.pop_back();
        const Open* up = open.empty() ? nullptr : &open.back();
        const auto [key, name] = KeyAndName(*record);
        const bool numbered = IsNumber(key);
        Open here{record, key, up ? up->category : std::string_view(),
                  up && (up->inReference || up->key == "Refers"), up ? up->object : kNoRow};
        if (!numbered) here.category = key;
        if (numbered && up && here.inReference) {
            if (here.object != kNoRow) {
                std::string& references = records[here.object].references;
                if (!references.empty()) references += ',';
                references += key;
            }
        } else if (numbered && up) {
            MetadataRecord r;
            r.identity = std::string(here.category) + "/" + std::string(key);
            const uint32_t repeat = ++taken[r.identity];
            if (repeat > 1) r.identity += "#" + std::to_string(repeat);
            r.name = name;
            r.properties = PropertiesOf(record->header);
            r.row = i;
            records.push_back(std::move(r));
            here.object = static_cast<uint32_t>(records.size() - 1);
        }
        open.push_back(here);
    }
    return records;
}

} // namespace

std::string PathOf(const std::vector<TreeRow>& rows, uint32_t row) {
    if (row >= rows.size() || rows[row].depth == 0) return {};
    auto join = [&](uint32_t from, uint32_t levels) {
        std::vector<const std::string*> parts;
        for (uint32_t r = from; r != kNoRow && parts.size() < levels && rows[r].depth > 0; r = rows[r].parent)
            parts.push_back(&rows[r].caption);
        std::string path;
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
            if (!path.empty()) path += '/';
            path += **it;
        }
        return path;
    };
    const TreeRow& shown = rows[row];
    if (shown.depth <= kPathLevels) return join(row, kPathLevels);
    return join(shown.anchor, kPathHead) + "/" + Ellipsis() + "/" + join(row, kPathLevels - kPathHead - 1);
}

std::vector<ModuleSource> ListModules(const MDObTree& tree, const CaptionTree& captions) {
    return ListModules(tree, RowsOf(tree, captions));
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
    m.ownerRow = source.ownerRow;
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
        m.intact = text.damage == DamageKind::None;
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
        visit(i, m.text, m.error, m.intact);
    });
}

ConfigurationContents ReadConfigurationContents(const MDObTree& tree, const CaptionTree& captions,
                                                unsigned threads) {
    ConfigurationContents contents;
    TreeRows rows = RowsOf(tree, captions);
    const std::vector<ModuleSource> sources = ListModules(tree, rows);
    contents.rows = std::move(rows.rows);
    contents.records = RecordsOf(tree);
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
        // Any exception of the other thread is taken over by this one.
        std::exception_ptr failed;
        std::thread other([&] {
            try {
                TreeRows rowsB = RowsOf(treeB, captionsB);
                sourcesB = ListModules(treeB, rowsB);
                pair.b.rows = std::move(rowsB.rows);
                pair.b.records = RecordsOf(treeB);
            } catch (...) {
                failed = std::current_exception();
            }
        });
        try {
            TreeRows rowsA = RowsOf(treeA, captionsA);
            sourcesA = ListModules(treeA, rowsA);
            pair.a.rows = std::move(rowsA.rows);
            pair.a.records = RecordsOf(treeA);
        } catch (...) {
            other.join();
            throw;
        }
        other.join();
        if (failed) std::rethrow_exception(failed);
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
            m->ownerRow = source->ownerRow;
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
