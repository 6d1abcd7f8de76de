// The page "Метрики": every procedure and function of the open configuration
// with its structure figures, in a table sortable by any column (worst
// first to begin with) and filtered by a part of the object's, module's or
// procedure's name. A double click opens the procedure in its module's
// schema.
//
// The page's widgets are made when it is first shown. The figures are
// counted when the page is first shown after a configuration opens, on a
// thread of their own that opens the file again with a handle of its own
// (the window's open configuration is never read from another thread); the
// window stays responsive and the table fills when the count is done. Opening another configuration stops a
// count in progress. A module that cannot be read is left out and counted in the line above the table.
#pragma once

#include "shell/MetricsModel.h"

#include <QWidget>

#include <atomic>
#include <memory>

class QAbstractItemModel;
class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QTableView;
class QThread;

namespace kesta {

class AnalysisHost;

class MetricsPage : public QWidget {
    Q_OBJECT
public:
    // `tree`: the window's metadata tree model, whose reset says that another
    // configuration (or none) is open.
    MetricsPage(AnalysisHost& host, QAbstractItemModel& tree, QWidget* parent = nullptr);
    ~MetricsPage() override;

    bool Counting() const { return worker != nullptr; }
    // Makes the page's widgets, once: when it is first shown or first asked for.
    void Build();
    MetricsModel& Model() { return *model; }

    // The work of one run on its thread (defined in the .cpp).
    struct Job;

Q_SIGNALS:
    // The table holds the figures of the open configuration.
    void Ready();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Start();
    void Stop();
    void Finished(const std::shared_ptr<Job>& job);
    void OpenRow(const QModelIndex& index);

    AnalysisHost& host;
    MetricsModel* model = nullptr;
    QSortFilterProxyModel* proxy = nullptr;
    QTableView* table = nullptr;
    QLineEdit* filter = nullptr;
    QLabel* status = nullptr;
    QThread* worker = nullptr;
    std::shared_ptr<Job> job;
    bool stale = true;
};

} // namespace kesta
