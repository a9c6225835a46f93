// Keeps the shown page's unsaved edits in the diary's recovery file: a few
// seconds after the user stops changing them, at most that often, with the
// slow part (making the RTF, encrypting, writing) on a thread of its own so
// typing never waits for the disk.
#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "store/recovery_file.h"
#include "workspace/workspace_page.h"

namespace dovrel {

namespace vault {
class DiaryKey;
}

// The time the keeper goes by: the present and one timer. The program's is
// the steady clock with a QTimer; a test moves its own by hand, so a quiet
// time passes without being waited for.
class KeeperClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~KeeperClock() = default;
    virtual TimePoint Now() const = 0;
    // Calls `timeout` once, `delay` from now, in place of a call still
    // waiting.
    virtual void Start(std::chrono::milliseconds delay, std::function<void()> timeout) = 0;
    virtual void Stop() = 0;
    virtual bool Active() const = 0;
};

class EditsKeeper : public QObject {
    Q_OBJECT

public:
    // The quiet time after the last change before the edits are kept; while
    // the user never stops, they are kept at a pause once kLongest has
    // passed.
    static constexpr std::chrono::milliseconds kQuiet{2000};
    static constexpr std::chrono::milliseconds kLongest{20000};
    static constexpr std::chrono::milliseconds kPause{300};

    // `snapshot` tells what the shown page holds: an empty function when it
    // holds no unsaved edits.
    // Without a clock the keeper goes by the steady clock.
    explicit EditsKeeper(std::function<EditsSnapshot()> snapshot, QObject* parent = nullptr,
                         std::unique_ptr<KeeperClock> clock = nullptr);
    ~EditsKeeper() override;
    // Goes by `clock` from now on, for a keeper made by a window. A change
    // not yet kept is timed afresh.
    void SetClock(std::unique_ptr<KeeperClock> clock);

    // Starts keeping the edits of the diary at `diaryPath`, encrypted with
    // `key` when it is given. Until then changes are not kept.
    void Start(const std::string& diaryPath, std::shared_ptr<const vault::DiaryKey> key);
    // Stops keeping without touching the file: what it holds stays for the
    // next Start (the workspace locked while idle).
    void Stop();
    // The diary is saved with this key from now on.
    void SetKey(std::shared_ptr<const vault::DiaryKey> key);
    bool Started() const { return !diaryPath_.empty(); }

    // The shown page changed (an edit, a load, another record shown).
    void Changed();
    // Keeps what the page holds now, or removes the file when it holds
    // nothing unsaved.
    void KeepNow();
    // The page's edits were thrown away on purpose: the file goes, and a
    // change after this is kept anew.
    void Discard();
    // Waits until the file on disk is what the last call asked for. Returns
    // the error of the last write that failed, if any.
    std::optional<std::string> WaitUntilWritten();

    // What keeping has cost the window's thread so far: the time spent in
    // Changed, KeepNow and Discard, and the snapshots taken.
    std::chrono::nanoseconds WindowThreadTime() const { return windowTime_; }
    int Snapshots() const { return snapshots_; }

Q_SIGNALS:
    // A recovery file could not be written; told once per diary.
    void KeepFailed(const QString& message);

private:
    void Tick();
    void Post(EditsSnapshot snapshot, bool remove);
    void Work();

    std::function<EditsSnapshot()> snapshot_;
    std::unique_ptr<KeeperClock> clock_;
    std::string diaryPath_;
    std::shared_ptr<const vault::DiaryKey> key_;
    std::optional<KeeperClock::TimePoint> firstChange_;
    KeeperClock::TimePoint lastChange_{};
    // Measures the window thread's cost, whatever clock the keeper goes by.
    using Clock = std::chrono::steady_clock;
    bool failureTold_ = false;
    std::chrono::nanoseconds windowTime_{0};
    int snapshots_ = 0;

    // The one job waiting for the thread: only the newest state matters.
    struct Job {
        EditsSnapshot snapshot;
        bool remove = false;
        std::string diaryPath;
        std::shared_ptr<const vault::DiaryKey> key;
    };
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::optional<Job> pending_;
    bool busy_ = false;
    bool stopping_ = false;
    std::optional<std::string> lastError_;
    std::thread thread_;
};

}  // namespace dovrel
