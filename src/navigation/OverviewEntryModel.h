// The entries of the overview panel: bookmarks in the order they were added,
// each shown by its caption. The model owns the bookmarks; removing the
// entries releases them.
//
// A list model rather than a widget's own items, so that an overview of ten
// thousand hits fills and steps as fast as one of ten: appending costs one
// row insertion and nothing is measured until it is shown.
#pragma once

#include <QAbstractListModel>

#include <memory>
#include <vector>

namespace kesta {

class BookM;

class OverviewEntryModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit OverviewEntryModel(QObject* parent = nullptr);
    ~OverviewEntryModel() override;

    void Append(std::unique_ptr<BookM> entry);
    void Clear();
    // The bookmark of a row; null for a row out of range.
    BookM* Entry(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<std::unique_ptr<BookM>> entries;
};

} // namespace kesta
