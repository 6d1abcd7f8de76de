#include "config/MDObTree.h"

#include "platform/Cp1251.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace kesta {

namespace {

// Captions, written here in UTF-8 and converted once to code page 1251.
struct CaptionRow {
    const char* key;
    const char* caption;
};

constexpr CaptionRow kCategories[] = {
    {"TaskItem", "Задача"},
    {"GenJrnlFldDe", "Общие реквизиты"},
    {"Form", "Формы списков"},
    {"Params", "Реквизиты"},
    {"Props", "Измерения"},
    {"Figures", "Ресурсы"},
    {"Flds", "Реквизиты"},
    {"Head Fields", "Шапка"},
    {"Table Fields", "Табличная часть"},
    {"JournalFld", "Графы"},
    {"Refers", "Ссылки"},
    {"EnumVal", "Значения"},
    {"Days", "Дни"},
    {"HolidaysDef", "Праздники"},
    {"CJParams", "Параметры ЖР"},
    {"DocSelRefObj", "Графы отбора"},
    {"DocNumDef", "Нумераторы"},
    {"Consts", "Константы"},
    {"SbCnts", "Справочники"},
    {"Registers", "Регистры"},
    {"Documents", "Документы"},
    {"Journalister", "Журналы"},
    {"EnumList", "Перечисления"},
    {"ReportList", "Отчеты"},
    {"CJ", "Журналы расчетов"},
    {"Calendars", "Календари"},
    {"Algorithms", "Виды расчетов"},
    {"RecalcRules", "Правила перерасчета"},
    {"CalcVars", "Обработки"},
    {"Groups", "Группы расчетов"},
    {"Buh", "Свойства планов счетов, операций и проводок"},
    {"AccParams", "Реквизиты планов счетов"},
    {"Plans", "Планы счетов"},
    {"Document Str", "Последовательности документов"},
    {"ProvParams", "Проводка"},
    {"OperParams", "Операция"},
    {"SbKind", "Виды субконто"},
    {"CRC", "Контрольная сумма"},
};

struct Captions {
    std::vector<std::pair<std::string_view, std::string>> categories;
    std::string base;
    std::string form, document, description, groupForm;

    Captions() {
        for (const CaptionRow& row : kCategories)
            categories.emplace_back(row.key, cp1251::FromUtf8(row.caption));
        base = cp1251::FromUtf8("База: ");
        form = cp1251::FromUtf8("Модуль формы");
        document = cp1251::FromUtf8("Модуль документа");
        description = cp1251::FromUtf8("Описание");
        groupForm = cp1251::FromUtf8("Модуль формы гр.");
    }

