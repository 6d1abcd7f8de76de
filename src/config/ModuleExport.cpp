#include "config/ModuleExport.h"

#include "config/MDObTree.h"
#include "platform/Cp1251.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace kesta {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxComponent = 200;

// Serialises reads of the one compound file; inflating and writing run in
// parallel.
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

struct Job {
    fs::path file;
    MDNod* node = nullptr;
};

// Names of the children of one folder, unique among themselves.
class Siblings {
public:
    std::string Take(std::string name, std::string_view extension = {}) {
        std::string candidate = name + std::string(extension);
        for (int n = 2; !used_.insert(candidate).second; ++n)
            candidate = name + " (" + std::to_string(n) + ")" + std::string(extension);
        return candidate;
    }

private:
    std::set<std::string> used_;
};

// A folder inside the export's root: made when missing, refused when a file
// or a symbolic link stands there.
bool MakeFolder(const fs::path& path, std::string& error) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (status.type() == fs::file_type::directory) return true;
    if (status.type() != fs::file_type::not_found) {
        error = "на месте папки стоит другой файл или ссылка";
        return false;
    }
    if (fs::create_directory(path, ec) || fs::is_directory(fs::symlink_status(path))) return true;
    error = ec.message();
    return false;
}

bool WriteText(const fs::path& path, std::string_view cp1251Text, std::string& error) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (status.type() != fs::file_type::not_found && status.type() != fs::file_type::regular) {
        error = "на месте файла стоит папка или ссылка";
        return false;
    }
    // As the views show it: up to the first zero byte.
    cp1251Text = cp1251Text.substr(0, cp1251Text.find('\0'));
    std::string utf8;
    utf8.reserve(cp1251Text.size() * 2);
    cp1251::AppendUtf8(utf8, cp1251Text);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(utf8.data(), static_cast<std::streamsize>(utf8.size()));
    out.close();
    if (!out) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

std::string Display(const fs::path& dir, const fs::path& path) {
    return path.lexically_relative(dir).generic_string();
}

} // namespace

std::string SafeFileName(std::string_view utf8, bool extensionFollows) {
    std::string out;
    out.reserve(utf8.size());
    for (unsigned char c : utf8) {
        const bool refused = c < 0x20 || c == 0x7F || (c != 0 && std::strchr("/\\:*?\"<>|", c));
        out += refused ? '_' : static_cast<char>(c);
    }
    for (char& c : out) {
        if (c != '.') break;
        c = '_';
    }
    if (!extensionFollows)
        for (auto it = out.rbegin(); it != out.rend() && (*it == '.' || *it == ' '); ++it) *it = '_';
    if (out.size() > kMaxComponent) {
        size_t cut = kMaxComponent;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    if (out.empty()) out = "_";
    return out;
}

ExportReport ExportModules(const MDObTree& tree, const CaptionTree& captions, const fs::path& dir,
                           unsigned threads) {
    ExportReport report;
    std::string error;
    if (!MakeFolder(dir, error)) {
        report.errors.push_back(dir.string() + ": " + error);
        return report;
    }

    // Folder and file names, unique among siblings. The top-level records (the
    // "База: ..." nodes) stand for `dir` itself.
    const std::string globalName = cp1251::ToUtf8(cp1251::FromUtf8("Глобальный модуль"));
    std::map<const CaptionTree::Item*, Siblings> siblings;
    Siblings& top = siblings[nullptr];
    top.Take(globalName, ".txt");
    std::map<const CaptionTree::Item*, fs::path> folders;
    std::vector<Job> jobs;
    captions.ForEach([&](const CaptionTree::Item& item, int level) {
        if (level == 0) {
            folders[&item] = dir;
            return;
        }
        const CaptionTree::Item* parent = level == 1 ? nullptr : item.parent;
        Siblings& names = siblings[parent];
        const std::string caption = cp1251::ToUtf8(item.caption);
        const fs::path& parentFolder = folders[item.parent];
        if (item.data && item.data->stream) {
            jobs.push_back({parentFolder / names.Take(SafeFileName(caption, true), ".txt"),
                            item.data->stream});
        } else {
            folders[&item] = parentFolder / names.Take(SafeFileName(caption));
        }
    });

    if (!tree.globalText.empty()) {
        const fs::path file = dir / (globalName + ".txt");
        if (WriteText(file, tree.globalText, error))
            ++report.files;
        else
            report.errors.push_back(Display(dir, file) + ": " + error);
    }

    // Folders first, on this thread, only those that hold a module.
    std::set<fs::path> made;
    std::vector<bool> usable(jobs.size(), true);
    for (size_t i = 0; i < jobs.size(); ++i) {
        const fs::path folder = jobs[i].file.parent_path();
        std::vector<fs::path> chain;
        for (fs::path p = folder; p != dir && !made.count(p); p = p.parent_path()) chain.push_back(p);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if (!MakeFolder(*it, error)) {
                report.errors.push_back(Display(dir, *it) + ": " + error);
                usable[i] = false;
                break;
            }
            made.insert(*it);
        }
    }

    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    threads = static_cast<unsigned>(std::min<size_t>(threads, std::max<size_t>(1, jobs.size() / 8)));
    std::mutex readMutex, reportMutex;
    std::atomic<size_t> next{0};
    auto work = [&] {
        std::string jobError;
        for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
            if (!usable[i]) continue;
            const Job& job = jobs[i];
            MDNod* node = job.node;
            bool ok;
            if (node->extractor) {
                ok = WriteText(job.file, std::string_view(node->extractor->text.get(),
                                                          node->extractor->length),
                               jobError);
            } else if (node->type == storage::kTypeStream && node->stream) {
                LockedStream stream(*node->stream, readMutex);
                const mdextract text(&stream, node->size, !node->isModuleStream);
                ok = WriteText(job.file, std::string_view(text.text.get(), text.length), jobError);
            } else {
                ok = WriteText(job.file, {}, jobError);
            }
            std::lock_guard lock(reportMutex);
            if (ok)
                ++report.files;
            else
                report.errors.push_back(Display(dir, job.file) + ": " + jobError);
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    std::sort(report.errors.begin(), report.errors.end());
    return report;
}

} // namespace kesta
