#include "desktop/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace qv {

namespace {

constexpr char kLockName[] = "quorvena.lock";
// Taken when something that is no lock of ours stands at the first name. Nothing at a lock's
// path is ever removed: another start may have just made its lock there.
constexpr char kSpareName[] = "quorvena-spare.lock";

// An open descriptor of `folder`, or -1 when it cannot hold a lock of ours.
int openFolder(const LockFolder& folder, bool make) {
    const QByteArray native = QFile::encodeName(folder.path);
    if (!folder.isPrivate) return ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (make) {
        QDir().mkpath(QFileInfo(folder.path).absolutePath());
        ::mkdir(native.constData(), 0700);  // whatever stood there is judged below
    }
    // Not through a link: whoever owns the link could point it elsewhere at the next start.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 022) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

SingleInstanceGuard::SingleInstanceGuard(std::vector<LockPlace> places) : places_(std::move(places)) {}

SingleInstanceGuard::~SingleInstanceGuard() { release(); }

void SingleInstanceGuard::release() {
    for (const Held& h : held_) ::close(h.fd);
    held_.clear();
}

bool SingleInstanceGuard::acquire() {
    release();
    for (const LockPlace& place : places_) {
        bool placeHeld = false;
        for (const LockFolder& folder : place) {
            const int dir = openFolder(folder, !placeHeld);
            if (dir < 0) continue;
            for (const char* name : {kLockName, kSpareName}) {
                const Outcome outcome = take(dir, name, !placeHeld);
                if (outcome == Outcome::Running) {
                    ::close(dir);
                    release();  // what this process took meanwhile
                    return false;
                }
                placeHeld = placeHeld || outcome == Outcome::Held;
            }
            ::close(dir);
        }
    }
    return true;
}

// Only a regular file of this user's is a lock of ours: anything else at `name` (a folder, a FIFO,
// a device, a link, another user's file) is neither opened nor removed. A missing file is made
// when `create`.
SingleInstanceGuard::Outcome SingleInstanceGuard::take(int folder, const char* name, bool create) {
    int fd = -1;
    struct stat before;
    for (int attempt = 0; fd < 0 && attempt < 2; ++attempt) {
        if (::fstatat(folder, name, &before, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!S_ISREG(before.st_mode) || before.st_uid != ::geteuid()) return Outcome::Unusable;
            fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) return Outcome::Unusable;
        } else if (errno == ENOENT && create) {
            fd = ::openat(folder, name, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            // EEXIST: another start made it in between; look again.
            if (fd < 0 && errno != EEXIST) return Outcome::Unusable;
            if (fd >= 0 && ::fstat(fd, &before) != 0) before.st_ino = 0;
        } else {
            return Outcome::Unusable;
        }
    }
    if (fd < 0) return Outcome::Unusable;

    // Still the file that was looked at (nothing swapped in between).
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        st.st_dev != before.st_dev || st.st_ino != before.st_ino) {
        ::close(fd);
        return Outcome::Unusable;
    }
    // One file reached twice (a folder named by two paths) is held once: a second lock of this
    // process's own would refuse itself.
    for (const Held& h : held_) {
        if (h.dev == st.st_dev && h.ino == st.st_ino) {
            ::close(fd);
            return Outcome::Held;
        }
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        held_.push_back({st.st_dev, st.st_ino, fd});
        return Outcome::Held;
    }
    const bool running = errno == EWOULDBLOCK;
    ::close(fd);
    // Without native locks nothing tells a live instance from a crashed one: the place is no use.
    return running ? Outcome::Running : Outcome::Unusable;
}

std::vector<LockPlace> SingleInstanceGuard::defaultPlaces() {
    std::vector<LockPlace> places;
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty()) {
        QDir().mkpath(runtime);
        places.push_back({{runtime}});
    }
    // Any local user can take the private folder's name in the temporary folder first; the
    // user's cache folder stands in for it then.
    LockPlace shared;
    const QString temp = QDir::tempPath();  // empty when TMPDIR names no folder
    if (!temp.isEmpty())
        shared.push_back({QDir(temp).filePath(QStringLiteral("quorvena-%1").arg(::getuid())), true});
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty()) shared.push_back({QDir(cache).filePath(QStringLiteral("quorvena")), true});
    places.push_back(shared);
    return places;
}

QStringList SingleInstanceGuard::folders() const {
    QStringList out;
    for (const LockPlace& place : places_)
        for (const LockFolder& folder : place)
            out << QDir::toNativeSeparators(QDir::cleanPath(QDir(folder.path).absolutePath()));
    return out;
}

bool startAlone(SingleInstanceGuard& guard, DialogService& dialogs) {
    if (!guard.acquire()) {
        dialogs.information("Somente um programa do sistema Quorvena pode ser aberto por vez.",
                            "Um programa do Quorvena já está aberto.");
        return false;
    }
    if (!guard.holdsLock())
        dialogs.information(
            QString("Não foi possível criar a trava que impede que o sistema Quorvena seja aberto duas "
                    "vezes em nenhuma destas pastas: \"%1\". Em cada uma, o arquivo de trava "
                    "(\"quorvena.lock\" ou \"quorvena-spare.lock\") não pôde ser criado, ou há no lugar "
                    "dele algo que não é uma trava.\nO sistema funciona, mas se ele for aberto de novo "
                    "enquanto este estiver aberto, um segundo programa não será impedido.")
                .arg(guard.folders().join("\", \"")),
            "Trava do sistema");
    return true;
}

}  // namespace qv
