/*
 * Builds the tree of a configuration by joining two sources, the elements of a compound file and
 * the records of its metadata text. The walk lists the elements breadth first, then sorts module
 * streams into slots by the number in a storage's name. ReadTexts loads the texts and has the
 * metadata cut into records, and FillTree meets both sides by reading a record's key as a slot
 * number. What fails on the way is appended to `damage`, and records named after storages stand in
 * where the metadata gave none. The steps depend on their order: slots need the final maxNumber,
 * and filling the tree needs both slots and records.
 */
#include "config/MDObTree.h"

#include "config/Categories.h"
#include "config/ModuleAddress.h"
#include "config/ModuleTitle.h"
#include "platform/Cp1251.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace kesta {

namespace {

// Converts the fixed captions once, so that filling a tree with many records repeats no
// conversion. The keys are views of the category rows' own characters, so those rows must outlive
// this object.
struct Captions {
    // By key length and first byte, so that a key is compared with the one
    // or two that could be it.
    std::array<std::array<std::vector<std::pair<std::string_view, std::string>>, 256>, MDObj::kKeySize + 1>
        categories;
    std::string base;
    std::string form, document, description, groupForm;

    Captions() {
        for (const kesta::Category* row = CategoriesBegin(); row != CategoriesEnd(); ++row) {
            const std::string_view key = row->key;
            // Both indexes are used unchecked: a row's key must have at least one byte and at most
            // MDObj::kKeySize. The cast keeps a first byte of 0x80 or more from becoming a
            // negative index.
            categories[key.size()][static_cast<unsigned char>(key[0])].emplace_back(
                key, cp1251::FromUtf8(row->caption));
        }
        base = cp1251::FromUtf8("База: ");
        form = cp1251::FromUtf8("Модуль формы");
        document = cp1251::FromUtf8("Модуль документа");
        description = cp1251::FromUtf8("Описание");
        groupForm = cp1251::FromUtf8("Модуль формы гр.");
    }

    const std::string* Category(std::string_view key) const {
        // Here the key comes from the file, so its length is checked before it is used as an
        // index. Null tells FillTree to keep the record's own name.
        if (key.empty() || key.size() >= categories.size()) return nullptr;
        for (const auto& [k, caption] : categories[key.size()][static_cast<unsigned char>(key[0])])
            if (k == key) return &caption;
        return nullptr;
    }
};

const Captions& GetCaptions() {
    static const Captions captions;
    return captions;
}

constexpr int kImageTopLevel = 5;
constexpr int kImageSecondLevel = 1;
constexpr int kImageDefault = 0;
constexpr int kImageForm = 2;
constexpr int kImageDocument = 3;
constexpr int kImageDescription = 4;

// Reads a record's header [begin, end): the first quoted value is the key,
// the second the name. Values end at the first quote; nothing is unescaped.
void ReadHeader(MDObj* record, const char* begin, const char* end) {
    // The whole header is kept even when no key or name can be found in it.
    if (record) record->header = std::string_view(begin, static_cast<size_t>(end - begin));
    // The quote must be the very first byte. For `"35","Sales"` the key becomes 35 and the name
    // Sales; for `"35",7` the key is set and the name is left as it was, since no further quote
    // follows.
    if (!record || begin == end || *begin != '"') return;
    // Keys and names are short: a plain loop finds their quotes sooner than
    // a call to memchr would.
    auto quote = [end](const char* from) -> const char* {
        for (; from < end; ++from)
            if (*from == '"') return from;
        return nullptr;
    };
    const char* keyEnd = quote(begin + 1);
    if (!keyEnd) return;
    record->SetKey(std::string_view(begin + 1, static_cast<size_t>(keyEnd - begin - 1)));
    const char* nameBegin = quote(keyEnd + 1);
    if (!nameBegin) return;
    const char* nameEnd = quote(nameBegin + 1);
    if (!nameEnd) return;
    record->SetName(std::string_view(nameBegin + 1, static_cast<size_t>(nameEnd - nameBegin - 1)));
}

// The position of the next "{" or "}" at or after `from`; `length` when none.
// Eight bytes at a time: a byte equal to the brace gives a zero byte after
// the exclusive or, which the classic carry trick finds.
size_t NextBrace(const char* text, size_t from, size_t length) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    // The result only says whether the word holds a zero byte. A borrow can also mark a byte above
    // the true one, so the position is never taken from the bits, which also makes the byte order
    // of the machine irrelevant.
    auto hasZeroByte = [](uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    size_t i = from;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        // The copy is what allows a read at any address: text + i need not be aligned for a 64-bit
        // load.
        std::memcpy(&word, text + i, 8);
        if (hasZeroByte(word ^ (kOnes * '{')) | hasZeroByte(word ^ (kOnes * '}'))) break;
    }
    // Finds the exact place inside the word that stopped the loop above, or checks the last bytes
    // that fill no whole word. With 20 bytes and no brace, the words at 0 and 8 are tested first
    // and bytes 16 to 19 here.
    for (; i < length; ++i)
        if (text[i] == '{' || text[i] == '}') return i;
    return length;
}

} // namespace

