// The hits of a search (or of a usages query) for the search page's list, as
// one flat list: a heading row per module that has hits ("Документ Приход —
// Модуль документа: 12"), its hits after it, one row each: line, procedure,
// labels, the line's text. Rows are made from the index only when the view
// asks for them, and the list holds no persistent index nor expanded state,
// so that 100,000 hits cost the hits themselves (16 bytes each) and their
// modules arrive in batches of one insertion each.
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
    // True on a module's heading row.
    static constexpr int kHeadingRole = Qt::UserRole + 2;

    explicit SearchResultsModel(QObject* parent = nullptr);

    // Empties the list; the hits to come are of `index`. The rows taken out
    // are kept until FreeRemoved(): freeing thousands of modules' hits takes
    // a millisecond, better spent while the next search runs than between
    // the last hits and their painting.
    void Reset(std::shared_ptr<const ConfigIndex> index);
    void FreeRemoved() { removed.clear(); }
    // Appends modules' hits, each module a new group at the end, in one insertion.
    void AppendModules(std::vector<std::pair<size_t, std::vector<SearchHit>>> modules);

    size_t HitCount() const { return hits; }
    size_t ModuleCount() const { return groups.size(); }
    const ConfigIndex* Index() const { return configIndex.get(); }

    // The heading row of group `group` (in list order), and its hit `hit`.
    QModelIndex Heading(size_t group, int column = 0) const;
    QModelIndex HitRow(size_t group, size_t hit, int column = 0) const;

    struct HitRef {
        size_t module = 0;
        SearchHit hit;
    };
    // The hit of a row; null for a heading row and no row.
    const HitRef* HitAt(const QModelIndex& index) const;
    // The row of hit number `n` (0-based, in list order).
    QModelIndex RowOfHit(size_t n) const;
    // The number of a row's hit; -1 for a heading row and no row.
    long HitNumber(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // No row has rows under it: the view need not ask each of the rows it lays out.
    bool hasChildren(const QModelIndex& parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Group {
        size_t module;
        size_t first; // number of the group's first hit
        size_t row;   // of its heading
        std::vector<SearchHit> hits;
    };
    // The group of a row, and the hit (-1: the heading).
    std::pair<size_t, long> Locate(int row) const;

    mutable HitRef current; // what HitAt returns
    std::shared_ptr<const ConfigIndex> configIndex;
    std::vector<Group> groups;
    std::vector<std::vector<Group>> removed;
    size_t hits = 0;
    size_t rows = 0;
};

} // namespace kesta
