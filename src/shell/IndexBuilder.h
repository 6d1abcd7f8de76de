// Builds the configuration index of the file the window opens, on a thread
// of its own, with a progress bar in the window's status bar. Starting
// another build (opening another file) stops the one running; the window is
// never held up meanwhile.
#pragma once

#include "index/ConfigIndex.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <list>
#include <memory>
#include <vector>
#include <thread>

class QProgressBar;
class QStatusBar;

namespace kesta {

class IndexBuilder : public QObject {
    Q_OBJECT
public:
    IndexBuilder(QStatusBar* statusBar, QObject* parent = nullptr);
    ~IndexBuilder() override;

    // Stops a build under way and starts reading `path`.
    void Start(const QString& path);
    // Stops a build under way and forgets the index.
    void Stop();

    bool Building() const { return building; }
    // For tests: whether every build started, the stopped ones too, has ended
    // and posted its result to this object's thread.
    bool AllEnded() const;
    // The last index built; null while building or after a failure.
    std::shared_ptr<const ConfigIndex> Index() const { return index; }

Q_SIGNALS:
    // The index of the file last started, ready to use.
    void Built(std::shared_ptr<const ConfigIndex> index);
    // It could not be built: why, in Russian.
    void Failed(const QString& reason);
    // The build of `path` has ended (just before Built or Failed). A
    // configuration's modules were checked from its reading: `moduleDamage`
    // is what MDObTree::CheckModules would add to the file's damage. Null
    // when they were not (an external report, a file that did not open).
    void ModulesChecked(const QString& path, std::shared_ptr<const std::vector<Damage>> moduleDamage);

private:
    void Finish(unsigned generation, std::shared_ptr<IndexOpening> opening);
    void Progress(unsigned generation, size_t done, size_t total);

    // A build that is stopped is left to end on its own (opening its file may
    // take a while and cannot be cut short), its result dropped; builds still
    // running are waited for only when the builder goes.
    struct Build {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
    };
    void Retire();

    QProgressBar* bar = nullptr;
    Build current;
    std::list<Build> retired;
    unsigned generation = 0; // of the build last started: results of older ones are dropped
    QString file;            // the path it was started for
    bool building = false;
    std::shared_ptr<const ConfigIndex> index;
};

} // namespace kesta