MDObTree::~MDObTree() = default;

// Views and pointer lists are emptied before what they refer to: globalText and the nodes before
// the name arena and the directory, the records before the next text is loaded. Keep that order
// when adding a member.
void MDObTree::Reset() {
    objects.clear();
    leaves.clear();
    recordPool.Clear();
    leafPool.Clear();
    globalText = {};
    metadataNode = nullptr;
    metadataText.reset();
    nodes.clear();
    nodePool.Clear();
    names.Clear();
    directory.reset();
    rootName.clear();
    current = nullptr;
    depth = 0;
    maxNumber = 0;
    slots = ModuleSlotTable();
    fileName.clear();
    rootError.reset();
    damage.clear();
    listedByStorageNames = false;
    metadataFault.clear();
    moduleNumbers.clear();
    modulesChecked = false;
}

void MDObTree::Open(const std::string& path, TreeSink* treeView) {
    // The view's nodes carry pointers to records that Walk is about to drop, so it is emptied
    // first. This also leaves it empty when the new file gives no records.
    if (treeView) treeView->Clear();
    Walk(path);
    ReadTexts(treeView);
}

void MDObTree::Open(std::unique_ptr<storage::Storage> root, const std::string& path, TreeSink* treeView) {
    if (treeView) treeView->Clear();
    Walk(std::move(root), path);
    ReadTexts(treeView);
}

void MDObTree::Walk(const std::string& path) {
    // The opening is passed as a callable so that it runs inside WalkFrom, after the reset and
    // under its error handling.
    WalkFrom([&] { return OpenCompoundDirectory(path); }, path);
}

void MDObTree::Walk(std::unique_ptr<storage::Storage> root, const std::string& path) {
    // The callable moves `root` away, so WalkFrom may call it only once.
    WalkFrom([&] { return OpenCompoundDirectory(std::move(root)); }, path);
}

MDNod* MDObTree::AddNode(MDNod* parent, const storage::Directory::Element& element) {
    MDNod* node = nodePool.Emplace();
    node->file = directory.get();
    node->parent = parent;
    node->handle = element.handle;
    node->type = element.type;
    node->length = element.size;
    // Keeps the low 32 bits only: an element of 2^32 + 10 bytes gets 10 here, so code that must
    // tell large streams apart has to look at `length`.
    node->size = static_cast<uint32_t>(element.size);
    node->isModuleStream = element.type == storage::kTypeStream && element.name == MDNod::kModuleStreamName;
    node->SetName(element.name, names);
    nodes.push_back(node);
    return node;
}

