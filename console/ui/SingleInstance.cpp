#include "SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <optional>

namespace qv {

namespace {

constexpr char kLockName[] = "quorvena.lock";

// True when another open file holds the native lock of the file at `path`, as a running instance
// holds its lock file for as long as it runs. Unknown (no native locks here): std::nullopt.
std::optional<bool> lockedByAnother(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<bool> held;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        held = false;  // released again by close()
    else if (errno == EWOULDBLOCK)
        held = true;
    ::close(fd);
    return held;
}

// Whatever lies at `path` that is not a regular file (a folder, a FIFO, a device, a link) is no
// lock of ours: it is neither read (a FIFO would wait for ever) nor removed.
bool somethingElseAt(const QString& path) {
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return false;
    return !S_ISREG(st.st_mode);
}

// A folder of this user's own inside the temporary folder (made when missing); empty when the
// place is not safely ours (another user's, a link, open to others).
QString userTempFolder() {
    const QString dir = QDir(QDir::tempPath()).filePath(QStringLiteral("quorvena-%1").arg(::getuid()));
    const QByteArray native = QFile::encodeName(dir);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st;
    if (::lstat(native.constData(), &st) != 0) return {};
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 0077) != 0) return {};
    return dir;
}

}  // namespace

SingleInstanceGuard::SingleInstanceGuard(const QStringList& lockPaths) : paths_(lockPaths) {}

bool SingleInstanceGuard::acquire() {
    held_.clear();
    QStringList seen;  // one place named twice (a link to the other folder) would refuse itself
    for (const QString& path : paths_) {
        const QFileInfo folder(QFileInfo(path).absolutePath());
        const QString place = (folder.exists() ? folder.canonicalFilePath() : folder.absoluteFilePath()) +
                              u'/' + QFileInfo(path).fileName();
        if (seen.contains(place)) continue;
        seen << place;
        if (take(path) == Outcome::Running) {
            held_.clear();  // releases what this process took meanwhile
            return false;
        }
    }
    return true;
}

SingleInstanceGuard::Outcome SingleInstanceGuard::take(const QString& path) {
    if (somethingElseAt(path)) return Outcome::Unusable;
    auto lock = std::make_unique<QLockFile>(path);
    // Never treat a live instance's lock as stale by age.
    lock->setStaleLockTime(0);
    auto hold = [&] {
        held_.push_back(std::move(lock));
        return Outcome::Held;
    };
    if (lock->tryLock(0)) return hold();
    // A lock that cannot be made here (a missing or read-only folder) says nothing of an instance.
    if (lock->error() != QLockFile::LockFailedError) return Outcome::Unusable;

    // A regular file is there. A running instance keeps its lock file locked while it runs.
    const std::optional<bool> locked = lockedByAnother(path);
    if (locked.value_or(false)) return Outcome::Running;
    if (!locked) {
        // No native locks to ask: a readable lock that was not found stale counts as running.
        qint64 pid = 0;
        QString host, app;
        if (lock->getLockInfo(&pid, &host, &app)) return Outcome::Running;
    }
    // Nobody holds it: a lock left by a crash, or no lock at all (empty, unreadable, read-only).
    QFile::remove(path);
    if (lock->tryLock(0)) return hold();
    // Another instance took the place in between.
    return lockedByAnother(path).value_or(false) ? Outcome::Running : Outcome::Unusable;
}

QStringList SingleInstanceGuard::defaultLockPaths() {
    QStringList paths;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) {
        QDir().mkpath(runtime);
        paths << QDir(runtime).filePath(kLockName);
    }
    const QString own = userTempFolder();
    if (!own.isEmpty()) paths << QDir(own).filePath(kLockName);
    return paths;
}

}  // namespace qv
