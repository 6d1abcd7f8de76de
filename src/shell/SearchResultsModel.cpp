#include "shell/SearchResultsModel.h"

#include "config/DialogStream.h"
#include "platform/qt/Cp1251Text.h"

#include <QFont>
#include <QPoint>

#include <algorithm>
#include <utility>

namespace kesta {
namespace {

// Lines longer than this are shown as an excerpt around their hit.
constexpr size_t kLongLine = 300;
constexpr size_t kContext = 120;

} // namespace

SearchResultsModel::SearchResultsModel(QObject* parent) : QAbstractItemModel(parent) {}

void SearchResultsModel::Reset(std::shared_ptr<const ConfigIndex> newIndex) {
    beginResetModel();
    configIndex = std::move(newIndex);
    if (!groups.empty()) removed.push_back(std::exchange(groups, {}));
    hits = 0;
    rows = 0;
    endResetModel();
}

void SearchResultsModel::AppendModules(std::vector<std::pair<size_t, std::vector<SearchHit>>> modules) {
    size_t added = 0;
    for (const auto& [module, moduleHits] : modules)
        if (!moduleHits.empty()) added += 1 + moduleHits.size();
    if (added == 0) return;
    beginInsertRows({}, static_cast<int>(rows), static_cast<int>(rows + added - 1));
    for (auto& [module, moduleHits] : modules) {
        if (moduleHits.empty()) continue;
        const size_t count = moduleHits.size();
        groups.push_back({module, hits, rows, std::move(moduleHits)});
        hits += count;
        rows += 1 + count;
    }
    endInsertRows();
}

std::pair<size_t, long> SearchResultsModel::Locate(int row) const {
    const auto after = std::upper_bound(groups.begin(), groups.end(), static_cast<size_t>(row),
                                        [](size_t value, const Group& g) { return value < g.row; });
    const size_t g = static_cast<size_t>(after - groups.begin()) - 1;
    return {g, static_cast<long>(static_cast<size_t>(row) - groups[g].row) - 1};
}

QModelIndex SearchResultsModel::Heading(size_t group, int column) const {
    return group < groups.size() ? index(static_cast<int>(groups[group].row), column) : QModelIndex();
}

QModelIndex SearchResultsModel::HitRow(size_t group, size_t hit, int column) const {
    if (group >= groups.size() || hit >= groups[group].hits.size()) return {};
    return index(static_cast<int>(groups[group].row + 1 + hit), column);
}

const SearchResultsModel::HitRef* SearchResultsModel::HitAt(const QModelIndex& at) const {
    if (!at.isValid() || at.model() != this) return nullptr;
    const auto [g, hit] = Locate(at.row());
    if (hit < 0) return nullptr;
    current = {groups[g].module, groups[g].hits[static_cast<size_t>(hit)]};
    return &current;
}

QModelIndex SearchResultsModel::RowOfHit(size_t n) const {
    if (n >= hits) return {};
    const auto after = std::upper_bound(groups.begin(), groups.end(), n,
                                        [](size_t value, const Group& g) { return value < g.first; });
    const Group& group = *(after - 1);
    return index(static_cast<int>(group.row + 1 + (n - group.first)), 0);
}

long SearchResultsModel::HitNumber(const QModelIndex& at) const {
    if (!at.isValid() || at.model() != this) return -1;
    const auto [g, hit] = Locate(at.row());
    return hit < 0 ? -1 : static_cast<long>(groups[g].first) + hit;
}

QModelIndex SearchResultsModel::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || static_cast<size_t>(row) >= rows || column < 0 || column >= kColumns)
        return {};
    return createIndex(row, column);
}

QModelIndex SearchResultsModel::parent(const QModelIndex&) const { return {}; }

int SearchResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows);
}

int SearchResultsModel::columnCount(const QModelIndex&) const { return kColumns; }

bool SearchResultsModel::hasChildren(const QModelIndex& parent) const {
    return !parent.isValid() && rows > 0;
}

Qt::ItemFlags SearchResultsModel::flags(const QModelIndex& at) const {
    if (!at.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QVariant SearchResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case kLine: return QStringLiteral("Строка");
    case kProcedure: return QStringLiteral("Процедура");
    case kLabels: return QStringLiteral("Метки");
    case kText: return QStringLiteral("Текст");
    default: return {};
    }
}

QVariant SearchResultsModel::data(const QModelIndex& at, int role) const {
    if (!at.isValid() || !configIndex || static_cast<size_t>(at.row()) >= rows) return {};
    const auto [g, h] = Locate(at.row());
    const Group& group = groups[g];
    if (h < 0) {
        if (role == kHeadingRole) return true;
        if (role == Qt::DisplayRole && at.column() == 0)
            return FromCp1251(configIndex->Modules()[group.module].Title()) +
                   QStringLiteral(": %1").arg(group.hits.size());
        if (role == Qt::FontRole) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    }
    if (role != Qt::DisplayRole && role != kHitRangeRole) return {};
    const SearchHit& hit = group.hits[static_cast<size_t>(h)];
    const IndexedModule& module = configIndex->Modules()[group.module];
    if (hit.control >= 0) {
        // a use in a dialog formula: the control stands for the procedure, the formula for the line
        const Dialog* dialog = module.dialog.get();
        if (!dialog || static_cast<size_t>(hit.control) >= dialog->controls.size()) return {};
        const DialogControl& control = dialog->controls[static_cast<size_t>(hit.control)];
        switch (at.column()) {
        case kLine: return role == Qt::DisplayRole ? QVariant(QStringLiteral("диалог")) : QVariant();
        case kProcedure:
            return role == Qt::DisplayRole
                       ? QVariant(
                             FromCp1251(control.identifier.empty() ? control.caption : control.identifier))
                       : QVariant();
        case kText:
            if (role == kHitRangeRole)
                return QPoint(static_cast<int>(hit.offset), static_cast<int>(hit.length));
            return FromCp1251(control.formula);
        default: return {};
        }
    }
    switch (at.column()) {
    case kLine: return role == Qt::DisplayRole ? QVariant(hit.line) : QVariant();
    case kProcedure:
        if (role != Qt::DisplayRole || hit.procedure < 0) return {};
        return FromCp1251(module.procedures[static_cast<size_t>(hit.procedure)].name);
    case kLabels:
        if (role != Qt::DisplayRole) return {};
        return FromCp1251(configIndex->LabelsAt(group.module, hit.offset));
    case kText: {
        const std::string_view line = module.Line(hit.line);
        const size_t column = std::min<size_t>(hit.offset - module.lineStarts[hit.line - 1], line.size());
        const size_t length = std::min<size_t>(hit.length, line.size() - column);
        size_t from = 0, to = line.size();
        bool cut = false;
        if (line.size() > kLongLine) {
            from = column > kContext ? column - kContext : 0;
            to = std::min(line.size(), column + std::min(length, kContext) + kContext);
            cut = from > 0;
        }
        // Leading blanks say nothing in a list.
        while (from < column && (line[from] == ' ' || line[from] == '\t')) ++from;
        QString shown = FromCp1251(line.substr(from, to - from));
        for (QChar& c : shown)
            if (c.unicode() < 0x20) c = u' ';
        int start = static_cast<int>(column - from);
        if (cut) {
            shown.prepend(QStringLiteral("..."));
            start += 3;
        }
        if (to < line.size()) shown.append(QStringLiteral("..."));
        if (role == kHitRangeRole) return QPoint(start, static_cast<int>(std::min(length, to - column)));
        return shown;
    }
    default: return {};
    }
}

} // namespace kesta
