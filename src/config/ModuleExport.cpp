#include "config/ModuleExport.h"

#include "config/LockedStream.h"
#include "config/MDObTree.h"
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

struct Folder {
    fs::path path;
    int parent = -1; // index of the enclosing folder; -1 for the export's root
    int depth = 0;
    bool made = false;
    std::string error;
};

struct Job {
    fs::path file;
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
bool WriteText(const fs::path& path, std::string_view cp1251Text, std::string& error) {
    cp1251Text = cp1251Text.substr(0, cp1251Text.find('\0'));
    // One buffer per thread, grown as needed: no allocation per module.
    thread_local std::unique_ptr<char[]> buffer;
    thread_local size_t capacity = 0;
    if (capacity < cp1251Text.size() * 3 + 8) {
        capacity = cp1251Text.size() * 3 + 8;
        buffer.reset(new char[capacity]);
    }
    const size_t size = cp1251::Utf8Into(cp1251Text, buffer.get());
    switch (platform::WriteFileAnew(path, std::string_view(buffer.get(), size), error)) {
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
        const ModuleSlots* global = tree.slots.Find(MDObTree::kGlobalModuleNumber);
        report.failedModules = tree.leaves.size() + (global && global->moduleText);
        return report;
    }
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);

    // Names, unique among siblings, for the folders that hold modules and for
    // the modules; a folder is named when its first module comes up, so
    // records without modules cost nothing. The top-level records (the
    // "База: ..." nodes) stand for `dir` itself.
    const std::string globalName = cp1251::ToUtf8(cp1251::FromUtf8("Глобальный модуль"));
    using Item = CaptionTree::Item;
    std::unordered_map<const Item*, Siblings> siblings; // by folder item; null: `dir`
    std::unordered_map<const Item*, int> folderOf;
    std::vector<Folder> folders;
    std::vector<Job> jobs;
    siblings[nullptr].Take(globalName, ".txt");
    if (const ModuleSlots* global = tree.slots.Find(MDObTree::kGlobalModuleNumber);
        global && global->moduleText)
        jobs.push_back({dir / Part(globalName + ".txt"), global->moduleText, -1});

    // The folder of a non-top-level item, named on first use.
    auto folderIndex = [&](const Item* item, auto& self) -> int {
        if (!item->parent) return -1;
        if (auto it = folderOf.find(item); it != folderOf.end()) return it->second;
        const int parent = self(item->parent, self);
        const Item* parentKey = item->parent->parent ? item->parent : nullptr;
        Folder folder;
        folder.path = (parent < 0 ? dir : folders[static_cast<size_t>(parent)].path) /
                      Part(siblings[parentKey].Take(SafeFileName(cp1251::ToUtf8(item->caption))));
        folder.parent = parent;
        folder.depth = parent < 0 ? 0 : folders[static_cast<size_t>(parent)].depth + 1;
        folders.push_back(std::move(folder));
        return folderOf[item] = static_cast<int>(folders.size() - 1);
    };
    captions.ForEach([&](const Item& item, int level) {
        if (level == 0 || !item.data || !item.data->stream) return;
        if (level - 1 > kMaxFolderDepth) {
            ++report.failedModules;
            report.errors.push_back(SafeFileName(cp1251::ToUtf8(item.caption), true) +
                                    ".txt: вложен глубже " + std::to_string(kMaxFolderDepth) +
                                    " папок, не записан");
            return;
        }
        const int folder = folderIndex(item.parent, folderIndex);
        const Item* parentKey = item.parent->parent ? item.parent : nullptr;
        const std::string name =
            siblings[parentKey].Take(SafeFileName(cp1251::ToUtf8(item.caption), true), ".txt");
        const fs::path& base = folder < 0 ? dir : folders[static_cast<size_t>(folder)].path;
        jobs.push_back({base / Part(name), item.data->stream, folder});
    });

    // Folders level by level (a level's folders in parallel), then the files.
    std::vector<size_t> order(folders.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return folders[a].depth < folders[b].depth; });
    for (size_t begin = 0; begin < order.size();) {
        size_t end = begin;
        while (end < order.size() && folders[order[end]].depth == folders[order[begin]].depth) ++end;
        RunOnThreads(
            end - begin, threads,
            [&](size_t i) {
                Folder& f = folders[order[begin + i]];
                if (f.parent >= 0 && !folders[static_cast<size_t>(f.parent)].made) return;
                f.made = MakeFolder(f.path, f.error);
            },
            16);
        begin = end;
    }

    std::mutex readMutex, reportMutex;
    RunOnThreads(
        jobs.size(), threads,
        [&](size_t i) {
            const Job& job = jobs[i];
            std::string jobError;
            bool ok = false;
            std::optional<Damage> damage;
            // Read and inflated here and dropped at once unless it was read
            // before: an export of a large configuration keeps one module a
            // thread in memory.
            std::optional<mdextract> read;
            const mdextract* text = job.node->extractor.get();
            if (!text && job.node->IsStream()) {
                storage::ElementStream data = job.node->Data();
                LockedStream stream(data, readMutex);
                text = &read.emplace(&stream, job.node->size, !job.node->isModuleStream);
            }
            if (!text) {
                damage.emplace();
                damage->kind = DamageKind::ElementUnopened;
                damage->place = job.node->PlaceInFile();
                damage->module = tree.AddressOf(job.node);
                damage->detail = "хранилище на месте потока модуля";
            } else {
                damage = tree.ModuleDamage(job.node, text);
            }
            const bool readable = !damage || damage->TextCut();
            if (!readable) {
                ok = true; // nothing to write, nothing failed to be written
            } else if (job.folder >= 0 && !folders[static_cast<size_t>(job.folder)].made) {
                jobError = "папка не создана";
            } else {
                ok = WriteText(job.file, std::string_view(text->text.get(), text->length), jobError);
            }
            std::lock_guard lock(reportMutex);
            if (damage) report.damage.push_back(std::move(*damage));
            if (!ok) {
                ++report.failedModules;
                report.errors.push_back(Display(dir, job.file) + ": " + jobError);
            } else if (readable) {
                ++report.files;
            }
        },
        16);
    for (const Folder& f : folders)
        if (!f.error.empty()) report.errors.push_back(Display(dir, f.path) + ": " + f.error);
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
    if (!MakeFolder(dir, error)) {
        report.errors.push_back(platform::PathToUtf8(dir) + ": " + error);
    } else if (!WriteText(file, cp1251Text, error)) {
        report.errors.push_back(Display(dir, file) + ": " + error);
    } else {
        report.files = 1;
        return report;
    }
    report.failedModules = 1;
    return report;
}

} // namespace kesta
