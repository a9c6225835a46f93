#include "platform/diary_lock.h"

#include <QFileInfo>

namespace dovrel {

DiaryLock::DiaryLock(const QString& diaryPath) : lock_(LockPathFor(diaryPath)) {
    // Only a dead owner makes a lock stale, never its age: a diary may stay
    // open for days.
    lock_.setStaleLockTime(0);
}

QString DiaryLock::LockPathFor(const QString& diaryPath) {
    const QFileInfo diary(diaryPath);
    return diary.absolutePath() + QStringLiteral("/.") + diary.fileName() + QStringLiteral(".lock");
}

DiaryLock::Outcome DiaryLock::Acquire() {
    if (lock_.tryLock(0)) {
        return Outcome::Locked;
    }
    return lock_.error() == QLockFile::LockFailedError ? Outcome::HeldElsewhere : Outcome::NotLockable;
}

}  // namespace dovrel
