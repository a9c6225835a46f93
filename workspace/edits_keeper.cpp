#include "workspace/edits_keeper.h"

#include <QTimer>
#include <exception>
#include <utility>

#include "vault/vault.h"

namespace dovrel {

EditsKeeper::EditsKeeper(std::function<EditsSnapshot()> snapshot, QObject* parent)
    : QObject(parent),
      snapshot_(std::move(snapshot)) {
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &EditsKeeper::Tick);
    thread_ = std::thread([this] { Work(); });
}

EditsKeeper::~EditsKeeper() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void EditsKeeper::Start(const std::string& diaryPath, std::shared_ptr<const vault::DiaryKey> key) {
    diaryPath_ = diaryPath;
    key_ = std::move(key);
    failureTold_ = false;
}

void EditsKeeper::Stop() {
    timer_->stop();
    firstChange_.reset();
    diaryPath_.clear();
    key_.reset();
}

void EditsKeeper::SetKey(std::shared_ptr<const vault::DiaryKey> key) { key_ = std::move(key); }

void EditsKeeper::Changed() {
    if (!Started()) return;
    const Clock::time_point now = Clock::now();
    lastChange_ = now;
    if (!firstChange_) firstChange_ = now;
    if (!timer_->isActive()) timer_->start(kQuiet);
    windowTime_ += Clock::now() - now;
}

void EditsKeeper::Tick() {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    const Clock::time_point now = Clock::now();
    const auto quiet = duration_cast<milliseconds>(now - lastChange_);
    const auto waited = duration_cast<milliseconds>(now - firstChange_.value_or(now));
    if (quiet >= kQuiet || (waited >= kLongest && quiet >= kPause)) {
        KeepNow();
        return;
    }
    // Not quiet long enough yet: look again when it could be.
    const milliseconds next = waited >= kLongest ? kPause - quiet : kQuiet - quiet;
    timer_->start(std::max(next, milliseconds(10)));
}

void EditsKeeper::KeepNow() {
    if (!Started()) return;
    const Clock::time_point start = Clock::now();
    timer_->stop();
    firstChange_.reset();
    EditsSnapshot snapshot = snapshot_ ? snapshot_() : EditsSnapshot();
    const bool remove = !snapshot;
    if (!remove) ++snapshots_;
    Post(std::move(snapshot), remove);
    windowTime_ += Clock::now() - start;
}

void EditsKeeper::Discard() {
    if (!Started()) return;
    timer_->stop();
    firstChange_.reset();
    Post({}, true);
}

void EditsKeeper::Post(EditsSnapshot snapshot, bool remove) {
    {
        const std::lock_guard lock(mutex_);
        pending_ = Job{std::move(snapshot), remove, diaryPath_, key_};
    }
    wake_.notify_all();
}

std::optional<std::string> EditsKeeper::WaitUntilWritten() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return !pending_ && !busy_; });
    return lastError_;
}

void EditsKeeper::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return pending_ || stopping_; });
            // What was asked last is done before the thread ends, so a
            // closing window leaves the file as it meant to.
            if (!pending_) return;
            job = std::move(*pending_);
            pending_.reset();
            busy_ = true;
        }
        std::optional<std::string> error;
        try {
            if (job.remove) {
                RemoveRecoveryFile(job.diaryPath);
            } else {
                WriteRecoveryFile(job.diaryPath, job.snapshot(), job.key);
            }
        } catch (const std::exception& e) {
            error = e.what();
        }
        // The snapshot's copies go here, off the window's thread.
        job = {};
        {
            const std::lock_guard lock(mutex_);
            busy_ = false;
            lastError_ = error;
        }
        done_.notify_all();
        if (error) {
            QMetaObject::invokeMethod(
                this,
                [this, message = QString::fromLocal8Bit(error->c_str())] {
                    if (failureTold_) return;
                    failureTold_ = true;
                    Q_EMIT KeepFailed(message);
                },
                Qt::QueuedConnection);
        }
    }
}

}  // namespace dovrel
