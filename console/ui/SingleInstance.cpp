#include "SingleInstance.h"

#include <QDir>
#include <QStandardPaths>

namespace qv {

SingleInstanceGuard::SingleInstanceGuard(const QString& lockPath)
    : lock_(std::make_unique<QLockFile>(lockPath)) {
    // Never treat a live instance's lock as stale by age; a dead owner is detected by its PID.
    lock_->setStaleLockTime(0);
}

bool SingleInstanceGuard::acquire() {
    if (lock_->tryLock(0)) return true;
    // Only a lock held by another process means another instance; a lock that cannot be made at
    // all (a missing or read-only folder) says nothing of one, and must not keep the program out.
    if (lock_->error() != QLockFile::LockFailedError) return true;
    // tryLock already removes a lock whose process is gone; try once more in case it raced.
    return lock_->removeStaleLockFile() && lock_->tryLock(0);
}

QString SingleInstanceGuard::defaultLockPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    QDir().mkpath(dir);
    return QDir(dir).filePath("quorvena.lock");
}

}  // namespace qv