template <class OpenRoot> void MDObTree::WalkFrom(OpenRoot openRoot, const std::string& path) {
    Reset();
    fileName = path;
    // The root node is added only after the directory has opened. If that throws a KestaError,
    // `nodes` stays empty, the loops below have nothing to visit and the slot table is reset for
    // number 0.
    try {
        directory = openRoot();
        rootName = cp1251::ToUtf16(cp1251::FromUtf8(path));
        AddNode(nullptr, {rootName, storage::kTypeStorage, 0, storage::Directory::kRoot});
    } catch (const KestaError& e) {
        rootError = e;
        directory.reset();
    }
    // The reference returned points at the last element of `damage` and can dangle after the next
    // entry is added, so callers set their extra field in the same statement.
    auto tell = [this](DamageKind kind, std::string place, std::string detail = {}) -> Damage& {
        Damage& d = damage.emplace_back();
        d.kind = kind;
        d.place = std::move(place);
        d.detail = std::move(detail);
        return d;
    };
    if (!nodes.empty()) {
        // A damaged file can hold any number of lost entries: the first ones
        // are told one by one, the rest as a count.
        constexpr size_t kLostTold = 1000;
        const std::vector<storage::ElementInfo> lost = directory->LostElements();
        for (size_t i = 0; i < lost.size() && i < kLostTold; ++i)
            tell(DamageKind::UnreachableElement, "«" + ElementNameForMessage(lost[i].name) +
                                                     "» (запись каталога " + std::to_string(lost[i].id) + ")")
                .entry = lost[i].id;
        // With 1003 lost entries, the first 1000 are told singly and one more entry says that 3
        // remain.
        if (lost.size() > kLostTold)
            tell(DamageKind::UnreachableElement,
                 "еще " + std::to_string(lost.size() - kLostTold) + " записей каталога");
    }

    // Breadth first: the nodes of one level lie in nodes[levelBegin, levelEnd)
    // and their children are appended behind them.
    size_t levelBegin = 0;
    // The end of the level is fixed before its children are appended. A root with three children
    // gives the ranges [0, 1) and then [1, 4).
    size_t levelEnd = nodes.size();
    int level = 0;
    std::vector<storage::Directory::Element> children;
    for (; levelBegin < levelEnd && level < kMaxDepth; ++level) {
        for (size_t i = levelBegin; i < levelEnd; ++i) {
            // Nodes are reached by index because AddNode may move the vector's storage; the
            // pointer copied here stays good, since only the list of pointers moves.
            MDNod* node = nodes[i];
            if (node->type != storage::kTypeStorage) continue;
            children.clear();
            const storage::Enumerator::Result result = directory->List(node->handle, children);
            for (size_t k = 0; k < children.size() && nodes.size() < kMaxNodes; ++k) {
                const storage::Directory::Element& element = children[k];
                // OpenElement answers with a message, empty on success. A refused element gets no
                // node, so nothing below it is ever listed, while its siblings are still read.
                if (std::string failure = OpenElement(*directory, element); !failure.empty()) {
                    // The element and everything below it are left out.
                    std::string place = node->PlaceInFile();
                    tell(DamageKind::ElementUnopened,
                         (place.empty() ? place : place + "/") + ElementNameForMessage(element.name),
                         std::move(failure));
                    continue;
                }
                const MDNod* child = AddNode(node, element);
                // A number that does not fit is told but kept out of maxNumber, which later sizes
                // the slot table and the list of numbers already seen.
                if (child->NameNumberOutOfRange())
                    tell(DamageKind::NumberOutOfRange, child->PlaceInFile());
                else
                    maxNumber = std::max(maxNumber, child->NameNumber());
            }
            // A list cut short by the bound of nodes was not read to its end.
            if (result == storage::Enumerator::Result::Failed && nodes.size() < kMaxNodes)
                tell(DamageKind::ListUnreadable, node->PlaceInFile());
            // Once the bound is reached, later storages add neither nodes nor other damage in this
            // loop, so a look at the last entry is enough to tell it once.
            if (nodes.size() >= kMaxNodes &&
                (damage.empty() || damage.back().kind != DamageKind::TooManyElements))
                tell(DamageKind::TooManyElements, node->PlaceInFile()).limit = kMaxNodes;
        }
        levelBegin = levelEnd;
        levelEnd = nodes.size();
    }
    // Reaching the last level does not by itself mean that anything was cut off. Only a storage
    // among the nodes left unvisited shows that, and the first one found speaks for all.
    if (level == kMaxDepth)
        for (size_t i = levelBegin; i < levelEnd; ++i)
            if (nodes[i]->type == storage::kTypeStorage) {
                tell(DamageKind::TooDeep, nodes[i]->PlaceInFile()).limit = kMaxDepth;
                break;
            }

    // Slots are filled only now because the table is sized by the largest number, which is known
    // once the whole walk is done.
    slots.Reset(maxNumber, nodes.size());
    std::string prefix;
    // The number of an element that names an object; 0 when it names none
    // (a number that does not fit was told above and names none either).
    auto numberOf = [&prefix](const MDNod* node) {
        return node->NameNumberOutOfRange() ? 0 : node->NameNumber(&prefix);
    };
    // The root's name is the file's path, not an element name: it takes no role,
    // and as a grandparent it gives no number.
    for (size_t i = 1; i < nodes.size(); ++i) {
        MDNod* node = nodes[i];
        const std::optional<std::string_view> name = node->AnsiName();
        if (!name) continue;
        if (!metadataNode && *name == "Main MetaData Stream") metadataNode = node;
        if (*name != "MD Programm text") continue;
        MDNod* parent = node->Parent();
        // A module stream directly under the root has no numbered storage around it and takes no
        // role.
        if (!parent || !parent->Parent()) continue;
        const int32_t n = numberOf(parent);
        if (n > 0) {
            // The storage that directly holds the stream is numbered here: a stream in
            // "Transact_Number35" becomes the document module of slot 35. Any other prefix with a
            // number is passed over.
            MDNod* ModuleSlots::*field = prefix == "Transact"     ? &ModuleSlots::documentModule
                                         : prefix == "UserHelp"   ? &ModuleSlots::description
                                         : prefix == "ModuleText" ? &ModuleSlots::moduleText
                                                                  : nullptr;
            if (!field) continue;
            if (ModuleSlots* slot = slots.Fill(n)) {
                slot->*field = node;
                moduleNumbers.push_back(n);
            }
            continue;
        }
        MDNod* grandparent = parent->Parent();
        // Form modules lie one level deeper, in a "WorkBook" inside the numbered storage. This
        // test must precede the next call of numberOf, which writes the grandparent's prefix into
        // the same string.
        if (prefix != "WorkBook" || !grandparent->Parent()) continue;
        const int32_t m = numberOf(grandparent);
        if (m <= 0) continue;
        if (ModuleSlots* slot = slots.Fill(m)) {
            (prefix == "SubFolder" ? slot->groupFormModule : slot->formModule) = node;
            moduleNumbers.push_back(m);
        }
    }
    // An object with both a form and a document module was added twice. Each number must stand
    // here once, or the fallback would list the object twice and CheckModules would report its
    // damage twice.
    std::sort(moduleNumbers.begin(), moduleNumbers.end());
    moduleNumbers.erase(std::unique(moduleNumbers.begin(), moduleNumbers.end()), moduleNumbers.end());
}

