// The metadata tree for the window's tree view: a read-only, one-column model
// over a CaptionTree. A row is its caption tree item (the index points at
// it); captions become text and pictures only when the view asks for them,
// so no object is made per row and emptying the model frees plain memory.
//
// The view lays out expanded rows by recursion, one call per level; so that
// no input can take it deeper than kMaxLevels, a node at the last shown level
// that has children shows a single note row in their place, saying how deep
// the tree goes. No real configuration comes near that depth.
#pragma once

#include "config/CaptionTree.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>

#include <functional>
#include <memory>

namespace kesta {

class MDObj;

class CaptionTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int kMaxLevels = 256;

    // `images`: the pictures by the tree builder's image numbers.
    explicit CaptionTreeModel(QList<QIcon> images, QObject* parent = nullptr);
    ~CaptionTreeModel() override;

    // Shows `tree`, taking it over; null empties the model. The records its
    // items point at must stay until the model is emptied or shows another tree.
    void Show(std::unique_ptr<CaptionTree> tree);
    const CaptionTree* Tree() const { return tree.get(); }

    // Marks of rows (a comparison's colours and notes), asked for each role
    // before the model's own answer; an invalid answer falls through. Show
    // drops them; an empty function takes them away.
    using Marks = std::function<QVariant(const CaptionTree::Item&, int role)>;
    void SetMarks(Marks shown);

    // The record of a row; null for no row and for the depth note.
    static MDObj* RecordOf(const QModelIndex& index);
    // The caption tree item of a row; null for no row and for the depth note.
    static const CaptionTree::Item* ItemOf(const QModelIndex& index);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QModelIndex IndexOf(const CaptionTree::Item* item) const;
    QString NoteText() const;

    QList<QIcon> images;
    std::unique_ptr<CaptionTree> tree;
    Marks marks;
};

// The first row of `model`, walked from its top rows down through every
// row (without recursion), that `found` accepts; no row when none does.
QModelIndex FindRow(const QAbstractItemModel& model, const std::function<bool(const QModelIndex&)>& found);

} // namespace kesta
