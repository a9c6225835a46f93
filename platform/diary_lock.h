// One writer per diary: while a workspace has a diary open, a lock file
// beside it keeps other Dovrel processes from opening it too.
#pragma once

#include <QLockFile>
#include <QString>

namespace dovrel {

inline constexpr char kDiaryInUse[] = "The diary %1 is open in another Dovrel window. Close it there first.";

class DiaryLock {
public:
    enum class Outcome { Locked, HeldElsewhere, NotLockable };

    // The lock file is ".NAME.lock" in the diary's folder.
    explicit DiaryLock(const QString& diaryPath);
    static QString LockPathFor(const QString& diaryPath);

    // Takes the lock without waiting. A lock left by a process that is no
    // longer running is taken over. A folder where no lock file can be made
    // (read-only media) gives NotLockable: the diary may still be read.
    Outcome Acquire();

private:
    QLockFile lock_;
};

}  // namespace dovrel