void MDObTree::ReadTexts(TreeSink* treeView) {
    const ModuleSlots* global = slots.Find(kGlobalModuleNumber);
    if (global && global->moduleText && global->moduleText->type == storage::kTypeStream) {
        MDNod* node = global->moduleText;
        if (node->LoadText() > 0) {
            uint32_t length = 0;
            const char* text = node->extractor->GetText(nullptr, &length);
            // This is a view of the text held by the node's extractor, so that extractor must
            // stay. CheckModules respects this by dropping only the extractors it caused to be
            // made.
            globalText = std::string_view(text, length);
        }
    }

    // Why the metadata gave no records, if it gave none.
    std::string unread;
    if (!metadataNode) {
        unread = "потока Main MetaData Stream нет";
    } else if (metadataNode->LoadText() < 0) {
        unread = "Main MetaData Stream - не поток";
    } else if (metadataNode->extractor->damage != DamageKind::None) {
        unread = "поток не читается";
    } else {
        // The parser cuts the extractor's own text: the text is held once,
        // and read again should anyone ask for it later.
        size_t start = 0;
        // The call also sets `start`, the offset at which parsing begins; metadataText owns the
        // buffer from its beginning.
        metadataText = metadataNode->extractor->TakeMetadataText(start);
        metadataNode->extractor.reset();
        ParseMetadata(metadataText.get() + start);
        if (objects.empty()) {
            unread = "в потоке нет ни одной записи";
        } else if (!metadataFault.empty()) {
            // Modules whose records the damage lost are listed all the same.
            std::vector<bool> listed(static_cast<size_t>(maxNumber) + 1, false);
            // A reference entry counts too: any record with the number as its key will show the
            // module leaves, so no further record is needed for it.
            for (const MDObj* record : objects) {
                bool fits = true;
                const int32_t number = ReadDecimal(record->Key(), fits);
                if (fits && number > 0 && number <= maxNumber) listed[static_cast<size_t>(number)] = true;
            }
            Damage& d = damage.emplace_back();
            d.kind = DamageKind::MetadataDamaged;
            d.place = metadataNode->PlaceInFile();
            d.detail = metadataFault;
            // The added records hang under the first record read, and `entry` carries how many
            // were added.
            d.entry = AddRecordsByStorageNames(objects.front(), listed);
        }
    }
    // A file with neither metadata nor modules, and nothing damaged, is no
    // configuration: it is left empty for the caller to say so.
    if (!unread.empty() && (metadataNode || !moduleNumbers.empty() || !damage.empty())) {
        Damage& d = damage.emplace_back();
        d.kind = DamageKind::MetadataUnreadable;
        d.place = metadataNode ? metadataNode->PlaceInFile() : "Metadata/Main MetaData Stream";
        d.detail = unread;
        ListByStorageNames();
    }
    if (treeView && !objects.empty()) FillTree(treeView);
}

