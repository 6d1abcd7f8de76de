// The rows of the metrics page: one per procedure or function of every module
// of a configuration, with its figures (ModuleMetrics.h). A plain table model
// over a vector, no object per row; numbers are given as numbers so that a
// sorting proxy orders them by value.
#pragma once

#include "analysis/ModuleMetrics.h"
#include "index/ModulePlace.h"

#include <QAbstractTableModel>
#include <QString>

#include <string>
#include <vector>

namespace kesta {

struct MetricsRow {
    QString object; // the owning object's tree path; empty for the global module
    QString module; // the module's caption ("Модуль формы", "Глобальный модуль")
    QString procedure;
    ModulePlace place; // the procedure's name in its header (line from 1)
    BlockFigures figures;
};

class MetricsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        Object,
        Module,
        Procedure,
        Lines,
        Depth,
        Conditions,
        Branches,
        Loops,
        Cyclomatic,
        Cognitive,
        ColumnCount
    };
    // The text the name filter looks in: object, module and procedure.
    static constexpr int kFilterRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    void SetRows(std::vector<MetricsRow> rows);
    const MetricsRow* RowAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<MetricsRow> rows;
};

} // namespace kesta
