#include "config/ModuleExport.h"

#include "config/ConfigurationModule.h"
#include "config/ExternalReport.h"
#include "config/MDObTree.h"
#include "config/ModuleAddress.h"
#include "config/mdextract.h"
#include "platform/Cp1251.h"
#include "platform/NameOrder.h"
#include "platform/Threads.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>

namespace kesta {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxComponent = 200;
// Real trees are a handful of levels deep; a damaged metadata text can nest
// records without end, and a path grows with every level.
constexpr int kMaxFolderDepth = 32;
const char kFolderBlocked[] = "на месте папки стоит другой файл или ссылка";
const char kFileIsLink[] = "на месте файла стоит ссылка";
const char kFileIsFolder[] = "на месте файла стоит папка";

// Names of the children of one folder, unique among themselves whatever the
// case of their letters, as file systems that ignore case (Windows, macOS)
// need them.
class Siblings {
public:
    std::string Take(const std::string& name, std::string_view extension = {}) {
        std::string candidate = name + std::string(extension);
        for (int n = 2; !used_.insert(Folded(candidate)).second; ++n)
            candidate = name + " (" + std::to_string(n) + ")" + std::string(extension);
        return candidate;
    }

private:
    static std::string Folded(const std::string& utf8) {
        std::string key = cp1251::FromUtf8(utf8);
        for (char& c : key) c = static_cast<char>(cp1251::Lower(static_cast<unsigned char>(c)));
        return key;
    }
    std::set<std::string> used_;
};

// Paths are UTF-8, relative to the export's folder, '/' between names: made
// into the system's paths on the threads that use them.
struct Folder {
    std::string path;
    int parent = -1;   // index of the enclosing folder; -1 for the export's root
    bool made = false; // set once, under the folder's once_flag
    std::string error;
};

struct Job {
    std::string file;
    MDNod* node = nullptr; // the module's stream node
    int folder = -1;
};

// A folder: made when missing, accepted when it is a real folder, refused
// when a file or a symbolic link stands there.
bool MakeFolder(const fs::path& path, std::string& error) {
    switch (platform::MakeFolder(path, error)) {
    case platform::WriteStatus::Ok: return true;
    case platform::WriteStatus::Failed: return false;
    default: error = kFolderBlocked; return false;
    }
}

// Writes the text, up to its first zero byte (as the views show it), as
// UTF-8: a new file renamed over the name, so that a hard link in the file's
// place is replaced and a symbolic link refused, never written through.
// `buffer` is the caller's, grown as needed and kept for the next text; the
// file is written with one call, its size known before it is made.
bool WriteText(const fs::path& path, std::string_view cp1251Text, TextBuffer& buffer, std::string& error) {
    cp1251Text = cp1251Text.substr(0, cp1251Text.find('\0'));
    const uint64_t needed = uint64_t{cp1251Text.size()} * 3 + 8;
    if (buffer.capacity < needed) {
        buffer.bytes.reset();
        buffer.bytes.reset(new char[needed]);
        buffer.capacity = needed;
    }
    const size_t size = cp1251::Utf8Into(cp1251Text, buffer.bytes.get());
    switch (platform::WriteFileAnew(path, std::string_view(buffer.bytes.get(), size), error)) {
    case platform::WriteStatus::Ok: return true;
    case platform::WriteStatus::LinkInPlace: error = kFileIsLink; return false;
    case platform::WriteStatus::FolderInPlace: error = kFileIsFolder; return false;
    default: return false;
    }
}

std::string Display(const fs::path& dir, const fs::path& path) {
    const std::u8string relative = path.lexically_relative(dir).generic_u8string();
    return std::string(relative.begin(), relative.end());
}

// The length of the device name that `name` starts with when Windows would
// take the name for that device ("CON", "nul.txt", "COM1 .x", "LPT¹"); 0
// for any other name. Such a name opens the device, not a file, in every
// folder of a Windows system.
size_t ReservedDeviceLength(std::string_view name) {
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    if (base.size() < 3 || base.size() > 7) return 0;
    std::string upper(base);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (upper == device) return base.size();
    const std::string_view prefix = std::string_view(upper).substr(0, 3);
    if (prefix != "COM" && prefix != "LPT") return 0;
    const std::string_view number = std::string_view(upper).substr(3);
    const bool digit = number.size() == 1 && number[0] >= '1' && number[0] <= '9';
    const bool superscript = number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
    return digit || superscript ? base.size() : 0;
}

// A path component from a UTF-8 name.
fs::path Part(const std::string& utf8) { return platform::PathFromUtf8(utf8); }

} // namespace