void MDObTree::ListByStorageNames() {
    leaves.clear();
    leafPool.Clear();
    objects.clear();
    recordPool.Clear();
    listedByStorageNames = true;
    MDObj* top = recordPool.Emplace();
    objects.push_back(top);
    // The empty list marks no number as listed, so all numbers with a nameable module get a
    // record. `top` has no parent, which makes FillTree caption it with the file name.
    AddRecordsByStorageNames(top, {});
}

size_t MDObTree::AddRecordsByStorageNames(MDObj* top, const std::vector<bool>& listed) {
    size_t added = 0;
    for (const int32_t n : moduleNumbers) {
        // A number beyond the end of `listed` counts as not listed.
        if (static_cast<size_t>(n) < listed.size() && listed[static_cast<size_t>(n)]) continue;
        const ModuleSlots* slot = slots.Find(n);
        if (!slot) continue;
        // Named after the storage of its first module; the global module
        // alone makes no record (it is shown apart).
        const MDNod* named = slot->formModule        ? slot->formModule->Parent()->Parent()
                             : slot->groupFormModule ? slot->groupFormModule->Parent()->Parent()
                             : slot->documentModule  ? slot->documentModule->Parent()
                             : slot->description     ? slot->description->Parent()
                                                     : nullptr;
        if (!named) continue;
        MDObj* record = recordPool.Emplace();
        record->parent = top;
        // The digits go into the name arena because the temporary string ends with this statement.
        // Written in decimal, the key leads FillTree back to the same slot: 35 becomes "35" and is
        // read as 35 again.
        record->SetKey(names.Store(std::to_string(n)));
        record->SetName(named->AnsiName().value_or(std::string_view()));
        objects.push_back(record);
        ++added;
    }
    return added;
}

void MDObTree::CheckModules(const std::function<bool(const MDNod*)>& intact) {
    if (modulesChecked) return;
    modulesChecked = true;
    MDNod* ModuleSlots::*const fields[] = {&ModuleSlots::moduleText, &ModuleSlots::formModule,
                                           &ModuleSlots::documentModule, &ModuleSlots::description,
                                           &ModuleSlots::groupFormModule};
    for (const int32_t n : moduleNumbers) {
        const ModuleSlots* slot = slots.Find(n);
        if (!slot) continue;
        for (MDNod* ModuleSlots::*field : fields) {
            MDNod* node = slot->*field;
            // A slot's moduleText counts as a module only for the global number; AddressOf gives
            // no address for it under other numbers.
            if (!node || (field == &ModuleSlots::moduleText && n != kGlobalModuleNumber)) continue;
            if (node->type != storage::kTypeStream) {
                damage.push_back(StorageInPlaceOfModule(node));
                continue;
            }
            if (intact && intact(node)) continue;
            // An extractor that was there before the check may be in use elsewhere, so only one
            // made by this check is dropped afterwards.
            const bool fresh = !node->extractor;
            node->LoadText();
            if (std::optional<Damage> d = ModuleDamage(node)) damage.push_back(std::move(*d));
            // Texts are read again when they are asked for: a check of a
            // large configuration keeps one module in memory at a time.
            if (fresh) node->extractor.reset();
        }
    }
}

std::optional<Damage> MDObTree::ModuleDamage(const MDNod* node, const mdextract* text) const {
    // Without a given reading the node's own is used; a node that was never read has none, and the
    // answer is then empty rather than a claim that the module is intact.
    if (!text && node) text = node->extractor.get();
    if (!node || !text) return std::nullopt;
    return ModuleDamage(node, text->damage, text->size, text->bytesRead, text->length, text->limit);
}

std::optional<Damage> MDObTree::ModuleDamage(const MDNod* node, DamageKind kind, uint64_t size,
                                             uint64_t bytesRead, uint64_t textBytes, uint64_t limit) const {
    if (!node || kind == DamageKind::None) return std::nullopt;
    Damage d;
    d.kind = kind;
    d.place = node->PlaceInFile();
    d.module = AddressOf(node);
    d.title = cp1251::ToUtf8(ModuleTitle(*this, node));
    d.size = size;
    d.bytesRead = bytesRead;
    d.textBytes = textBytes;
    d.limit = limit;
    return d;
}

