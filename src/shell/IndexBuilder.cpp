#include "shell/IndexBuilder.h"

#include "shell/ConfigurationBrowser.h"

#include <QProgressBar>
#include <QStatusBar>

#include <algorithm>

namespace kesta {

IndexBuilder::IndexBuilder(QStatusBar* statusBar, QObject* parent) : QObject(parent) {
    bar = new QProgressBar(statusBar);
    bar->setObjectName(QStringLiteral("IndexProgress"));
    bar->setFixedWidth(120);
    bar->setMaximumHeight(14);
    bar->setTextVisible(false);
    bar->setToolTip(QStringLiteral("Чтение модулей для поиска и их проверка"));
    bar->hide();
    statusBar->addPermanentWidget(bar);
}

IndexBuilder::~IndexBuilder() {
    ++generation;
    current.thread.request_stop();
    for (Build& build : retired) build.thread.request_stop();
    // jthreads join as they go.
}

void IndexBuilder::Retire() {
    retired.remove_if([](const Build& build) { return build.ended->load(); });
    if (!current.thread.joinable()) return;
    current.thread.request_stop();
    retired.push_back(std::move(current));
    current = Build{};
}

bool IndexBuilder::AllEnded() const {
    const auto ended = [](const Build& build) { return !build.thread.joinable() || build.ended->load(); };
    return ended(current) && std::all_of(retired.begin(), retired.end(), ended);
}

void IndexBuilder::Stop() {
    ++generation;
    Retire();
    building = false;
    index.reset();
    bar->hide();
}

void IndexBuilder::Start(const QString& path) {
    Stop();
    file = path;
    building = true;
    bar->setRange(0, 0);
    bar->show();
    const unsigned started = generation;
    const std::string file = FileSystemPath(path);
    current.thread = std::jthread([this, started, file, ended = current.ended](std::stop_token stop) {
        IndexBuildOptions options;
        options.stop = stop;
        size_t shown = 0;
        options.progress = [&](size_t done, size_t total) {
            // A few hundred steps at most reach the window.
            const size_t step = std::max<size_t>(1, total / 200);
            if (done != total && done - shown < step) return;
            shown = done;
            QMetaObject::invokeMethod(
                this, [this, started, done, total] { Progress(started, done, total); }, Qt::QueuedConnection);
        };
        auto opening = std::make_shared<IndexOpening>();
        // Nothing may escape the thread: a build that fails reads as a file not opened.
        try {
            *opening = ConfigIndex::OpenAndBuild(file, options);
        } catch (const std::exception&) {
            *opening = IndexOpening();
            opening->failure = IndexOpening::Failure::NotOpened;
            opening->detail = "недостаточно памяти";
        }
        QMetaObject::invokeMethod(
            this, [this, started, opening] { Finish(started, opening); }, Qt::QueuedConnection);
        ended->store(true);
    });
}

void IndexBuilder::Progress(unsigned started, size_t done, size_t total) {
    if (started != generation || total == 0) return;
    bar->setRange(0, 1000);
    bar->setValue(static_cast<int>(done * 1000 / total));
}

void IndexBuilder::Finish(unsigned started, std::shared_ptr<IndexOpening> opening) {
    if (started != generation) return;
    if (current.thread.joinable()) current.thread.join();
    building = false;
    bar->hide();
    if (opening->failure != IndexOpening::Failure::Stopped) {
        std::shared_ptr<const std::vector<Damage>> checked;
        if (opening->modulesChecked)
            checked = std::make_shared<const std::vector<Damage>>(std::move(opening->moduleDamage));
        Q_EMIT ModulesChecked(file, std::move(checked));
    }
    if (opening->index) {
        index = std::shared_ptr<const ConfigIndex>(std::move(opening->index));
        Q_EMIT Built(index);
        return;
    }
    switch (opening->failure) {
    case IndexOpening::Failure::Stopped: return;
    case IndexOpening::Failure::NoModules: Q_EMIT Failed(QStringLiteral("в файле нет модулей")); return;
    default:
        // The window has told why the file does not open.
        Q_EMIT Failed(QStringLiteral("файл не открывается"));
    }
}

} // namespace kesta