std::string SafeFileName(std::string_view utf8, bool extensionFollows) {
    std::string out;
    out.reserve(utf8.size());
    for (char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        const bool refused = c < 0x20 || c == 0x7F || (c != 0 && std::strchr("/\\:*?\"<>|", c));
        out += refused ? '_' : static_cast<char>(c);
    }
    for (char& c : out) {
        if (c != '.') break;
        c = '_';
    }
    if (const size_t device = ReservedDeviceLength(out)) out.insert(device, 1, '_');
    if (out.size() > kMaxComponent) {
        size_t cut = kMaxComponent;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    if (!extensionFollows)
        for (auto it = out.rbegin(); it != out.rend() && (*it == '.' || *it == ' '); ++it) *it = '_';
    if (out.empty()) out = "_";
    return out;
}

ExportReport ExportModules(const MDObTree& tree, const CaptionTree& captions, const fs::path& dir,
                           unsigned threads) {
    ExportReport report;
    std::string error;
    if (!MakeFolder(dir, error)) {
        report.errors.push_back(platform::PathToUtf8(dir) + ": " + error);
        report.failedModules = ConfigurationModules(tree).size();
        return report;
    }
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);

    // Names, unique among siblings, for the folders that hold modules and for
    // the modules; a folder is named when its first module comes up, so
    // records without modules cost nothing. The top-level records (the
    // "База: ..." nodes) stand for `dir` itself.
    const std::string globalName = cp1251::ToUtf8(cp1251::FromUtf8("Глобальный модуль"));
    using Item = CaptionTree::Item;
    std::unordered_map<const Item*, int> folderOf;
    std::vector<Folder> folders;
    std::vector<Siblings> siblings(1); // by folder index + 1: `dir` first
    std::vector<Job> jobs;
    auto namesIn = [&](int folder) -> Siblings& { return siblings[static_cast<size_t>(folder + 1)]; };
    auto pathIn = [&](int folder, const std::string& name) {
        return folder < 0 ? name : folders[static_cast<size_t>(folder)].path + "/" + name;
    };
    const std::string globalFile = namesIn(-1).Take(globalName, ".txt");
    if (const ModuleSlots* global = tree.slots.Find(MDObTree::kGlobalModuleNumber);
        global && global->moduleText)
        jobs.push_back({globalFile, global->moduleText, -1});

    // The folder of a non-top-level item, named on first use.
    auto folderIndex = [&](const Item* item, auto& self) -> int {
        if (!item->parent) return -1;
        if (auto it = folderOf.find(item); it != folderOf.end()) return it->second;
        const int parent = self(item->parent, self);
        Folder folder;
        folder.path = pathIn(parent, namesIn(parent).Take(SafeFileName(cp1251::ToUtf8(item->caption))));
        folder.parent = parent;
        folders.push_back(std::move(folder));
        siblings.emplace_back();
        return folderOf[item] = static_cast<int>(folders.size() - 1);
    };
    captions.ForEach([&](const Item& item, int level) {
        // A module shown under a reference entry is written once, under its owner.
        if (level == 0 || !item.data || !item.data->stream || item.data->throughReference) return;
        if (level - 1 > kMaxFolderDepth) {
            ++report.failedModules;
            report.errors.push_back(SafeFileName(cp1251::ToUtf8(item.caption), true) +
                                    ".txt: вложен глубже " + std::to_string(kMaxFolderDepth) +
                                    " папок, не записан");
            return;
        }
        const int folder = folderIndex(item.parent, folderIndex);
        const std::string name =
            namesIn(folder).Take(SafeFileName(cp1251::ToUtf8(item.caption), true), ".txt");
        jobs.push_back({pathIn(folder, name), item.data->stream, folder});
    });

    // Each folder is made once, by the first thread that has a module for
    // it, after the folders around it: made while other threads inflate, the
    // folders of one parent are seldom made at the same moment (the system
    // makes the names of one folder one at a time).
    std::unique_ptr<std::once_flag[]> folderOnce(new std::once_flag[folders.size()]);
    auto makeFolder = [&](int index, auto& self) -> bool {
        if (index < 0) return true;
        Folder& f = folders[static_cast<size_t>(index)];
        std::call_once(folderOnce[static_cast<size_t>(index)],
                       [&] { f.made = self(f.parent, self) && MakeFolder(dir / Part(f.path), f.error); });
        return f.made;
    };

    // A thread takes a few modules at a time and reads them from the file,
    // under one lock unless the streams may be read by several threads at
    // once; it inflates and writes them outside the lock, into buffers it
    // keeps for the next modules.
    constexpr size_t kBatch = 8;
    struct Worker {
        StreamBytes read[kBatch];
        TextBuffer text, utf8;
    };
    const size_t batches = (jobs.size() + kBatch - 1) / kBatch;
    std::vector<Worker> workers(ThreadsFor(batches, threads, 2));
    std::mutex readMutex, reportMutex;
    RunOnWorkers(
        batches, threads,
        [&](size_t batch, unsigned worker) {
            Worker& w = workers[worker];
            const size_t first = batch * kBatch, count = std::min(kBatch, jobs.size() - first);
            bool fresh[kBatch] = {};
            bool inParallel = true;
            for (size_t k = 0; k < count; ++k) {
                const MDNod* node = jobs[first + k].node;
                fresh[k] = !node->extractor && node->IsStream();
                inParallel = inParallel && (!fresh[k] || node->Data().ReadsInParallel());
            }
            {
                std::unique_lock lock(readMutex, std::defer_lock);
                if (!inParallel) lock.lock();
                for (size_t k = 0; k < count; ++k)
                    if (fresh[k]) {
                        storage::ElementStream data = jobs[first + k].node->Data();
                        ReadStreamBytes(data, jobs[first + k].node->size, w.read[k]);
                    }
            }
            for (size_t k = 0; k < count; ++k) {
                const Job& job = jobs[first + k];
                std::string jobError;
                bool ok = false;
                std::optional<Damage> damage;
                // A text read before is taken as it is; any other is read here
                // and not kept: an export keeps a few modules a thread in memory.
                std::string_view text;
                if (const mdextract* kept = job.node->extractor.get()) {
                    text = std::string_view(kept->text.get(), kept->length);
                    damage = tree.ModuleDamage(job.node, kept);
                } else if (fresh[k]) {
                    const StreamBytes& read = w.read[k];
                    const ExtractedText extracted = ExtractStreamBytes(w.read[k], !job.node->isModuleStream,
                                                                       mdextract::kMaxInflatedSize, w.text);
                    text = std::string_view(extracted.text, extracted.length);
                    damage = tree.ModuleDamage(job.node, extracted.damage, read.size, read.bytesRead,
                                               extracted.length, mdextract::kMaxInflatedSize);
                } else {
                    damage = tree.StorageInPlaceOfModule(job.node);
                }
                const bool readable = !damage || damage->TextCut();
                const bool folderMade = makeFolder(job.folder, makeFolder);
                if (!readable) {
                    ok = true; // nothing to write, nothing failed to be written
                } else if (!folderMade) {
                    jobError = "папка не создана";
                } else {
                    ok = WriteText(dir / Part(job.file), text, w.utf8, jobError);
                }
                std::lock_guard lock(reportMutex);
                if (damage) report.damage.push_back(std::move(*damage));
                if (!ok) {
                    ++report.failedModules;
                    report.errors.push_back(job.file + ": " + jobError);
                } else if (readable) {
                    ++report.files;
                }
            }
        },
        2);
    for (const Folder& f : folders)
        if (!f.error.empty()) report.errors.push_back(f.path + ": " + f.error);
    // The lines start with the file names: in the order of names, and lines
    // equal in that order by their bytes, whatever order the threads met them in.
    std::vector<std::pair<std::string, std::string>> keyed;
    for (std::string& line : report.errors) keyed.emplace_back(cp1251::FromUtf8(line), std::move(line));
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        const int byName = CompareNames(a.first, b.first);
        return byName != 0 ? byName < 0 : a.second < b.second;
    });
    for (size_t i = 0; i < keyed.size(); ++i) report.errors[i] = std::move(keyed[i].second);
    SortByPlace(report.damage);
    return report;
}

