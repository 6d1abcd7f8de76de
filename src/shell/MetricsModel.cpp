#include "shell/MetricsModel.h"

namespace kesta {

void MetricsModel::SetRows(std::vector<MetricsRow> shown) {
    beginResetModel();
    rows = std::move(shown);
    endResetModel();
}

const MetricsRow* MetricsModel::RowAt(int row) const {
    return row >= 0 && static_cast<size_t>(row) < rows.size() ? &rows[static_cast<size_t>(row)] : nullptr;
}

int MetricsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

int MetricsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant MetricsModel::data(const QModelIndex& index, int role) const {
    const MetricsRow* row = index.isValid() ? RowAt(index.row()) : nullptr;
    if (!row) return {};
    if (role == kFilterRole) return row->object + u'/' + row->module + u'/' + row->procedure;
    if (role == Qt::TextAlignmentRole)
        return index.column() >= Lines ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (role == Qt::ToolTipRole && index.column() <= Procedure)
        return QStringLiteral("%1 — %2, строка %3 (двойной щелчок открывает схему)")
            .arg(row->object.isEmpty() ? row->module : row->object + u'/' + row->module, row->procedure)
            .arg(row->place.lineColumn.line);
    if (role != Qt::DisplayRole) return {};
    const BlockFigures& f = row->figures;
    switch (index.column()) {
    case Object: return row->object;
    case Module: return row->module;
    case Procedure: return row->procedure;
    case Lines: return f.lines;
    case Depth: return f.depth;
    case Conditions: return f.conditions;
    case Branches: return f.branches;
    case Loops: return f.loops;
    case Cyclomatic: return f.cyclomatic;
    case Cognitive: return f.cognitive;
    default: return {};
    }
}

QVariant MetricsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    static const char16_t* const titles[ColumnCount] = {
        u"Объект",  u"Модуль",    u"Процедура", u"Строк",     u"Вложенность",
        u"Условий", u"Ветвлений", u"Циклов",    u"Сложность", u"Когнитивная"};
    if (section < 0 || section >= ColumnCount) return {};
    if (role == Qt::DisplayRole) return QString::fromUtf16(titles[section]);
    if (role == Qt::ToolTipRole && section == Cyclomatic)
        return QStringLiteral("Цикломатическая сложность (Маккейб): 1 + Если, ИначеЕсли, циклы, "
                              "И, ИЛИ, ?(, Исключение");
    if (role == Qt::ToolTipRole && section == Cognitive)
        return QStringLiteral("Когнитивная сложность: ветвления, циклы, Исключение, Перейти, "
                              "смены И/ИЛИ и надбавка за вложенность");
    if (role == Qt::ToolTipRole && section == Depth)
        return QStringLiteral("Наибольшая вложенность условий и циклов");
    return {};
}

} // namespace kesta
