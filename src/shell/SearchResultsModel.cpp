#include "shell/SearchResultsModel.h"

#include "shell/Cp1251Text.h"

#include <QFont>
#include <QPoint>

#include <algorithm>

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
    groups.clear();
    hits = 0;
    endResetModel();
}

void SearchResultsModel::AppendModule(size_t module, std::vector<SearchHit> moduleHits) {
    if (moduleHits.empty()) return;
    const int row = static_cast<int>(groups.size());
    beginInsertRows({}, row, row);
    const size_t count = moduleHits.size();
    groups.push_back({module, hits, std::move(moduleHits)});
    hits += count;
    endInsertRows();
    // The group's caption holds its count: it is told once, here.
}

const SearchResultsModel::HitRef* SearchResultsModel::HitAt(const QModelIndex& at) const {
    if (!at.isValid() || at.internalId() == 0) return nullptr;
    const Group& group = groups[at.internalId() - 1];
    current = {group.module, group.hits[static_cast<size_t>(at.row())]};
    return &current;
}

QModelIndex SearchResultsModel::RowOfHit(size_t n) const {
    if (n >= hits) return {};
    const auto after = std::upper_bound(groups.begin(), groups.end(), n,
                                        [](size_t value, const Group& g) { return value < g.first; });
    const size_t g = static_cast<size_t>(after - groups.begin()) - 1;
    return createIndex(static_cast<int>(n - groups[g].first), 0, static_cast<quintptr>(g + 1));
}

long SearchResultsModel::HitNumber(const QModelIndex& at) const {
    if (!at.isValid() || at.internalId() == 0) return -1;
    return static_cast<long>(groups[at.internalId() - 1].first) + at.row();
}

QModelIndex SearchResultsModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= kColumns) return {};
    if (!parent.isValid())
        return static_cast<size_t>(row) < groups.size() ? createIndex(row, column, quintptr{0}) : QModelIndex();
    if (parent.internalId() != 0) return {};
    const Group& group = groups[static_cast<size_t>(parent.row())];
    if (static_cast<size_t>(row) >= group.hits.size()) return {};
    return createIndex(row, column, static_cast<quintptr>(parent.row() + 1));
}

QModelIndex SearchResultsModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0) return {};
    return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr{0});
}

int SearchResultsModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return static_cast<int>(groups.size());
    if (parent.internalId() != 0 || parent.column() != 0) return 0;
    return static_cast<int>(groups[static_cast<size_t>(parent.row())].hits.size());
}

int SearchResultsModel::columnCount(const QModelIndex&) const { return kColumns; }

QVariant SearchResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case kLine: return QStringLiteral("Строка");
    case kProcedure: return QStringLiteral("Процедура");
    case kLabels: return QStringLiteral("Метки");
    case kText: return QStringLiteral("Текст");
    }
    return {};
}

QVariant SearchResultsModel::data(const QModelIndex& at, int role) const {
    if (!at.isValid() || !configIndex) return {};
    if (at.internalId() == 0) {
        const Group& group = groups[static_cast<size_t>(at.row())];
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
    if (role != Qt::DisplayRole && role != kHitRangeRole && role != Qt::ToolTipRole) return {};
    const Group& group = groups[at.internalId() - 1];
    const SearchHit& hit = group.hits[static_cast<size_t>(at.row())];
    const IndexedModule& module = configIndex->Modules()[group.module];
    switch (at.column()) {
    case kLine:
        return role == Qt::DisplayRole ? QVariant(hit.line) : QVariant();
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
    default: break;
    }
    return {};
}

} // namespace kesta