    const std::string* Category(std::string_view key) const {
        for (const auto& [k, caption] : categories)
            if (k.size() == key.size() && k == key) return &caption;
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
    if (!record || begin == end || *begin != '"') return;
    auto quote = [end](const char* from) {
        return static_cast<const char*>(std::memchr(from, '"', end - from));
    };
    const char* keyEnd = quote(begin + 1);
    if (!keyEnd) return;
    record->SetKey(std::string_view(begin + 1, keyEnd - begin - 1));
    const char* nameBegin = quote(keyEnd + 1);
    if (!nameBegin) return;
    const char* nameEnd = quote(nameBegin + 1);
    if (!nameEnd) return;
    record->SetName(std::string_view(nameBegin + 1, nameEnd - nameBegin - 1));
}

} // namespace

MDObTree::~MDObTree() = default;

void MDObTree::Reset() {
    objects.clear();
    leaves.clear();
    globalText = {};
    metadataNode = nullptr;
    metadataText.reset();
    nodes.clear();
    current = nullptr;
    depth = 0;
    maxNumber = 0;
    slots = ModuleSlotTable();
    fileName.clear();
    rootError.reset();
}

void MDObTree::Open(const std::string& path, TreeSink* treeView) {
    if (treeView) treeView->Clear();
    Walk(path);
    ReadTexts(treeView);
}

void MDObTree::Open(std::unique_ptr<storage::Storage> root, const std::string& path,
                    TreeSink* treeView) {
    if (treeView) treeView->Clear();
    Walk(std::move(root), path);
    ReadTexts(treeView);
}

void MDObTree::Walk(const std::string& path) {
    WalkFrom([&] { return std::make_unique<MDNod>(path); }, path);
}

void MDObTree::Walk(std::unique_ptr<storage::Storage> root, const std::string& path) {
    WalkFrom([&] { return std::make_unique<MDNod>(std::move(root), path); }, path);
}

template <class OpenRoot> void MDObTree::WalkFrom(OpenRoot openRoot, const std::string& path) {
    Reset();
    fileName = path;
    try {
        nodes.push_back(openRoot());
    } catch (const KestaError& e) {
        rootError = e;
    }

    // Breadth first: the nodes of one level lie in nodes[levelBegin, levelEnd)
    // and their children are appended behind them.
    size_t levelBegin = 0;
    size_t levelEnd = nodes.size();
    for (int level = 0; levelBegin < levelEnd && level < kMaxDepth; ++level) {
        for (size_t i = levelBegin; i < levelEnd; ++i) {
            MDNod* node = nodes[i].get();
            if (!node->enumerator) continue;
            storage::ElementInfo element;
            while (nodes.size() < kMaxNodes &&
                   node->enumerator->Next(element) == storage::Enumerator::Result::Ok) {
                std::unique_ptr<MDNod> child;
                try {
                    child = std::make_unique<MDNod>(node, element);
                } catch (const KestaError&) {
                    continue; // the element and everything below it are left out
                }
                maxNumber = std::max(maxNumber, child->NameNumber());
                nodes.push_back(std::move(child));
            }
        }
        levelBegin = levelEnd;
        levelEnd = nodes.size();
    }

    slots.Reset(maxNumber, nodes.size());
    std::string prefix;
    // The root's name is the file's path, not an element name: it takes no role,
    // and as a grandparent it gives no number.
    for (size_t i = 1; i < nodes.size(); ++i) {
        MDNod* node = nodes[i].get();
        const std::string* name = node->AnsiName();
        if (!name) continue;
        if (!metadataNode && *name == "Main MetaData Stream") metadataNode = node;
        if (*name != "MD Programm text") continue;
        MDNod* parent = node->Parent();
        if (!parent || !parent->Parent()) continue;
        const int32_t n = parent->NameNumber(&prefix);
        if (n > 0) {
            MDNod* ModuleSlots::*field = prefix == "Transact"     ? &ModuleSlots::documentModule
                                         : prefix == "UserHelp"   ? &ModuleSlots::description
                                         : prefix == "ModuleText" ? &ModuleSlots::moduleText
                                                                  : nullptr;
            if (!field) continue;
            if (ModuleSlots* slot = slots.Fill(n)) slot->*field = node;
            continue;
        }
        MDNod* grandparent = parent->Parent();
        if (prefix != "WorkBook" || !grandparent->Parent()) continue;
        const int32_t m = grandparent->NameNumber(&prefix);
        if (m <= 0) continue;
        if (ModuleSlots* slot = slots.Fill(m))
            (prefix == "SubFolder" ? slot->groupFormModule : slot->formModule) = node;
    }
}

void MDObTree::ReadTexts(TreeSink* treeView) {
    const ModuleSlots* global = slots.Find(kGlobalModuleNumber);
    if (global && global->moduleText && global->moduleText->type == storage::kTypeStream) {
        MDNod* node = global->moduleText;
        if (node->LoadText() > 0) {
            uint32_t length = 0;
            const char* text = node->extractor->GetText(nullptr, &length);
            globalText = std::string_view(text, length);
        }
    }

    if (!metadataNode) return;
    const int64_t length = metadataNode->LoadText();
    if (length < 0) return;
    metadataText.reset(new char[static_cast<size_t>(length) + 1]);
    char* text = metadataText.get();
    text[0] = '\0';
    size_t start = 0;
    if (metadataNode->extractor) start = metadataNode->extractor->GetMetadataText(text);
    ParseMetadata(text + start);
    if (treeView) FillTree(treeView);
}

void MDObTree::ParseMetadata(char* text) {
    leaves.clear(); // they hang under records of the earlier parse
    objects.clear();
    depth = 1;
    current = nullptr;
    bool pending = false;
    const char* headerStart = text;
    const size_t length = std::strlen(text);

    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '{') {
            if (objects.size() >= kMaxRecords) break;
            ++depth;
            auto record = std::make_unique<MDObj>();
            record->parent = current;
            text[i] = '\0';
            if (pending) ReadHeader(current, headerStart, text + i);
            pending = true;
            headerStart = text + i + 1;
            current = record.get();
            objects.push_back(std::move(record));
        } else if (c == '}') {
            --depth;
            text[i] = '\0';
            if (pending) ReadHeader(current, headerStart, text + i);
            pending = false;
            headerStart = text + i + 1;
            current = current ? current->parent : nullptr;
            if (depth == 0) break;
        }
    }
    current = nullptr;
}

void MDObTree::FillTree(TreeSink* treeView) {
    const Captions& captions = GetCaptions();
    treeView->Clear();
    leaves.clear();
    const std::string base = captions.base + cp1251::FromUtf8(fileName);

    struct LeafKind {
        MDNod* ModuleSlots::*field;
        const std::string* caption;
        int image;
    };
    const LeafKind kinds[] = {
        {&ModuleSlots::formModule, &captions.form, kImageForm},
        {&ModuleSlots::documentModule, &captions.document, kImageDocument},
        {&ModuleSlots::description, &captions.description, kImageDescription},
        {&ModuleSlots::groupFormModule, &captions.groupForm, kImageForm},
    };

    for (const auto& owned : objects) {
        MDObj* record = owned.get();
        TreeSink::Node parentNode = record->parent ? record->parent->treeNode : nullptr;
        std::string_view caption = record->Name();
        if (const std::string* category = captions.Category(record->Key())) caption = *category;
        if (!parentNode) caption = base;
        const int image = !record->parent                 ? kImageTopLevel
                          : !record->parent->parent ? kImageSecondLevel
                                                    : kImageDefault;
        TreeSink::Node node = treeView->Add(parentNode, caption, record, image, image);
        record->treeNode = node;

        const int32_t number = ReadDecimal(record->Key());
        if (number <= 0 || number > maxNumber) continue;
        const ModuleSlots* slot = slots.Find(number);
        if (!slot) continue;
        for (const LeafKind& kind : kinds) {
            MDNod* stream = slot->*kind.field;
            if (!stream) continue;
            auto leaf = std::make_unique<MDObj>();
            leaf->parent = record;
            leaf->stream = stream;
            leaf->treeNode =
                treeView->Add(node, *kind.caption, leaf.get(), kind.image, kind.image);
            leaves.push_back(std::move(leaf));
        }
    }
}

} // namespace kesta