Damage MDObTree::StorageInPlaceOfModule(const MDNod* node) const {
    Damage d;
    d.kind = DamageKind::ElementUnopened;
    d.place = node->PlaceInFile();
    d.module = AddressOf(node);
    d.title = cp1251::ToUtf8(ModuleTitle(*this, node));
    d.detail = "хранилище на месте потока модуля";
    return d;
}

std::string MDObTree::AddressOf(const MDNod* node) const {
    if (!node || !node->Parent()) return {};
    using Kind = ModuleAddress::Kind;
    const struct {
        MDNod* ModuleSlots::*field;
        Kind kind;
    } kinds[] = {{&ModuleSlots::moduleText, Kind::Global},
                 {&ModuleSlots::formModule, Kind::Form},
                 {&ModuleSlots::documentModule, Kind::Document},
                 {&ModuleSlots::description, Kind::Description},
                 {&ModuleSlots::groupFormModule, Kind::GroupForm}};
    // The numbered storage is the parent for global, document and description modules, and the
    // grandparent for form modules. The root is skipped because its name is a path, in which a
    // number would mean nothing.
    for (const MDNod* owner : {node->Parent(), node->Parent()->Parent()}) {
        if (!owner || !owner->Parent() || owner->NameNumberOutOfRange()) continue;
        const int32_t n = owner->NameNumber();
        const ModuleSlots* slot = n > 0 ? slots.Find(n) : nullptr;
        if (!slot) continue;
        for (const auto& k : kinds) {
            // The slot must hold this very node: a stream of the same role that was replaced in
            // the slot by a later one gets no address.
            if (slot->*k.field != node) continue;
            if (k.kind == Kind::Global && n != kGlobalModuleNumber) return {};
            return ModuleAddress{k.kind, n}.ToString();
        }
    }
    return {};
}

void MDObTree::ParseMetadata(char* text) {
    leaves.clear(); // they hang under records of the earlier parse
    leafPool.Clear();
    objects.clear();
    recordPool.Clear();
    // Counting starts at 1 so that 0 can only mean one closing brace too many, as in `{}}`.
    depth = 1;
    current = nullptr;
    metadataFault.clear();
    // True while the header of `current` has not been read. A header ends at the next brace of
    // either kind: in `{"1","A",{"2","B"}}` the second "{" completes record 1, the first "}"
    // completes record 2, and the last "}" reads nothing more.
    bool pending = false;
    const char* headerStart = text;
    const size_t length = std::strlen(text);
    // A record takes at least a few bytes of text ("{}" and a separator): room
    // for that many, up to a bound, is made at once, and only what is used
    // is ever touched.
    constexpr size_t kRoomAtOnce = size_t{1} << 16;
    const size_t room = std::min(length / 4 + 1, kRoomAtOnce);
    objects.reserve(room);
    recordPool.Reserve(room);

    for (size_t i = NextBrace(text, 0, length); i < length; i = NextBrace(text, i + 1, length)) {
        const char c = text[i];
        if (c == '{') {
            if (objects.size() >= kMaxRecords) {
                metadataFault = "записей больше " + std::to_string(kMaxRecords) + ", остальные не прочитаны";
                break;
            }
            ++depth;
            MDObj* record = recordPool.Emplace();
            record->parent = current;
            // The brace is overwritten only after its kind was saved in `c`, and the search goes
            // on at i + 1, so the cut never hides a later brace.
            text[i] = '\0';
            if (pending) ReadHeader(current, headerStart, text + i);
            pending = true;
            headerStart = text + i + 1;
            current = record;
            objects.push_back(record);
        } else if (c == '}') {
            --depth;
            text[i] = '\0';
            if (pending) ReadHeader(current, headerStart, text + i);
            pending = false;
            headerStart = text + i + 1;
            current = current ? current->parent : nullptr;
            if (depth == 0) {
                metadataFault = "лишняя закрывающая скобка";
                if (NextBrace(text, i + 1, length) < length)
                    metadataFault += ", записи после нее не прочитаны";
                break;
            }
        }
    }
    // An earlier fault is kept, since stopping at the record bound leaves braces open as well. For
    // `{"1",{"2"` the depth ends at 3, so 2 braces are reported as unclosed.
    if (depth > 1 && metadataFault.empty())
        metadataFault = "не закрыто фигурных скобок: " + std::to_string(depth - 1);
    current = nullptr;
}

