// The metadata tree shown in a QTreeWidget: each node carries its record
// (MDObj) and the picture of its image number. The records belong to the
// configuration that filled the tree; empty the tree before it goes.
#pragma once

#include "config/TreeSink.h"

#include <QIcon>
#include <QList>

class QTreeWidget;
class QTreeWidgetItem;

namespace kesta {

class TreeViewSink : public TreeSink {
public:
    TreeViewSink(QTreeWidget* tree, QList<QIcon> images) : tree(tree), images(std::move(images)) {}

    void Clear() override;
    Node Add(Node parent, std::string_view caption, MDObj* data, int image,
             int selectedImage) override;

    // The record of a node; null for none.
    static MDObj* RecordOf(const QTreeWidgetItem* item);

private:
    QTreeWidget* tree;
    QList<QIcon> images;
};

} // namespace kesta
