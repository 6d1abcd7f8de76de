/*
 * Serves a caption tree to Qt views without a node object per row. An index carries the address of
 * its item, and one spare bit of it marks the depth note, so index(), parent(), rowCount() and
 * data() all decode the same number and must agree on CutBelow. Show swaps the whole tree inside a
 * model reset and drops the marks with it; SetMarks only changes how the present rows look. Since
 * indexes hold plain addresses, none may be used after the tree it came from has been replaced.
 */
#include "shell/CaptionTreeModel.h"

#include "config/MDObj.h"
#include "platform/qt/Cp1251Text.h"
#include "shell/UnnamedCaption.h"

#include <QFont>

#include <vector>

namespace kesta {
namespace {

using Item = CaptionTree::Item;

// An index's id is the address of its item; the depth note under an item
// carries that item's address with the lowest bit set (items are aligned).
constexpr quintptr kNoteBit = 1;
// With an alignment of 1 an item could stand at an odd address and be taken for a note.
static_assert(alignof(Item) > kNoteBit);

quintptr IdOf(const Item* item) { return reinterpret_cast<quintptr>(item); }
const Item* ItemAt(quintptr id) { return reinterpret_cast<const Item*>(id & ~kNoteBit); }
bool IsNote(const QModelIndex& index) { return index.isValid() && (index.internalId() & kNoteBit); }

// Whether the children of `item` are shown as the depth note.
bool CutBelow(const Item& item) {
    // Levels count from 0: with a limit of 256, an item at level 254 still shows its children,
    // while one at level 255 shows the note in their place.
    return item.level + 1 >= CaptionTreeModel::kMaxLevels && !item.children.empty();
}

} // namespace

CaptionTreeModel::CaptionTreeModel(QList<QIcon> images, QObject* parent)
    : QAbstractItemModel(parent), images(std::move(images)) {}

CaptionTreeModel::~CaptionTreeModel() = default;

void CaptionTreeModel::Show(std::unique_ptr<CaptionTree> shown) {
    beginResetModel();
    tree = std::move(shown);
    // Cleared before the reset ends, so whoever hears modelReset finds the old marks gone and may
    // free what they point at.
    marks = nullptr;
    endResetModel();
}

void CaptionTreeModel::SetMarks(Marks shown) {
    // A layout change makes the views ask again while expanded rows and the selection stay, which
    // a reset would lose. The item addresses do not change, so stored indexes remain right.
    Q_EMIT layoutAboutToBeChanged();
    marks = std::move(shown);
    Q_EMIT layoutChanged();
}

const CaptionTree::Item* CaptionTreeModel::ItemOf(const QModelIndex& index) {
    if (!index.isValid() || IsNote(index)) return nullptr;
    return ItemAt(index.internalId());
}

MDObj* CaptionTreeModel::RecordOf(const QModelIndex& index) {
    const Item* item = ItemOf(index);
    return item ? item->data : nullptr;
}

QModelIndex CaptionTreeModel::IndexOf(const Item* item) const {
    return item ? createIndex(item->row, 0, IdOf(item)) : QModelIndex();
}

QModelIndex CaptionTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (!tree || column != 0 || row < 0 || IsNote(parent)) return {};
    if (!parent.isValid()) {
        const auto& top = tree->TopLevel();
        return static_cast<size_t>(row) < top.size() ? IndexOf(top[static_cast<size_t>(row)]) : QModelIndex();
    }
    const Item* item = ItemAt(parent.internalId());
    // The note borrows the address of the item it stands under, with the bit set; parent() uses
    // that to lead back to this item.
    if (CutBelow(*item)) return row == 0 ? createIndex(0, 0, IdOf(item) | kNoteBit) : QModelIndex();
    return static_cast<size_t>(row) < item->children.size()
               ? IndexOf(item->children[static_cast<size_t>(row)])
               : QModelIndex();
}

QModelIndex CaptionTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    const Item* item = ItemAt(child.internalId());
    // A note's id already names its parent item; any other id names the row itself, so one more
    // step up is needed.
    return IsNote(child) ? IndexOf(item) : IndexOf(item->parent);
}

int CaptionTreeModel::rowCount(const QModelIndex& parent) const {
    if (!tree || IsNote(parent)) return 0;
    if (!parent.isValid()) return static_cast<int>(tree->TopLevel().size());
    if (parent.column() != 0) return 0;
    const Item* item = ItemAt(parent.internalId());
    return CutBelow(*item) ? 1 : static_cast<int>(item->children.size());
}

int CaptionTreeModel::columnCount(const QModelIndex& /*parent*/) const { return 1; }

bool CaptionTreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QString CaptionTreeModel::NoteText() const {
    return QStringLiteral("… глубже %1 уровней дерево не показано (всего уровней: %2)")
        .arg(kMaxLevels)
        .arg(tree ? tree->MaxLevel() + 1 : 0);
}

QVariant CaptionTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (IsNote(index)) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: return NoteText();
        case Qt::FontRole: {
            QFont italic;
            italic.setItalic(true);
            return italic;
        }
        default: return {};
        }
    }
    const Item* item = ItemAt(index.internalId());
    // The provider sees only real items, as notes have been answered above. An invalid variant
    // from it means no opinion, and the model's own answer follows.
    if (marks)
        if (QVariant marked = marks(*item, role); marked.isValid()) return marked;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: // the whole caption, however narrow the view
        if (item->caption.empty() && item->data && item->parent)
            return UnnamedCaption(FromCp1251(item->parent->caption), FromCp1251(item->data->Key()));
        return FromCp1251(item->caption);
    case Qt::DecorationRole:
        if (item->image >= 0 && item->image < images.size()) return images.at(item->image);
        return {};
    default: return {};
    }
}

Qt::ItemFlags CaptionTreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // The note stays enabled so that it is not greyed out, but it cannot be selected.
    if (IsNote(index)) return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QModelIndex FindRow(const QAbstractItemModel& model, const std::function<bool(const QModelIndex&)>& found) {
    // The stack replaces recursion. All children of a row are tested before any is entered, and
    // the one pushed last is entered first: with top rows A and B, both are tested, then what is
    // below B, then what is below A.
    std::vector<QModelIndex> pending{QModelIndex()};
    while (!pending.empty()) {
        const QModelIndex at = pending.back();
        pending.pop_back();
        for (int row = 0; row < model.rowCount(at); ++row) {
            const QModelIndex child = model.index(row, 0, at);
            if (found(child)) return child;
            pending.push_back(child);
        }
    }
    return {};
}

} // namespace kesta
