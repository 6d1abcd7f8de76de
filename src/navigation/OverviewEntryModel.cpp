#include "navigation/OverviewEntryModel.h"

#include "navigation/BookM.h"

namespace kesta {

OverviewEntryModel::OverviewEntryModel(QObject* parent) : QAbstractListModel(parent) {}

OverviewEntryModel::~OverviewEntryModel() = default;

void OverviewEntryModel::Append(std::unique_ptr<BookM> entry) {
    const int row = static_cast<int>(entries.size());
    beginInsertRows({}, row, row);
    entry->setParent(nullptr); // held here, not by a QObject parent
    entries.push_back(std::move(entry));
    endInsertRows();
}

void OverviewEntryModel::Clear() {
    beginResetModel();
    entries.clear();
    endResetModel();
}

BookM* OverviewEntryModel::Entry(int row) const {
    if (row < 0 || static_cast<size_t>(row) >= entries.size()) return nullptr;
    return entries[static_cast<size_t>(row)].get();
}

int OverviewEntryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries.size());
}

QVariant OverviewEntryModel::data(const QModelIndex& index, int role) const {
    const BookM* entry = Entry(index.row());
    if (!entry || index.column() != 0) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) return entry->caption;
    return {};
}

} // namespace kesta
