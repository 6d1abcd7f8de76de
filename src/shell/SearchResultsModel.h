// The hits of a search (or of a usages query) for the search page's list:
// one row per module that has hits ("Документ Приход — Модуль документа: 12"),
// its hits below it, one row each: line, procedure, labels, the line's text.
// Rows are made from the index only when the view asks for them, so a list
// of 100,000 hits costs the hits themselves (16 bytes each) and no more.
#pragma once

#include "index/IndexSearch.h"

#include <QAbstractItemModel>

#include <memory>
#include <vector>

namespace kesta {

class SearchResultsModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { kLine, kProcedure, kLabels, kText, kColumns };
    // Of a hit row's text column: QPoint(start, length) of the hit in the
    // text shown.
    static constexpr int kHitRangeRole = Qt::UserRole + 1;

    explicit SearchResultsModel(QObject* parent = nullptr);

    // Empties the list; the hits to come are of `index`.
    void Reset(std::shared_ptr<const ConfigIndex> index);
    // Appends one module's hits as a new group at the end.
    void AppendModule(size_t module, std::vector<SearchHit> hits);

    size_t HitCount() const { return hits; }
    size_t ModuleCount() const { return groups.size(); }
    const ConfigIndex* Index() const { return configIndex.get(); }

    struct HitRef {
        size_t module = 0;
        SearchHit hit;
    };
    // The hit of a row; null for a group row and no row.
    const HitRef* HitAt(const QModelIndex& index) const;
    // The row of hit number `n` (0-based, in list order) and back.
    QModelIndex RowOfHit(size_t n) const;
    // -1 for a group row (or none); for a group row, `first` gives its first hit.
    long HitNumber(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Group {
        size_t module;
        size_t first; // number of the group's first hit
        std::vector<SearchHit> hits;
    };
    mutable HitRef current; // what HitAt returns
    std::shared_ptr<const ConfigIndex> configIndex;
    std::vector<Group> groups;
    size_t hits = 0;
};

} // namespace kesta
