#include "index/ConfigIndex.h"

#include "index/CodeModel.h"

#include "config/CaptionTree.h"
#include "config/ConfigurationModule.h"
#include "config/DialogStream.h"
#include "config/ExternalReport.h"
#include "config/MDObTree.h"
#include "config/ModuleAddress.h"
#include "config/ModuleTitle.h"
#include "config/mdextract.h"
#include "index/ModuleReader.h"
#include "platform/Cp1251.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <thread>
#include <unordered_map>

namespace kesta {

namespace {

ModuleKind KindOf(ModuleAddress::Kind kind) {
    switch (kind) {
    case ModuleAddress::Kind::Form: return ModuleKind::Form;
    case ModuleAddress::Kind::Document: return ModuleKind::Object;
    case ModuleAddress::Kind::Description: return ModuleKind::Description;
    case ModuleAddress::Kind::GroupForm: return ModuleKind::GroupForm;
    case ModuleAddress::Kind::Report: return ModuleKind::Report;
    case ModuleAddress::Kind::Global: break;
    }
    return ModuleKind::Global;
}

// The stream of a module node; none when the node is no stream.
std::optional<storage::ElementStream> StreamOf(const MDNod* node) {
    if (!node || !node->IsStream()) return std::nullopt;
    return node->Data();
}

// Inflates and scans a module whose stream was read into `packed`; `verdict`
// is what the reading found.
void ExtractModule(const MDNod* node, const ModuleReader::Packed* packed, IndexedModule& module,
                   ModuleReader& reader, ModuleReader::Result& verdict, bool readProcedures) {
    if (!packed) {
        module.problem = StreamOf(node) ? ModuleProblem::OutOfMemory : ModuleProblem::NoStream;
        return;
    }
    module.streamSize = node->size;
    try {
        const bool takeRaw = !node->isModuleStream;
        verdict = reader.Extract(*packed, takeRaw, module.text, module.lineStarts);
        module.bytesRead = verdict.bytesRead;
        module.damage = verdict.damage;
        module.textBytes = verdict.textBytes;
        if (verdict.readFailed) {
            module.problem = ModuleProblem::ReadFailed;
            return;
        }
        if (verdict.bytesRead < node->size) module.problem = ModuleProblem::ShortRead;
        // Descriptions are often kept as plain text: for them that is no damage.
        else if (!takeRaw && !verdict.inflated && verdict.bytesRead != 0 &&
                 module.kind != ModuleKind::Description)
            module.problem = ModuleProblem::NotInflated;
        else if (verdict.damage != DamageKind::None)
            module.problem = ModuleProblem::TextCut;
        if (readProcedures) module.ReadProcedures();
    } catch (const std::bad_alloc&) {
        module.text = std::string();
        module.lineStarts.assign(1, 0);
        module.procedures.clear();
        module.problem = ModuleProblem::OutOfMemory;
        verdict = ModuleReader::Result();
    }
}

// The module streams MDObTree::CheckModules reads, in its order: the global
// module's text, then each slot's form, document, description and group form
// modules by ascending number.
std::vector<const MDNod*> CheckedStreams(const MDObTree& tree) {
    MDNod* ModuleSlots::*const fields[] = {&ModuleSlots::moduleText, &ModuleSlots::formModule,
                                           &ModuleSlots::documentModule, &ModuleSlots::description,
                                           &ModuleSlots::groupFormModule};
    std::vector<const MDNod*> streams;
    for (const int32_t n : tree.moduleNumbers) {
        const ModuleSlots* slot = tree.slots.Find(n);
        if (!slot) continue;
        for (MDNod* ModuleSlots::*field : fields) {
            const MDNod* node = slot->*field;
            if (node && (field != &ModuleSlots::moduleText || n == MDObTree::kGlobalModuleNumber))
                streams.push_back(node);
        }
    }
    return streams;
}

// The damage CheckModules tells of `node`, given what reading it found
// (null: it was not read).
std::optional<Damage> CheckedDamage(const MDObTree& tree, const MDNod* node,
                                    const ModuleReader::Result* verdict) {
    if (node->type != storage::kTypeStream) return tree.StorageInPlaceOfModule(node);
    if (!verdict) return std::nullopt;
    return tree.ModuleDamage(node, verdict->damage, node->size, verdict->bytesRead, verdict->textBytes,
                             mdextract::kMaxInflatedSize);
}

// The dialog stream beside each form module of the first `modules` nodes
// (the module's WorkBook storage holds both); null where there is none.
std::vector<const MDNod*> DialogStreams(const MDObTree& tree, const std::vector<const MDNod*>& nodes,
                                        size_t modules) {
    std::unordered_map<const MDNod*, const MDNod*> dialogIn; // storage -> its dialog stream
    for (const MDNod* node : tree.nodes)
        if (node->Parent() && node->IsStream() && node->name == kDialogStreamName)
            dialogIn.emplace(node->Parent(), node);
    std::vector<const MDNod*> dialogs(modules);
    if (dialogIn.empty()) return dialogs;
    for (size_t i = 0; i < modules; ++i) {
        const MDNod* storage = nodes[i] ? nodes[i]->Parent() : nullptr;
        if (!storage || storage->name != u"WorkBook") continue;
        if (const auto at = dialogIn.find(storage); at != dialogIn.end()) dialogs[i] = at->second;
    }
    return dialogs;
}

// The dialog read into `packed` (null: it could not be had).
std::shared_ptr<const Dialog> ReadFormDialog(const ModuleReader::Packed* packed) {
    if (!packed) return nullptr;
    try {
        if (!packed->ok) {
            auto unread = std::make_shared<Dialog>();
            unread->problem = "поток Dialog Stream не читается";
            return unread;
        }
        const size_t length = static_cast<size_t>(std::min(packed->got, packed->declaredSize));
        return std::make_shared<const Dialog>(ReadDialog(UnpackDialog({packed->bytes.get(), length})));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

unsigned ThreadCount(unsigned threads, size_t jobs) {
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    return static_cast<unsigned>(std::clamp<size_t>(jobs / 8, 1, threads));
}

} // namespace

std::unique_ptr<ConfigIndex> ConfigIndex::Build(const MDObTree& tree, const IndexBuildOptions& options,
                                                std::vector<Damage>* moduleDamage) {
    if (moduleDamage) moduleDamage->clear();
    auto index = std::make_unique<ConfigIndex>();
    index->catalog_ = MetadataCatalog::FromTree(tree);
    std::vector<const MDNod*> nodes;
    std::vector<IndexedModule>& modules = index->modules_;
    const std::vector<ConfigurationModule> listed = ConfigurationModules(tree);
    modules.reserve(listed.size());
    nodes.reserve(listed.size());
    for (const ConfigurationModule& m : listed) {
        IndexedModule module;
        module.kind = KindOf(m.address.kind);
        module.address = m.address.ToString();
        if (m.address.kind == ModuleAddress::Kind::Global) {
            module.object = GlobalModuleName();
            index->global_ = static_cast<int>(modules.size());
        } else {
            module.object = ObjectName(*m.leaf);
            module.caption = ModuleCaption(m.address.kind);
        }
        modules.push_back(std::move(module));
        nodes.push_back(m.node);
    }

    // The check reads what the index reads, and after it the streams that
    // no tree row shows; each stream once.
    std::vector<const MDNod*> checked;
    std::unordered_map<const MDNod*, size_t> readingOf;
    if (moduleDamage) {
        checked = CheckedStreams(tree);
        for (size_t i = 0; i < nodes.size(); ++i) readingOf.emplace(nodes[i], i);
        for (const MDNod* node : checked)
            if (StreamOf(node) && readingOf.emplace(node, nodes.size()).second) nodes.push_back(node);
    }
    std::vector<ModuleReader::Result> verdicts(nodes.size());
    const std::vector<const MDNod*> dialogs = DialogStreams(tree, nodes, modules.size());

    // Reads of the one file are made in turn, a few modules under one lock
    // (a lock taken for each module keeps threads waking each other), a
    // form's dialog stream with its module; inflating, scanning and reading
    // dialogs run in parallel.
    constexpr size_t kBatch = 8;
    std::mutex readMutex, progressMutex;
    std::atomic<size_t> next{0};
    size_t done = 0;
    const size_t total = nodes.size();
    auto work = [&] {
        ModuleReader reader; // its buffers serve every module of this thread
        ModuleReader::Packed packed[kBatch], dialogPacked[kBatch];
        bool read[kBatch], dialogRead[kBatch];
        IndexedModule unshown; // a stream read for the check alone: its text is dropped
        for (size_t first; !options.stop.stop_requested() && (first = next.fetch_add(kBatch)) < total;) {
            const size_t count = std::min(kBatch, total - first);
            {
                std::lock_guard lock(readMutex);
                for (size_t k = 0; k < count; ++k) {
                    read[k] = false;
                    std::optional<storage::ElementStream> stream = StreamOf(nodes[first + k]);
                    if (!stream) continue;
                    try {
                        ModuleReader::ReadPacked(*stream, nodes[first + k]->size, packed[k]);
                        read[k] = true;
                    } catch (const std::bad_alloc&) {
                        packed[k] = ModuleReader::Packed();
                    }
                }
                for (size_t k = 0; k < count; ++k) {
                    dialogRead[k] = false;
                    const MDNod* dialog = first + k < dialogs.size() ? dialogs[first + k] : nullptr;
                    std::optional<storage::ElementStream> stream = StreamOf(dialog);
                    if (!stream) continue;
                    try {
                        ModuleReader::ReadPacked(*stream, std::min<uint64_t>(dialog->length, kMaxDialogSize),
                                                 dialogPacked[k]);
                        dialogRead[k] = true;
                    } catch (const std::bad_alloc&) {
                        dialogPacked[k] = ModuleReader::Packed();
                    }
                }
            }
            for (size_t k = 0; k < count; ++k) {
                const size_t j = first + k;
                IndexedModule& module = j < modules.size() ? modules[j] : unshown;
                // with a model to come, the procedures come from it
                ExtractModule(nodes[j], read[k] ? &packed[k] : nullptr, module, reader, verdicts[j],
                              !options.model);
                if (j < dialogs.size() && dialogs[j])
                    module.dialog = ReadFormDialog(dialogRead[k] ? &dialogPacked[k] : nullptr);
                if (j >= modules.size()) unshown = IndexedModule();
                if (options.progress) {
                    std::lock_guard lock(progressMutex);
                    options.progress(++done, total);
                }
            }
        }
    };
    const unsigned threads = ThreadCount(options.threads, total);
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    if (options.stop.stop_requested()) return nullptr;
    if (options.model && !index->BuildModels(options.threads, options.stop)) return nullptr;

    if (moduleDamage) {
        for (const MDNod* node : checked) {
            const auto at = readingOf.find(node);
            if (std::optional<Damage> d =
                    CheckedDamage(tree, node, at == readingOf.end() ? nullptr : &verdicts[at->second]))
                moduleDamage->push_back(std::move(*d));
        }
    }
    return index;
}

std::shared_ptr<const Dialog> ReportDialog(const std::optional<std::string>& bytes) {
    if (!bytes) return nullptr;
    try {
        return std::make_shared<const Dialog>(ReadDialog(*bytes));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<ConfigIndex> ConfigIndex::FromReport(const std::string& name, std::string_view text,
                                                     std::shared_ptr<const Dialog> dialog) {
    auto index = std::make_unique<ConfigIndex>();
    IndexedModule module;
    module.kind = ModuleKind::Report;
    module.address = "report";
    module.object = cp1251::FromUtf8("Внешний отчет " + name);
    module.caption = ModuleCaption(ModuleAddress::Kind::Report);
    module.text.assign(text.substr(0, text.find('\0')));
    module.streamSize = module.bytesRead = text.size();
    module.Scan();
    module.dialog = std::move(dialog);
    index->modules_.push_back(std::move(module));
    index->BuildModels(1);
    return index;
}

IndexOpening ConfigIndex::OpenAndBuild(const std::string& path, const IndexBuildOptions& options) {
    IndexOpening opening;
    MDObTree tree;
    CaptionTree captions;
    tree.Open(path, &captions);
    if (tree.rootError) {
        opening.failure = IndexOpening::Failure::NotOpened;
        opening.detail = tree.rootError->what();
        return opening;
    }
    // A configuration keeps its metadata in a storage; an external report
    // right in the root, beside its module.
    const MDNod* metadata = tree.metadataNode;
    const bool configuration = metadata && metadata->Parent() && metadata->Parent()->Parent();
    const bool reportModule = std::any_of(tree.nodes.begin(), tree.nodes.end(), [](const MDNod* n) {
        return n->Parent() && !n->Parent()->Parent() && n->name == MDNod::kModuleStreamName;
    });
    if (configuration || !reportModule) {
        // A configuration whose metadata is lost still has its modules
        // checked, and indexed when the tree lists them by storage names.
        opening.index = Build(tree, options, &opening.moduleDamage);
        opening.modulesChecked = opening.index != nullptr;
        if (opening.index && !configuration && opening.index->Modules().empty()) {
            opening.index.reset();
            opening.failure = IndexOpening::Failure::NoModules;
            return opening;
        }
    } else {
        std::optional<std::string> text, dialog;
        try {
            text = ReadExternalReportModule(path, nullptr, nullptr, &dialog);
        } catch (const KestaError& e) {
            opening.failure = IndexOpening::Failure::NotOpened;
            opening.detail = e.what();
            return opening;
        }
        if (!options.stop.stop_requested())
            opening.index = FromReport(std::filesystem::path(path).filename().string(), text.value_or(""),
                                       ReportDialog(dialog));
    }
    if (!opening.index) opening.failure = IndexOpening::Failure::Stopped;
    return opening;
}

int ConfigIndex::FindModule(std::string_view address) const {
    for (size_t i = 0; i < modules_.size(); ++i)
        if (modules_[i].address == address) return static_cast<int>(i);
    return -1;
}

size_t ConfigIndex::TextBytes() const {
    size_t bytes = 0;
    for (const IndexedModule& m : modules_) bytes += m.text.size();
    return bytes;
}

size_t ConfigIndex::MemoryBytes() const {
    size_t bytes = sizeof *this + modules_.capacity() * sizeof(IndexedModule);
    for (const IndexedModule& m : modules_) bytes += m.MemoryBytes() - sizeof m;
    return bytes + catalog_.MemoryBytes() - sizeof catalog_;
}

std::shared_ptr<const ModuleSchema> ConfigIndex::SchemaOf(size_t module, int gapWidth) const {
    if (module >= modules_.size()) return nullptr;
    {
        std::lock_guard lock(cacheMutex_);
        for (auto it = cache_.begin(); it != cache_.end(); ++it) {
            if (it->module == module && it->gap == gapWidth) {
                cache_.splice(cache_.begin(), cache_, it);
                return cache_.front().schema;
            }
        }
    }
    // Made outside the lock: other modules' schemas are made meanwhile.
    auto schema = std::make_shared<const ModuleSchema>(modules_[module], gapWidth);
    std::lock_guard lock(cacheMutex_);
    cache_.push_front({module, gapWidth, schema});
    cacheBytes_ += schema->MemoryBytes();
    while (cacheBytes_ > kSchemaCacheBytes && cache_.size() > 1) {
        cacheBytes_ -= cache_.back().schema->MemoryBytes();
        cache_.pop_back();
    }
    return schema;
}

std::string ConfigIndex::LabelsAt(size_t module, uint32_t offset) const {
    const std::shared_ptr<const ModuleSchema> schema = SchemaOf(module);
    if (!schema) return {};
    return std::string(schema->PlaceOf(modules_[module], offset).labels);
}

std::vector<Definition> ConfigIndex::FindDefinitions(size_t from, std::string_view name) const {
    std::vector<Definition> found;
    if (name.empty() || from >= modules_.size()) return found;
    auto collect = [&](size_t module, bool exportedOnly) {
        const auto& procedures = modules_[module].procedures;
        for (size_t p = 0; p < procedures.size(); ++p)
            if ((!exportedOnly || procedures[p].exported) && EqualNoCase(procedures[p].name, name))
                found.push_back({module, p});
    };
    collect(from, false);
    if (found.empty() && global_ >= 0 && static_cast<size_t>(global_) != from)
        collect(static_cast<size_t>(global_), true);
    return found;
}

std::vector<Definition> ConfigIndex::AllDefinitions(std::string_view name) const {
    std::vector<Definition> found;
    for (size_t m = 0; m < modules_.size(); ++m) {
        const auto& procedures = modules_[m].procedures;
        for (size_t p = 0; p < procedures.size(); ++p)
            if (EqualNoCase(procedures[p].name, name)) found.push_back({m, p});
    }
    return found;
}

std::vector<size_t> ConfigIndex::ModulesCalling(const Definition& d) const {
    if (d.module >= modules_.size()) return {};
    const ProcedureInfo& procedure = Procedure(d);
    if (static_cast<int>(d.module) != global_ || !procedure.exported) return {d.module};
    std::vector<size_t> modules;
    for (size_t m = 0; m < modules_.size(); ++m) {
        if (modules_[m].kind == ModuleKind::Description) continue; // help text, not code
        if (m != d.module) {
            const auto& own = modules_[m].procedures;
            if (std::any_of(own.begin(), own.end(),
                            [&](const ProcedureInfo& p) { return EqualNoCase(p.name, procedure.name); }))
                continue;
        }
        modules.push_back(m);
    }
    return modules;
}

void ConfigIndex::ModelOne(size_t module, const language::GlobalScope* global,
                           language::ModuleResolver* resolver) {
    IndexedModule& m = modules_[module];
    try {
        m.model = ModelModule(*this, module, global, resolver);
        m.procedures = ProceduresFromSymbols(m.model->symbols, m.text, m.LineCount());
    } catch (const std::bad_alloc&) {
        // the module stays searchable; its names are not known
        m.model = std::make_shared<ModuleModel>();
        m.procedures.clear();
    }
}

bool ConfigIndex::BuildModels(unsigned threads, std::stop_token stop) {
    std::optional<language::GlobalScope> global;
    if (global_ >= 0) {
        ModelOne(static_cast<size_t>(global_), nullptr);
        global.emplace(modules_[static_cast<size_t>(global_)].model->symbols);
    }
    std::atomic<size_t> next{0};
    auto work = [&] {
        language::ModuleResolver resolver; // one a thread, its storage reused
        for (size_t m; !stop.stop_requested() && (m = next.fetch_add(1)) < modules_.size();)
            if (static_cast<int>(m) != global_) ModelOne(m, global ? &*global : nullptr, &resolver);
    };
    const unsigned count = ThreadCount(threads, modules_.size());
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < count; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    return !stop.stop_requested();
}

void ConfigIndex::RemodelModule(size_t module) {
    if (module >= modules_.size()) return;
    const int g = global_;
    if (g >= 0 && static_cast<size_t>(g) != module && modules_[static_cast<size_t>(g)].model) {
        const language::GlobalScope global(modules_[static_cast<size_t>(g)].model->symbols);
        ModelOne(module, &global);
    } else {
        ModelOne(module, nullptr);
    }
}

} // namespace kesta
