#include "analysis/ConfigurationContents.h"

#include "config/CaptionTree.h"
#include "config/MDObTree.h"
#include "platform/Cp1251.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace kesta {

namespace {

// Serialises reads of the one compound file.
class LockedStream : public storage::Stream {
public:
    LockedStream(storage::Stream& stream, std::mutex& mutex) : stream_(stream), mutex_(mutex) {}
    uint64_t Size() const override { return stream_.Size(); }
    bool Read(char* buffer, uint64_t count, uint64_t& bytesRead) override {
        std::lock_guard lock(mutex_);
        return stream_.Read(buffer, count, bytesRead);
    }

private:
    storage::Stream& stream_;
    std::mutex& mutex_;
};

// Paths of every tree item, by the record it shows.
std::unordered_map<const MDObj*, std::string> PathsOf(const CaptionTree& captions) {
    std::unordered_map<const MDObj*, std::string> paths;
    std::vector<std::string> stack; // the path of each level being walked
    captions.ForEach([&](const CaptionTree::Item& item, int level) {
        if (level == 0) {
            stack.assign(1, std::string());
            if (item.data) paths.emplace(item.data, std::string());
            return;
        }
        const size_t depth = static_cast<size_t>(level);
        if (stack.size() < depth) stack.resize(depth); // a level with no top (never from FillTree)
        stack.resize(depth);
        std::string path = stack.back().empty() ? item.caption : stack.back() + "/" + item.caption;
        if (item.data) paths.emplace(item.data, path);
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

void RunOnThreads(size_t count, unsigned threads, const std::function<void(size_t)>& work) {
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    threads = static_cast<unsigned>(std::min<size_t>(threads, std::max<size_t>(1, count / 8)));
    std::atomic<size_t> next{0};
    auto loop = [&] {
        for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) work(i);
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(loop);
    loop();
    for (std::thread& t : pool) t.join();
}

std::vector<ModuleSource> ListModules(const MDObTree& tree, const CaptionTree& captions) {
    std::vector<ModuleSource> sources;
    std::unordered_set<std::string> seen;
    const ModuleAddress global{ModuleAddress::Kind::Global, MDObTree::kGlobalModuleNumber};
    if (MDNod* node = global.Find(tree)) {
        sources.push_back({global.ToString(), GlobalModulePath(), global.kind, node});
        seen.insert(sources.back().address);
    }
    const std::unordered_map<const MDObj*, std::string> paths = PathsOf(captions);
    captions.ForEach([&](const CaptionTree::Item& item, int) {
        if (!item.data || !item.data->stream) return;
        const std::optional<ModuleAddress> address = ModuleAddress::OfLeaf(tree, *item.data);
        if (!address) return;
        std::string text = address->ToString();
        if (!seen.insert(text).second) return;
        auto path = paths.find(item.data);
        sources.push_back({std::move(text), path != paths.end() ? path->second : item.caption,
                           address->kind, item.data->stream});
    });
    return sources;
}

std::vector<MetadataRecord> ListRecords(const MDObTree& tree, const CaptionTree& captions) {
    const std::unordered_map<const MDObj*, std::string> paths = PathsOf(captions);
    std::vector<MetadataRecord> records;
    records.reserve(tree.objects.size());
    std::unordered_map<const MDObj*, size_t> indexOf;
    std::unordered_set<std::string> taken;
    std::unordered_map<std::string, int> repeats;
    for (const MDObj* record : tree.objects) {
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
            const size_t nameEnd = nameBegin == std::string_view::npos ? nameBegin : header.find('"', nameBegin + 1);
            if (nameEnd != std::string_view::npos) r.name = header.substr(nameBegin + 1, nameEnd - nameBegin - 1);
        }
        std::string part = key.empty() ? std::string("?") : std::string(key);
        if (record->parent) {
            auto parent = indexOf.find(record->parent);
            if (parent != indexOf.end()) part = records[parent->second].identity + "/" + part;
        }
        std::string identity = part;
        for (int& n = repeats[part]; !taken.insert(identity).second;)
            identity = part + "#" + std::to_string(++n + 1);
        r.identity = std::move(identity);
        r.isObject = record->parent && IsNumber(key);
        r.properties = PropertiesOf(header);
        auto path = paths.find(record);
        if (path != paths.end()) r.path = path->second;
        indexOf.emplace(record, records.size());
        records.push_back(std::move(r));
    }
    return records;
}

void ReadModules(const std::vector<ModuleSource>& sources, unsigned threads,
                 const ModuleVisitor& visit) {
    std::mutex readMutex;
    RunOnThreads(sources.size(), threads, [&](size_t i) {
        MDNod* node = sources[i].node;
        if (!node || node->type != storage::kTypeStream || !node->stream) {
            visit(i, {}, "на месте модуля в файле не поток");
            return;
        }
        auto judge = [&](const mdextract& text) {
            std::string error;
            if (text.bytesRead < node->size)
                error = "поток модуля не читается: прочитано " + std::to_string(text.bytesRead) +
                        " байт из " + std::to_string(node->size);
            visit(i, error.empty() ? std::string_view(text.text.get(), text.length) : std::string_view(),
                  error);
        };
        if (node->extractor) { // read when the configuration opened (the global module)
            judge(*node->extractor);
            return;
        }
        LockedStream stream(*node->stream, readMutex);
        const mdextract text(&stream, node->size, !node->isModuleStream);
        judge(text);
    });
}

ConfigurationContents ReadConfigurationContents(const MDObTree& tree, const CaptionTree& captions,
                                                unsigned threads) {
    ConfigurationContents contents;
    contents.records = ListRecords(tree, captions);
    const std::vector<ModuleSource> sources = ListModules(tree, captions);
    contents.modules.resize(sources.size());
    ReadModules(sources, threads, [&](size_t i, std::string_view text, const std::string& error) {
        ModuleEntry& m = contents.modules[i];
        m.address = sources[i].address;
        m.path = sources[i].path;
        m.kind = sources[i].kind;
        m.text.assign(text);
        m.readable = error.empty();
        m.error = error;
    });
    return contents;
}

ConfigurationContents ExternalReportContents(std::string moduleText) {
    ConfigurationContents contents;
    ModuleEntry m;
    m.path = cp1251::FromUtf8("Модуль внешнего отчета");
    m.kind = ModuleAddress::Kind::Global;
    m.text = std::move(moduleText);
    contents.modules.push_back(std::move(m));
    return contents;
}

} // namespace kesta