void MDObTree::FillTree(TreeSink* treeView) {
    const Captions& captions = GetCaptions();
    treeView->Clear();
    // Leaves are made anew on each filling. They have a pool and a list of their own, so the
    // records stay untouched.
    leaves.clear();
    leafPool.Clear();
    const std::string base = captions.base + cp1251::FromUtf8(fileName);

    struct LeafKind {
        MDNod* ModuleSlots::*field;
        const std::string* caption;
        int image;
    };
    // The order here is the order of the leaves under a record. The slot's moduleText is absent,
    // so the global module gets no leaf.
    const LeafKind kinds[] = {
        {&ModuleSlots::formModule, &captions.form, kImageForm},
        {&ModuleSlots::documentModule, &captions.document, kImageDocument},
        {&ModuleSlots::description, &captions.description, kImageDescription},
        {&ModuleSlots::groupFormModule, &captions.groupForm, kImageForm},
    };

    // The owner of each number that has module leaves. The records come in
    // the order of their "{": the open ones form a stack, whose height is a
    // record's depth.
    struct Candidate {
        const MDObj* record = nullptr;
        bool inReference = false;
        size_t depth = 0;
    };
    std::unordered_map<int32_t, Candidate> owners;
    {
        struct Open {
            const MDObj* record;
            bool inReference; // the record or one around it lies inside "Refers"
        };
        std::vector<Open> open;
        // Records that do not enclose the present one are popped first. For A holding B, then C
        // after B, the stack is A, B and then A, C; C's depth is its size after the push, 2.
        for (const MDObj* record : objects) {
            while (!open.empty() && open.back().record != record->parent) open.pop_back();
            // The record keyed "Refers" is not itself inside a reference; the mark begins with its
            // children and passes down to everything below them.
            const bool inReference =
                !open.empty() && (open.back().inReference || open.back().record->Key() == "Refers");
            open.push_back({record, inReference});
            bool fits = true;
            const int32_t number = ReadDecimal(record->Key(), fits);
            if (!fits || number <= 0 || number > maxNumber || !slots.Find(number)) continue;
            const Candidate candidate{record, inReference, open.size()};
            auto [at, first] = owners.emplace(number, candidate);
            const Candidate& held = at->second;
            // Being outside "Refers" outweighs depth: a record at depth 6 outside replaces one at
            // depth 4 inside. Among equals in that respect the strict comparison keeps the earlier
            // one on a tie.
            if (!first && (candidate.inReference != held.inReference ? !candidate.inReference
                                                                     : candidate.depth < held.depth))
                at->second = candidate;
        }
    }

    for (MDObj* record : objects) {
        // A parent always stands before its children in `objects`, so its tree node has been set
        // by now.
        TreeSink::Node parentNode = record->parent ? record->parent->treeNode : nullptr;
        std::string_view caption = record->Name();
        // The caption is chosen in rising priority: the record's name, then the category caption
        // for its key, then the file's caption for a record without a parent node.
        if (const std::string* category = captions.Category(record->Key())) caption = *category;
        if (!parentNode) caption = base;
        const int image = !record->parent           ? kImageTopLevel
                          : !record->parent->parent ? kImageSecondLevel
                                                    : kImageDefault;
        TreeSink::Node node = treeView->Add(parentNode, caption, record, image, image);
        record->treeNode = node;

        bool fits = true;
        const int32_t number = ReadDecimal(record->Key(), fits);
        // These checks match those that filled `owners`, so a record that passes them and has a
        // slot is certain to find an entry for its number below.
        if (!fits || number <= 0 || number > maxNumber) continue;
        const ModuleSlots* slot = slots.Find(number);
        if (!slot) continue;
        for (const LeafKind& kind : kinds) {
            MDNod* stream = slot->*kind.field;
            if (!stream) continue;
            MDObj* leaf = leafPool.Emplace();
            leaf->parent = record;
            leaf->stream = stream;
            leaf->throughReference = owners[number].record != record;
            leaf->treeNode = treeView->Add(node, *kind.caption, leaf, kind.image, kind.image);
            leaves.push_back(leaf);
        }
    }
}

} // namespace kesta