ExportReport ExportText(std::string_view cp1251Text, const fs::path& dir, std::string_view utf8Name) {
    ExportReport report;
    std::string error;
    const fs::path file = dir / Part(SafeFileName(utf8Name, true) + ".txt");
    TextBuffer buffer;
    if (!MakeFolder(dir, error)) {
        report.errors.push_back(platform::PathToUtf8(dir) + ": " + error);
    } else if (!WriteText(file, cp1251Text, buffer, error)) {
        report.errors.push_back(Display(dir, file) + ": " + error);
    } else {
        report.files = 1;
        return report;
    }
    report.failedModules = 1;
    return report;
}

ExportReport ExportExternalReport(const std::string& path, const fs::path& dir) {
    std::vector<Damage> damage;
    bool present = false;
    const std::optional<std::string> text = ReadExternalReportModule(path, &damage, &present);
    const bool lost = std::any_of(damage.begin(), damage.end(), [](const Damage& d) {
        return d.module == ModuleAddress::Report().ToString() && !d.TextCut();
    });
    ExportReport report;
    if (text || (present && !lost))
        report = ExportText(text.value_or(std::string()), dir, "Модуль внешнего отчета");
    report.damage = std::move(damage);
    SortByPlace(report.damage);
    return report;
}

} // namespace kesta
