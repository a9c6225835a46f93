/*
 * Times the shown page's changes and hands the newest state to a worker thread that writes or
 * removes the recovery file. Changed starts a single-shot timer; Tick keeps once the page has been
 * quiet for kQuiet, or for kPause after kLongest of steady change. KeepNow and Discard post a Job
 * that replaces any job still waiting, so the thread only writes the newest state. A failure is
 * passed back to the object's thread, and KeepFailed is emitted for the first one after Start.
 */
#include "workspace/edits_keeper.h"

#include <QTimer>
#include <exception>
#include <utility>

#include "vault/vault.h"

namespace dovrel {
namespace {

class SteadyClock : public KeeperClock {
public:
    SteadyClock() {
        timer_.setSingleShot(true);
        // The lambda calls whatever timeout_ holds when the timer fires, so each Start replaces
        // the call still waiting.
        QObject::connect(&timer_, &QTimer::timeout, [this] { timeout_(); });
    }
    TimePoint Now() const override { return std::chrono::steady_clock::now(); }
    void Start(std::chrono::milliseconds delay, std::function<void()> timeout) override {
        timeout_ = std::move(timeout);
        timer_.start(delay);
    }
    void Stop() override { timer_.stop(); }
    bool Active() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> timeout_;
};

}  // namespace

EditsKeeper::EditsKeeper(std::function<EditsSnapshot()> snapshot, QObject* parent, std::unique_ptr<KeeperClock> clock)
    : QObject(parent),
      snapshot_(std::move(snapshot)),
      clock_(clock ? std::move(clock) : std::make_unique<SteadyClock>()) {
    thread_ = std::thread([this] { Work(); });
}

void EditsKeeper::SetClock(std::unique_ptr<KeeperClock> clock) {
    // Whether a wait was running must be read before Stop clears it; Changed then restarts the
    // timing on the new clock, whose time points are not comparable with the old one's.
    const bool waiting = clock_->Active();
    clock_->Stop();
    clock_ = std::move(clock);
    firstChange_.reset();
    if (waiting) Changed();
}

EditsKeeper::~EditsKeeper() {
    {
        const std::lock_guard lock(mutex_);
        // Set under the lock so Work cannot miss it between checking its predicate and starting to
        // wait.
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void EditsKeeper::Start(const std::string& diaryPath, std::shared_ptr<const vault::DiaryKey> key) {
    diaryPath_ = diaryPath;
    key_ = std::move(key);
    // A new diary gets its own failure message.
    failureTold_ = false;
}

void EditsKeeper::Stop() {
    clock_->Stop();
    firstChange_.reset();
    diaryPath_.clear();
    // An empty path makes Started false, so Changed, KeepNow and Discard do nothing; a job already
    // posted still uses the path it carried.
    key_.reset();
}

void EditsKeeper::SetKey(std::shared_ptr<const vault::DiaryKey> key) { key_ = std::move(key); }

void EditsKeeper::Changed() {
    if (!Started()) return;
    const Clock::time_point start = Clock::now();
    const KeeperClock::TimePoint now = clock_->Now();
    lastChange_ = now;
    if (!firstChange_) firstChange_ = now;
    if (!clock_->Active()) clock_->Start(kQuiet, [this] { Tick(); });
    // Measured with the steady clock, not clock_, so a test clock moved by hand adds nothing.
    windowTime_ += Clock::now() - start;
}

void EditsKeeper::Tick() {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    const KeeperClock::TimePoint now = clock_->Now();
    const auto quiet = duration_cast<milliseconds>(now - lastChange_);
    // With no first change recorded, waited is 0.
    const auto waited = duration_cast<milliseconds>(now - firstChange_.value_or(now));
    if (quiet >= kQuiet || (waited >= kLongest && quiet >= kPause)) {
        KeepNow();
        return;
    }
    // Not quiet long enough yet: look again when it could be.
    const milliseconds next = waited >= kLongest ? kPause - quiet : kQuiet - quiet;
    clock_->Start(std::max(next, milliseconds(10)), [this] { Tick(); });
}

void EditsKeeper::KeepNow() {
    if (!Started()) return;
    const Clock::time_point start = Clock::now();
    clock_->Stop();
    firstChange_.reset();
    EditsSnapshot snapshot = snapshot_ ? snapshot_() : EditsSnapshot();
    // No snapshot function or an empty snapshot both remove the file; only taken snapshots are
    // counted.
    const bool remove = !snapshot;
    if (!remove) ++snapshots_;
    Post(std::move(snapshot), remove);
    windowTime_ += Clock::now() - start;
}

void EditsKeeper::Discard() {
    if (!Started()) return;
    clock_->Stop();
    firstChange_.reset();
    Post({}, true);
}

void EditsKeeper::Post(EditsSnapshot snapshot, bool remove) {
    {
        const std::lock_guard lock(mutex_);
        // The job carries its own path and key, so a later Stop or SetKey cannot change it.
        pending_ = Job{std::move(snapshot), remove, diaryPath_, key_};
    }
    wake_.notify_all();
}

std::optional<std::string> EditsKeeper::WaitUntilWritten() {
    std::unique_lock lock(mutex_);
    // A job already taken but still being written keeps this waiting through busy_.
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
            // Set in the same lock that clears pending_, so a waiter never sees neither.
            busy_ = true;
        }
        std::optional<std::string> error;
        try {
            if (job.remove) {
                RemoveRecoveryFile(job.diaryPath);
            } else {
                // The snapshot is called here, so the slow work runs off the window's thread.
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
                    // failureTold_ is only touched on the object's thread, which this queued call
                    // runs on.
                    if (failureTold_) return;
                    failureTold_ = true;
                    Q_EMIT KeepFailed(message);
                },
                Qt::QueuedConnection);
        }
    }
}

}  // namespace dovrel
