/*
 * Fills a QTreeWidget from the configuration's records and finds the record behind an item again.
 */
#include "shell/TreeViewSink.h"

#include "shell/Cp1251Text.h"

#include <QTreeWidget>
#include <QVariant>

namespace kesta {
namespace {

constexpr int kRecordRole = Qt::UserRole + 1;

} // namespace

// Deletes the items, so nodes returned by Add earlier must not be used as parents afterwards.
void TreeViewSink::Clear() { tree->clear(); }

TreeSink::Node TreeViewSink::Add(Node parent, std::string_view caption, MDObj* data, int image,
                                 int /*selectedImage*/) {
    auto* item = parent ? new QTreeWidgetItem(static_cast<QTreeWidgetItem*>(parent))
                        : new QTreeWidgetItem(tree);
    item->setText(0, FromCp1251(caption));
    // Stored as an integer: the item does not own the record.
    item->setData(0, kRecordRole, QVariant::fromValue(reinterpret_cast<quintptr>(data)));
    if (image >= 0 && image < images.size()) item->setIcon(0, images.at(image));
    return item;
}

MDObj* TreeViewSink::RecordOf(const QTreeWidgetItem* item) {
    if (!item) return nullptr;
    return reinterpret_cast<MDObj*>(item->data(0, kRecordRole).value<quintptr>());
}

} // namespace kesta
