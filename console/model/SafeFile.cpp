#include "SafeFile.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

namespace qv {

namespace {

// The working folder's path as the system recorded it, even once the folder was removed. Asked of the
// system itself: it names the folder in every message, where no file system is at hand.
QString recordedWorkingFolder(bool* removed = nullptr) {
    char link[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/cwd", link, sizeof link);
    if (n <= 0 || size_t(n) >= sizeof link) return {};
    QString folder = QFile::decodeName(QByteArray(link, qsizetype(n)));
    const QLatin1StringView gone(" (deleted)");
    // A removed folder has no link left; a folder truly named so keeps its name.
    struct stat st;
    const bool isRemoved = folder.endsWith(gone) && ::stat(".", &st) == 0 && st.st_nlink == 0;
    if (isRemoved) folder.chop(gone.size());
    if (removed) *removed = isRemoved;
    return folder;
}

// The whole path of `path`. The working folder is taken from the system's own record of it, which
// still names a folder removed during the run (with " (deleted)" after it); asking for the current
// folder fails then, and a path remembered from before may be another folder's.
QString absolute(const QString& path) {
    if (QFileInfo(path).isAbsolute()) return path;
    QString folder = recordedWorkingFolder();
    if (folder.isEmpty()) folder = QDir::currentPath();
    return folder.isEmpty() ? path : folder + u'/' + path;
}

// Moves `from` to `to` only when nothing is there; -1 with EEXIST otherwise.
int renameNoReplace(FileSystem& fs, const QByteArray& from, const QByteArray& to) {
    if (fs.renameNoReplace(from, to) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
    // Without it: a link fails when the name is taken, then the new name goes.
    if (fs.link(from, to) == 0) {
        fs.unlink(from);
        return 0;
    }
    if (errno == EEXIST) return -1;
    struct stat st;
    if (fs.lstat(to, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return fs.rename(from, to);
}

void syncFolderOf(FileSystem& fs, const QString& path) {
    const int dir =
        fs.open(QFile::encodeName(QFileInfo(path).absolutePath()), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dir < 0) return;
    // The folder's entry, not the content: FileSystem::sync stands for the new content's sync alone.
    ::fsync(dir);
    fs.close(dir);
}

// The whole path, so the operator can find the file whatever folder the message is read in.
QString shownName(const QString& path) { return QDir::toNativeSeparators(QDir::cleanPath(absolute(path))); }

// The system's own words, begun in small letters as every cause is (they follow a colon).
QString systemText(int err) {
    QString text = QString::fromLocal8Bit(std::strerror(err));
    if (!text.isEmpty()) text[0] = text[0].toLower();
    return text;
}

// The common causes of a failed write in the operator's language; others as `systemSays`, or as
// the system says `err`.
QString writeCause(int err, const QString& systemSays = QString()) {
    switch (err) {
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("não há espaço livre no disco");
        case EROFS:
            return QStringLiteral("a pasta é somente leitura");
        case EACCES:
        case EPERM:
            return QStringLiteral("sem permissão para gravar");
        case EFBIG:
            return QStringLiteral("o arquivo passou do tamanho máximo permitido");
        case EIO:
            return QStringLiteral("erro de entrada e saída no disco");
        case ENOENT:
            return QStringLiteral("a pasta não existe");
        default:
            if (!systemSays.isEmpty()) return systemSays.left(1).toLower() + systemSays.mid(1);
            return err ? systemText(err) : QStringLiteral("erro desconhecido");
    }
}

QString readCause(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
            return QStringLiteral("sem permissão para ler");
        case EIO:
            return QStringLiteral("erro de entrada e saída no disco");
        default:
            return systemText(err);
    }
}

// Why what lies at a path is no file to read or write over; empty for a regular file.
QString notRegularCause(mode_t mode) {
    if (S_ISREG(mode)) return {};
    if (S_ISLNK(mode)) return QStringLiteral("é um link simbólico, não um arquivo comum");
    if (S_ISDIR(mode)) return QStringLiteral("há uma pasta com esse nome");
    return QStringLiteral("não é um arquivo comum (é um dispositivo ou um canal de comunicação)");
}

QString notRegularCause(const QString& path, FileSystem& fs) {
    struct stat st;
    if (fs.lstat(QFile::encodeName(path), &st) != 0) return {};
    return notRegularCause(st.st_mode);
}

FileResult writeFailure(const QString& path, const QString& cause) {
    return FileResult{false, cannotWriteText(path, cause), cause};
}

// When the failing call left no usable errno, asks the folder why it cannot take the file.
int probeWriteError(const QString& path, FileSystem& fs) {
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    if (fs.access(dir, W_OK) != 0) return errno;
    struct statvfs vfs;
    if (fs.statvfs(dir, &vfs) == 0 && vfs.f_bavail == 0) return ENOSPC;
    return 0;
}

QString asideName(const QString& path, FileSystem& fs) {
    const QString stem = path + QStringLiteral(".ilegivel-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = stem;
    struct stat st;
    for (int n = 2; fs.lstat(QFile::encodeName(target), &st) == 0; ++n)
        target = stem + u'-' + QString::number(n);
    return target;
}

}  // namespace

QString shownPath(const QString& path) { return shownName(path); }

HandedBackFile& HandedBackFile::operator=(HandedBackFile&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0) fs_->close(fd_);
        fs_ = o.fs_;
        fd_ = o.fd_;
        name_ = std::move(o.name_);
        o.fd_ = -1;
        o.name_.clear();
    }
    return *this;
}

HandedBackFile::~HandedBackFile() {
    if (fd_ >= 0) fs_->close(fd_);
}

QString HandedBackFile::name() const { return QFile::decodeName(name_); }

void HandedBackFile::release() {
    if (!name_.isEmpty()) {
        // Only the file it was handed back as: a name taken meanwhile by another file stays.
        struct stat mine, there;
        if (fd_ < 0 || (fs_->fstat(name_, fd_, &mine) == 0 && fs_->lstat(name_, &there) == 0 &&
                        mine.st_dev == there.st_dev && mine.st_ino == there.st_ino))
            fs_->unlink(name_);
        name_.clear();
    }
    if (fd_ >= 0) fs_->close(fd_);
    fd_ = -1;
}

bool rejoinWorkingFolder(FileSystem& fs) {
    struct stat here;
    if (fs.stat(".", &here) != 0 || here.st_nlink > 0) return false;
    bool removed = false;
    const QString folder = recordedWorkingFolder(&removed);
    struct stat there;
    const QByteArray native = QFile::encodeName(folder);
    return removed && !folder.isEmpty() && fs.stat(native, &there) == 0 && S_ISDIR(there.st_mode) &&
           ::chdir(native.constData()) == 0;
}

QString cannotReadText(const QString& path, const QString& cause) {
    return QStringLiteral("O arquivo \"%1\" não pode ser lido: %2.").arg(shownName(path), cause);
}

QString cannotWriteText(const QString& path, const QString& cause) {
    return QStringLiteral("O arquivo \"%1\" não pode ser gravado: %2.").arg(shownName(path), cause);
}

FileContent readWholeFile(const QString& path, FileSystem& fs, qint64 cap) {
    FileContent c;
    auto refuse = [&](FileContent::Status status, const QString& cause) {
        c.status = status;
        c.bytes.clear();
        c.cause = cause;
        c.error = cannotReadText(path, cause);
        return c;
    };
    auto tooBig = [&] {
        return refuse(
            FileContent::Unreadable,
            QStringLiteral("passa de %1 MB, muito mais do que qualquer tabela ocupa").arg(cap >> 20));
    };
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    // Looked at before opening: opening a device may itself do something.
    if (fs.lstat(native, &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return c;
        return refuse(FileContent::Unreadable, readCause(errno));
    }
    if (!S_ISREG(st.st_mode)) return refuse(FileContent::NotRegular, notRegularCause(st.st_mode));
    // No link followed, no wait on a FIFO put there meanwhile; checked again on what was opened.
    const int fd = fs.open(native, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) {
        if (errno == ENOENT) return c;
        if (errno == ELOOP) return refuse(FileContent::NotRegular, notRegularCause(S_IFLNK));
        return refuse(FileContent::Unreadable, readCause(errno));
    }
    struct Closer {
        FileSystem& fs;
        int fd;
        ~Closer() { fs.close(fd); }
    } closer{fs, fd};
    if (fs.fstat(native, fd, &st) != 0) return refuse(FileContent::Unreadable, readCause(errno));
    if (!S_ISREG(st.st_mode)) return refuse(FileContent::NotRegular, notRegularCause(st.st_mode));
    if (st.st_size > cap) return tooBig();
    // Read to the end whatever the size says (files of /proc say 0, and some take only whole
    // blocks), never much past the cap.
    constexpr qint64 kBlock = 64 * 1024;
    QByteArray bytes(qsizetype(st.st_size > 0 ? st.st_size + 1 : kBlock), Qt::Uninitialized);
    qint64 have = 0;
    for (;;) {
        if (have == bytes.size()) {
            if (have > cap) return tooBig();
            bytes.resize(qsizetype(qMin(qMax(have * 2, kBlock), cap + kBlock)));
        }
        const ssize_t n = fs.read(native, fd, bytes.data() + have, size_t(bytes.size() - have));
        if (n < 0) {
            if (errno == EINTR) continue;
            return refuse(FileContent::Unreadable, readCause(errno));
        }
        if (n == 0) break;
        have += n;
    }
    if (have > cap) return tooBig();
    bytes.resize(qsizetype(have));
    c.status = FileContent::Read;
    c.bytes = std::move(bytes);
    return c;
}

bool readEachBlock(const QString& path, qint64 size, FileSystem& fs,
                   const std::function<bool(const char* data, qint64 at, qint64 n)>& block) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (fs.lstat(native, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != size) return false;
    const int fd = fs.open(native, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) return false;
    struct Closer {
        FileSystem& fs;
        int fd;
        ~Closer() { fs.close(fd); }
    } closer{fs, fd};
    if (fs.fstat(native, fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != size) return false;
    std::vector<char> chunk(size_t(1) << 20);
    qint64 at = 0;
    for (;;) {
        const ssize_t n = fs.read(native, fd, chunk.data(), chunk.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return at == size;
        if (at + n > size || !block(chunk.data(), at, n)) return false;  // grew while read, or refused
        at += n;
    }
}

bool fileHolds(const QString& path, const QByteArray& bytes, FileSystem& fs) {
    return readEachBlock(path, bytes.size(), fs, [&](const char* data, qint64 at, qint64 n) {
        return std::memcmp(data, bytes.constData() + at, size_t(n)) == 0;
    });
}

bool FileStamp::operator==(const FileStamp& o) const {
    return exists == o.exists && regular == o.regular && dev == o.dev && ino == o.ino && size == o.size &&
           mtimeNs == o.mtimeNs && ctimeNs == o.ctimeNs;
}

namespace {

FileStamp stampFrom(const struct stat& st) {
    FileStamp s;
    s.exists = true;
    s.regular = S_ISREG(st.st_mode);
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

FileStamp stampOfOpen(FileSystem& fs, const QByteArray& path, int fd) {
    struct stat st;
    return fs.fstat(path, fd, &st) == 0 ? stampFrom(st) : FileStamp{};
}

}  // namespace

FileStamp stampOf(const QString& path, FileSystem& fs) {
    struct stat st;
    if (fs.lstat(QFile::encodeName(path), &st) != 0) return {};
    return stampFrom(st);
}

namespace {

// The new content in a file of its own beside `path`, every byte of it on disk. It has no name
// while it is written (where the file system allows), and a name of the kind "<file>.novo-XXXXXX"
// only for the moment before it takes the file's place; its lock tells a start that a live program
// still owns it.
struct NewFile {
    explicit NewFile(FileSystem& files) : fs(files) {}
    FileSystem& fs;
    int fd = -1;
    QByteArray name;  // empty while it has none; after an exchange, the name of the file replaced
    dev_t dev = 0;
    ino_t ino = 0;
    ~NewFile() {
        if (!name.isEmpty()) fs.unlink(name);
        if (fd >= 0) fs.close(fd);
    }
    // True when `name` is this new file itself (and not the file an exchange gave back).
    bool namesItself() const {
        struct stat st;
        return !name.isEmpty() && fs.lstat(name, &st) == 0 && st.st_dev == dev && st.st_ino == ino;
    }
};

QByteArray newFileName(const QString& path) {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = QFile::encodeName(path) + ".novo-";
    for (int i = 0; i < 6; ++i) name += kChars[QRandomGenerator::global()->bounded(62)];
    return name;
}

// Gives the new file its name beside `path`, just before it takes the file's place.
int nameNewFile(FileSystem& fs, const QString& path, NewFile& file) {
    if (!file.name.isEmpty()) return 0;
    for (int tries = 0; tries < 100; ++tries) {
        const QByteArray name = newFileName(path);
        if (fs.nameFile(file.fd, name) == 0) {
            file.name = name;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// Writes `bytes` to a new file beside `path` and syncs it; the cause of a failure otherwise.
QString writeBeside(FileSystem& fs, const QString& path, const QByteArray& bytes, NewFile& out) {
    auto cause = [&](int err) { return writeCause(err ? err : probeWriteError(path, fs)); };
    const QByteArray native = QFile::encodeName(path);
    errno = 0;
    int fd = -1;
    // Nameless until it is whole: a program killed meanwhile leaves nothing behind. Naming it later
    // needs /proc; file systems without such files (FAT, network shares) get a named one.
    if (fs.namelessFiles()) {
        // Where it fails, a named one is tried: its error is the one the operator understands (in a
        // removed folder this one says EPERM, that one ENOENT).
        fd = fs.open(QFile::encodeName(QFileInfo(path).path()), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    }
    if (fd < 0) {
        QByteArray name = QFile::encodeName(path) + ".novo-XXXXXX";
        errno = 0;
        fd = fs.makeNamedFile(name);
        if (fd < 0) return cause(errno);
        out.name = name;
    }
    out.fd = fd;
    fs.flock(native, fd, LOCK_EX | LOCK_NB);
    // The permissions a new file gets, or those of the file it replaces.
    struct stat old;
    mode_t mode;
    if (fs.stat(native, &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    fs.setMode(native, fd, mode);
    qint64 at = 0;
    while (at < bytes.size()) {
        const ssize_t n = fs.write(native, fd, bytes.constData() + at, size_t(bytes.size() - at));
        if (n < 0) {
            if (errno == EINTR) continue;
            return cause(errno);
        }
        if (n == 0) return cause(ENOSPC);
        at += n;
    }
    // Synced before the last check: the check and the replacement then follow each other at once,
    // however slow the disk.
    errno = 0;
    if (fs.sync(native, fd) != 0) return cause(errno);
    struct stat st;
    if (fs.fstat(native, fd, &st) != 0 || st.st_size != bytes.size()) return cause(errno);
    out.dev = st.st_dev;
    out.ino = st.st_ino;
    return {};
}

ReplaceResult replaceFailure(const QString& path, const QString& cause) {
    return ReplaceResult(writeFailure(path, cause));
}

QString changedMeanwhileCause() {
    return QStringLiteral("outro programa alterou o arquivo durante a gravação");
}

// True when the named new file beside `path` is gone from its name while its folder stands: another
// program moved it (a start of the program on the same folder, where this one's locks are refused,
// takes it for a leftover).
bool movedAway(NewFile& file, const QString& path) {
    struct stat st;
    if (file.name.isEmpty() || file.fs.lstat(file.name, &st) == 0 || errno != ENOENT) return false;
    if (file.fs.stat(QFile::encodeName(QFileInfo(path).absolutePath()), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    file.name.clear();  // what is there now, if anything, is not this file
    return true;
}

// How many times a write whose new file another program moved away is made again.
constexpr int kNewFileTries = 3;

QString newFileMovedCause() {
    return QStringLiteral(
               "outro programa tirou do lugar a versão nova dele a cada tentativa de gravá-lo (%1 vezes)")
        .arg(kNewFileTries);
}

ReplaceResult replaceOnce(const QString& path, const QByteArray& bytes, const ReplaceCheck& check,
                          FileSystem& fs, bool* moved);

}  // namespace

ReplaceResult replaceWholeFile(const QString& path, const QByteArray& bytes, const ReplaceCheck& check,
                               FileSystem& fs) {
    for (int tries = 1;; ++tries) {
        bool moved = false;
        ReplaceResult r = replaceOnce(path, bytes, check, fs, &moved);
        if (!moved) return r;
        // Nothing was replaced: the file at the path is as it was, the new file under another name.
        if (tries == kNewFileTries) return replaceFailure(path, newFileMovedCause());
    }
}

namespace {

ReplaceResult replaceOnce(const QString& path, const QByteArray& bytes, const ReplaceCheck& check,
                          FileSystem& fs, bool* moved) {
    if (const QString refused = notRegularCause(path, fs); !refused.isEmpty())
        return replaceFailure(path, refused);
    NewFile fresh{fs};
    if (const QString cause = writeBeside(fs, path, bytes, fresh); !cause.isEmpty())
        return replaceFailure(path, cause);
    auto changedBefore = [&] {
        ReplaceResult r = replaceFailure(path, changedMeanwhileCause());
        r.changedBefore = true;
        return r;
    };
    if (check.isExpected && !check.isExpected(path)) return changedBefore();
    // Something else may have been put at the path since the first look.
    if (const QString refused = notRegularCause(path, fs); !refused.isEmpty())
        return replaceFailure(path, refused);
    // A copy aside is made before the replacement, or there is no replacement.
    auto noCopy = [&](const QString& why) {
        return replaceFailure(
            path, QStringLiteral("não foi possível guardar uma cópia do arquivo antes (%1)").arg(why));
    };
    if (check.keepReplaced && keptAsideCount(path, fs) >= kMaxKeptAside)
        return noCopy(keptAsideBoundCause(path));
    if (const int err = nameNewFile(fs, path, fresh)) return replaceFailure(path, writeCause(err));

    const QByteArray target = QFile::encodeName(path);
    ReplaceResult result;
    const int swapped = fs.exchange(fresh.name, target);
    const int swapError = errno;
    if (swapped == 0) {
        result.written = stampOfOpen(fs, target, fresh.fd);
        // The replaced file is now under the new file's name: nothing of it is lost yet.
        const QString old = QFile::decodeName(fresh.name);
        auto mustKeep = [&](const FileContent& c) {
            return c.status != FileContent::Read ||
                   (check.isAcceptedTable && !check.isAcceptedTable(c.bytes));
        };
        if (check.isExpected && !check.isExpected(old)) {
            result.replacedOther = true;
            // Another program that truncated its file and is writing it again: read once it is whole
            // or has settled.
            result.replaced = readSettled(
                old, [&](const FileContent& c) { return !mustKeep(c); }, fs);
        }
        // Puts the replaced file back at the path; the new file, back under its own name, goes.
        auto undo = [&](ReplaceResult failure) {
            if (fs.exchange(fresh.name, target) != 0) {
                // The replaced file stays under the new file's name: the next start keeps it aside
                // unless the file at the path holds the same bytes.
                result.keptAs = QDir::current().relativeFilePath(old);
                fresh.name.clear();
                return std::move(result);
            }
            if (!fresh.namesItself()) fresh.name.clear();  // a third program's file came back: left there
            return failure;
        };
        if (result.replacedOther && result.replaced.status == FileContent::NotRegular) {
            // A link or a folder put there in between goes back as it was.
            return undo(replaceFailure(path, notRegularCause(path, fs)));
        }
        if (check.keepReplaced || (result.replacedOther && mustKeep(result.replaced))) {
            // Another program's file that is no table was not expected: kept as an unreadable file
            // is, within the same bound, else put back for the next round to see.
            if (!check.keepReplaced && keptAsideCount(path, fs) >= kMaxKeptAside)
                return undo(changedBefore());
            const QString kept = asideName(path, fs);
            if (fs.rename(fresh.name, QFile::encodeName(kept)) != 0) {
                const int err = errno;
                return undo(check.keepReplaced ? noCopy(writeCause(err)) : changedBefore());
            }
            result.keptAs = QDir::current().relativeFilePath(kept);
            fresh.name.clear();
        } else if (result.replacedOther) {
            // Another program's edit: it stays on disk, under this name, until what it holds is
            // written again; only then does the caller let it go.
            const int fd = fs.open(fresh.name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
            if (fd >= 0) fs.flock(fresh.name, fd, LOCK_EX | LOCK_NB);
            result.handedBack = HandedBackFile(fs, fd, fresh.name);
            fresh.name.clear();
        }
    } else if (swapError == ENOENT && (*moved = movedAway(fresh, path))) {
        return {};
    } else if (swapError == ENOENT) {
        // Nothing at the path (any more): the new file goes there only while nothing is.
        if (renameNoReplace(fs, fresh.name, target) != 0) {
            if (errno == EEXIST) return changedBefore();
            const int err = errno;
            if (err == ENOENT && (*moved = movedAway(fresh, path))) return {};
            return replaceFailure(path, writeCause(err));
        }
        result.written = stampOfOpen(fs, target, fresh.fd);
        fresh.name.clear();
    } else if (swapError == EINVAL || swapError == ENOSYS || swapError == EOPNOTSUPP) {
        // This file system cannot swap two names: a plain rename, the last check just made.
        QByteArray keptName;
        if (check.keepReplaced) {
            // A second name given just before the rename is the only name the old file keeps after it.
            const QString kept = asideName(path, fs);
            keptName = QFile::encodeName(kept);
            if (fs.link(target, keptName) != 0) {
                QString problem;
                const QString copied = copyAside(path, fs, &problem);
                if (copied.isEmpty()) return noCopy(problem);
                keptName.clear();
                result.keptAs = copied;
            } else {
                result.keptAs = QDir::current().relativeFilePath(kept);
            }
        }
        if (fs.rename(fresh.name, target) != 0) {
            const int err = errno;
            if (!keptName.isEmpty()) fs.unlink(keptName);
            if (err == ENOENT && (*moved = movedAway(fresh, path))) return {};
            return replaceFailure(path, writeCause(err));
        }
        result.written = stampOfOpen(fs, target, fresh.fd);
        fresh.name.clear();
    } else {
        return replaceFailure(path, writeCause(swapError));
    }
    // The new file was whole on disk before it took the name; what is at the path a moment later
    // may already be another program's next version, no failure of this write.
    syncFolderOf(fs, path);
    return result;
}

}  // namespace

FileResult writeWholeFile(const QString& path, const QByteArray& bytes, FileSystem& fs,
                          const std::function<bool()>& stillCurrent) {
    ReplaceCheck check;
    if (stillCurrent) check.isExpected = [&](const QString& file) { return file != path || stillCurrent(); };
    return replaceWholeFile(path, bytes, check, fs);
}

QString keptAsideBoundCause(const QString& path) {
    return QStringLiteral("já há %1 cópias guardadas como \"%2.ilegivel-…\"")
        .arg(kMaxKeptAside)
        .arg(shownName(path));
}

QString keptAsideBoundText(const QString& path) {
    const QString cause = keptAsideBoundCause(path);
    return cause.left(1).toUpper() + cause.mid(1) +
           QStringLiteral(
               "; para não encher o disco, nenhuma outra é guardada, e ele fica como está. Apague as que "
               "não servem mais para que as cartelas validadas voltem a ser gravadas.");
}

QString keepAside(const QString& path, const QByteArray& bytes, FileSystem& fs, QString* problem) {
    if (keptAsideCount(path, fs) >= kMaxKeptAside) {
        if (problem) *problem = keptAsideBoundCause(path);
        return {};
    }
    const QString target = asideName(path, fs);
    // A copy never takes the last of the disk: the file's own new version needs as much again.
    struct statvfs vfs;
    if (fs.statvfs(QFile::encodeName(QFileInfo(path).absolutePath()), &vfs) == 0 &&
        qint64(vfs.f_bavail) * qint64(vfs.f_frsize) < 2 * qint64(bytes.size())) {
        if (problem) *problem = writeCause(ENOSPC);
        return {};
    }
    const FileResult r = writeWholeFile(target, bytes, fs);
    if (!r) {
        if (problem) *problem = r.cause;
        return {};
    }
    return QDir::current().relativeFilePath(target);
}

QString copyAside(const QString& path, FileSystem& fs, QString* problem) {
    const FileContent in = readWholeFile(path, fs);
    if (in.status != FileContent::Read) {
        if (problem)
            *problem = in.status == FileContent::Missing ? QStringLiteral("o arquivo não existe") : in.cause;
        return {};
    }
    return keepAside(path, in.bytes, fs, problem);
}

int keptAsideCount(const QString& path, FileSystem& fs) {
    const QFileInfo info(path);
    return fs
        .list(QFile::encodeName(info.absolutePath()), {info.fileName() + QStringLiteral(".ilegivel-*")},
              QDir::Files | QDir::System | QDir::Hidden)
        .size();
}

FileContent readSettled(const QString& path, const std::function<bool(const FileContent&)>& isWhole,
                        FileSystem& fs) {
    // Done once it is whole, or once there is no file left to wait for.
    auto done = [&](const FileContent& c) {
        return c.status == FileContent::NotRegular || c.status == FileContent::Missing || isWhole(c);
    };
    // What another program changes when it writes: which file is at the path, its size and its time
    // of writing. The status time is left out: a rename refreshes it, the program's own included.
    auto sameWrite = [](const FileStamp& a, const FileStamp& b) {
        return a.exists == b.exists && a.regular == b.regular && a.dev == b.dev && a.ino == b.ino &&
               a.size == b.size && a.mtimeNs == b.mtimeNs;
    };
    FileStamp seen = stampOf(path, fs);  // taken before the read: a write in between is read again
    FileContent c = readWholeFile(path, fs);
    if (done(c)) return c;
    constexpr qint64 kMs = 1000000;
    const qint64 start = fs.monotonicNs();
    qint64 lastChange = start - qint64(kSettleQuietMs) * kMs;  // none seen yet: only the file's time
    for (;;) {
        const FileStamp s = stampOf(path, fs);
        if (!sameWrite(s, seen)) {
            // Changed since it was read: read again, and done once it is whole.
            seen = s;
            lastChange = fs.monotonicNs();
            c = readWholeFile(path, fs);
            if (done(c)) return c;
            continue;
        }
        const qint64 now = fs.monotonicNs();
        const qint64 quiet = qMin(fs.wallClockNs() - s.mtimeNs, now - lastChange);
        if (quiet >= qint64(kSettleQuietMs) * kMs || now - start >= qint64(kSettleLimitMs) * kMs) return c;
        fs.pause(50);
    }
}

namespace {

// Whether the new file open as `fd`, found at start-up, is a leftover nobody writes any more. A live
// program holds its new file's lock until the file has taken its place, so only a lock taken here
// proves it is nobody's: where the file system refuses locks, no one can tell, and it stays.
bool leftoverMayGo(FileSystem& fs, const QByteArray& name, int fd) {
    struct stat st;
    return fs.fstat(name, fd, &st) == 0 && S_ISREG(st.st_mode) && fs.flock(name, fd, LOCK_EX | LOCK_NB) == 0;
}

// True when the regular files `a` and `b` hold the same bytes (read a block at a time).
bool sameContent(FileSystem& fs, const QString& a, const QString& b) {
    const QByteArray na = QFile::encodeName(a), nb = QFile::encodeName(b);
    const int fa = fs.open(na, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fa < 0) return false;
    const int fb = fs.open(nb, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    struct Closer {
        FileSystem& fs;
        int a, b;
        ~Closer() {
            fs.close(a);
            if (b >= 0) fs.close(b);
        }
    } closer{fs, fa, fb};
    struct stat sa, sb;
    if (fb < 0 || fs.fstat(na, fa, &sa) != 0 || fs.fstat(nb, fb, &sb) != 0 || !S_ISREG(sa.st_mode) ||
        !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size)
        return false;
    std::vector<char> ba(64 * 1024), bb(64 * 1024);
    for (;;) {
        const ssize_t n = fs.read(na, fa, ba.data(), ba.size());
        if (n < 0) return false;
        if (n == 0) return true;
        ssize_t got = 0;
        while (got < n) {
            const ssize_t m = fs.read(nb, fb, bb.data() + got, size_t(n - got));
            if (m <= 0) return false;
            got += m;
        }
        if (std::memcmp(ba.data(), bb.data(), size_t(n)) != 0) return false;
    }
}

}  // namespace

QString leftoverOwner(const QString& leftover) { return leftover.left(leftover.size() - 12); }

LeftoverFate leftoverFate(const QString& leftover, FileSystem& fs) {
    struct stat st;
    const QByteArray native = QFile::encodeName(leftover);
    if (fs.lstat(native, &st) != 0 || !S_ISREG(st.st_mode)) return LeftoverFate::Leave;
    if (st.st_size == 0) return LeftoverFate::Remove;  // it holds nothing to lose
    const QString owner = leftoverOwner(leftover);
    if (sameContent(fs, leftover, owner)) return LeftoverFate::Remove;
    return keptAsideCount(owner, fs) < kMaxKeptAside ? LeftoverFate::KeepAside : LeftoverFate::Leave;
}

bool settleLeftover(const QString& leftover, FileSystem& fs, QString* keptAs) {
    const QByteArray native = QFile::encodeName(leftover);
    switch (leftoverFate(leftover, fs)) {
        case LeftoverFate::Remove:
            return fs.unlink(native) == 0;
        case LeftoverFate::KeepAside: {
            const QString kept = asideName(leftoverOwner(leftover), fs);
            if (renameNoReplace(fs, native, QFile::encodeName(kept)) != 0) return false;
            if (keptAs) *keptAs = QDir::current().relativeFilePath(kept);
            return true;
        }
        case LeftoverFate::Leave:
            break;
    }
    return false;
}

int removeLeftoverNewFiles(const QString& folder, FileSystem& fs, QStringList* keptAside,
                           QStringList* leftBehind) {
    const QDir dir(folder);
    int removed = 0;
    for (const QString& e : fs.list(QFile::encodeName(folder), {QStringLiteral("*.novo-??????")},
                                    QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        const QStringView suffix = QStringView(e).right(6);
        if (!std::all_of(suffix.begin(), suffix.end(),
                         [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 128; }))
            continue;
        const QByteArray name = QFile::encodeName(dir.filePath(e));
        const int fd = fs.open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
        if (fd < 0) continue;
        QString kept;
        if (leftoverMayGo(fs, name, fd)) {
            if (settleLeftover(dir.filePath(e), fs, &kept)) {
                ++removed;
                if (!kept.isEmpty() && keptAside) *keptAside << kept;
            } else if (leftBehind) {
                *leftBehind << QDir::current().relativeFilePath(dir.filePath(e));
            }
        }
        fs.close(fd);
    }
    return removed;
}

QString folderWriteProblem(const QString& folder, FileSystem& fs) {
    QTemporaryFile probe(folder + QStringLiteral("/.quorvena-XXXXXX"));
    errno = 0;
    if (!probe.open())
        return writeCause(errno ? errno : probeWriteError(probe.fileTemplate(), fs), probe.errorString());
    // A probe, no table file: a fault played on a table's write or sync is not meant for it.
    errno = 0;
    if (::write(probe.handle(), "x", 1) != 1 || ::fsync(probe.handle()) != 0) return writeCause(errno);
    return {};
}

}  // namespace qv
