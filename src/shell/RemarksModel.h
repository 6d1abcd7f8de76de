// The findings of the checks for the page "Замечания", as one flat list: a
// heading row per module that has findings shown ("Документ Приход — Модуль
// формы: 3"), its findings after it, one row each: line, code, severity,
// message. A filter by code and by severity chooses the findings shown; the
// counts by code are of every finding, whatever the filter.
#pragma once

#include "analysis/Checks.h"

#include <QAbstractItemModel>
#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kesta {

class RemarksModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Column { kLine, kCode, kSeverity, kMessage, kColumns };
    // True on a module's heading row.
    static constexpr int kHeadingRole = Qt::UserRole + 1;

    explicit RemarksModel(QObject* parent = nullptr);

    // The findings of a run (sorted by module, as RunChecks gives them) and
    // the titles of the modules, by module number; the filter stays.
    void SetFindings(std::vector<Finding> findings, std::vector<QString> moduleTitles);
    void Clear() { SetFindings({}, {}); }

    // Shows only the findings of `code` (empty: every code) and of
    // `severity` (none: both).
    void SetFilter(const std::string& code, std::optional<CheckSeverity> severity);

    // Every finding, the filtered out too, as SetFindings took them.
    const std::vector<Finding>& Findings() const { return findings; }
    size_t TotalCount() const { return findings.size(); }
    size_t ShownCount() const { return findingRows.size(); }
    size_t ModuleCount() const { return headingRows.size(); }
    // The number of findings of every code found, by code.
    const std::map<std::string, size_t>& CountsByCode() const { return byCode; }
    // "K002: 2, K010: 1"; empty when nothing was found.
    QString CountsText() const;

    // The heading row of shown module `group`, and its shown finding `n`.
    QModelIndex Heading(size_t group, int column = 0) const;
    QModelIndex FindingRow(size_t group, size_t n, int column = 0) const;
    // The finding of a row; null for a heading row and no row.
    const Finding* FindingAt(const QModelIndex& index) const;
    // The row of shown finding number `n` (0-based, in list order).
    QModelIndex RowOfFinding(size_t n) const;
    // The number of a row's finding among those shown; -1 for a heading row and no row.
    long FindingNumber(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void Rebuild();
    bool Passes(const Finding& finding) const;

    struct Row {
        size_t finding; // the heading's first finding for a heading row
        size_t count;   // findings shown under a heading; 0 for a finding row
        long number;    // of a finding among those shown; -1 for a heading
    };
    std::vector<Finding> findings;
    std::vector<QString> titles;
    std::map<std::string, size_t> byCode;
    std::string code;
    std::optional<CheckSeverity> severity;
    std::vector<Row> rows;
    std::vector<size_t> findingRows; // the row of each shown finding
    std::vector<size_t> headingRows; // the row of each shown module
};

} // namespace kesta
