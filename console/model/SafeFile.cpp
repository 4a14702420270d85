#include "SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>

namespace qv {

namespace {

std::function<void(const QString&)>& beforeReplaceHook() {
    static std::function<void(const QString&)> hook;
    return hook;
}

QString shownName(const QString& path) { return QDir::toNativeSeparators(path); }

QString systemText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// The common causes of a failed write in the operator's language; others as the system says them.
QString writeCause(int err, const QString& systemSays) {
    switch (err) {
        case ENOSPC:
        case EDQUOT:
            return QStringLiteral("Não há espaço livre no disco");
        case EROFS:
            return QStringLiteral("A pasta é somente leitura");
        case EACCES:
        case EPERM:
            return QStringLiteral("Sem permissão para gravar");
        case EFBIG:
            return QStringLiteral("O arquivo passou do tamanho máximo permitido");
        case EIO:
            return QStringLiteral("Erro de entrada e saída no disco");
        case ENOENT:
            return QStringLiteral("A pasta não existe");
        default:
            return systemSays.isEmpty() ? QStringLiteral("erro desconhecido") : systemSays;
    }
}

QString readCause(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
            return QStringLiteral("Sem permissão para ler");
        case EIO:
            return QStringLiteral("Erro de entrada e saída no disco");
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

QString notRegularCause(const QString& path) {
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return notRegularCause(st.st_mode);
}

FileResult writeFailure(const QString& path, const QString& cause) {
    return FileResult{false, cannotWriteText(path, cause), cause};
}

// When the failing call left no usable errno, asks the folder why it cannot take the file.
int probeWriteError(const QString& path) {
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::access(dir.constData(), W_OK) != 0) return errno;
    struct statvfs vfs;
    if (::statvfs(dir.constData(), &vfs) == 0 && vfs.f_bavail == 0) return ENOSPC;
    return 0;
}

QString asideName(const QString& path) {
    const QString stem = path + QStringLiteral(".ilegivel-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = stem;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = stem + u'-' + QString::number(n);
    return target;
}

}  // namespace

QString cannotReadText(const QString& path, const QString& cause) {
    return QStringLiteral("O arquivo \"%1\" não pode ser lido: %2.").arg(shownName(path), cause);
}

QString cannotWriteText(const QString& path, const QString& cause) {
    return QStringLiteral("O arquivo \"%1\" não pode ser gravado: %2.").arg(shownName(path), cause);
}

void setBeforeReplaceHook(std::function<void(const QString&)> hook) { beforeReplaceHook() = std::move(hook); }

FileContent readWholeFile(const QString& path, qint64 cap) {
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
    if (::lstat(native.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return c;
        return refuse(FileContent::Unreadable, readCause(errno));
    }
    if (!S_ISREG(st.st_mode)) return refuse(FileContent::NotRegular, notRegularCause(st.st_mode));
    // No link followed, no wait on a FIFO put there meanwhile; checked again on what was opened.
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return c;
        if (errno == ELOOP) return refuse(FileContent::NotRegular, notRegularCause(S_IFLNK));
        return refuse(FileContent::Unreadable, readCause(errno));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0) return refuse(FileContent::Unreadable, readCause(errno));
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
        const ssize_t n = ::read(fd, bytes.data() + have, size_t(bytes.size() - have));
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

bool fileHolds(const QString& path, const QByteArray& bytes) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != bytes.size())
        return false;
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != bytes.size()) return false;
    char chunk[64 * 1024];
    qint64 at = 0;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return at == bytes.size();
        if (at + n > bytes.size() || std::memcmp(chunk, bytes.constData() + at, size_t(n)) != 0) return false;
        at += n;
    }
}

bool FileStamp::operator==(const FileStamp& o) const {
    return exists == o.exists && regular == o.regular && dev == o.dev && ino == o.ino && size == o.size &&
           mtimeNs == o.mtimeNs && ctimeNs == o.ctimeNs;
}

FileStamp stampOf(const QString& path) {
    FileStamp s;
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return s;
    s.exists = true;
    s.regular = S_ISREG(st.st_mode);
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

FileResult writeWholeFile(const QString& path, const QByteArray& bytes,
                          const std::function<bool()>& stillCurrent) {
    if (const QString refused = notRegularCause(path); !refused.isEmpty()) return writeFailure(path, refused);
    // Unbuffered: every write reaches the system at once, so a failing last write (a full disk)
    // is seen here. A buffered save file reports success after such a write on this Qt.
    QSaveFile f(path);
    auto fail = [&](int err) {
        if (err == 0) err = probeWriteError(path);
        const QString cause = writeCause(err, f.errorString());
        f.cancelWriting();
        return writeFailure(path, cause);
    };
    errno = 0;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return fail(errno);
    errno = 0;
    if (f.write(bytes) != bytes.size() || f.error() != QFileDevice::NoError) return fail(errno);
    errno = 0;
    if (!f.flush() || f.size() != bytes.size()) return fail(errno);
    if (beforeReplaceHook()) beforeReplaceHook()(path);
    if (stillCurrent && !stillCurrent()) {
        f.cancelWriting();
        return writeFailure(path, QStringLiteral("outro programa alterou o arquivo durante a gravação"));
    }
    // Something else may have been put at the path since the first look.
    if (const QString refused = notRegularCause(path); !refused.isEmpty()) {
        f.cancelWriting();
        return writeFailure(path, refused);
    }
    errno = 0;
    if (!f.commit()) return fail(errno);
    const FileStamp written = stampOf(path);
    if (!written.regular || written.size != bytes.size())
        return writeFailure(path, writeCause(probeWriteError(path), QString()));
    return {};
}

QString copyAside(const QString& path, QString* problem) {
    auto failed = [&](const QString& why) {
        if (problem) *problem = why;
        return QString();
    };
    const QString target = asideName(path);
    // A second name for the same bytes costs nothing and cannot be cut short; the file itself is
    // only ever replaced, never rewritten in place, so that name keeps the original.
    if (::link(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) == 0)
        return QDir::current().relativeFilePath(target);
    const int linkError = errno;
    if (linkError == ENOENT) return failed(QStringLiteral("o arquivo não existe"));
    if (linkError == EROFS || linkError == ENOSPC || linkError == EDQUOT)
        return failed(writeCause(linkError, QString()));
    const FileContent in = readWholeFile(path);
    if (in.status != FileContent::Read)
        return failed(in.status == FileContent::Missing ? QStringLiteral("o arquivo não existe") : in.cause);
    const FileResult r = writeWholeFile(target, in.bytes);
    if (!r) return failed(r.cause);
    return QDir::current().relativeFilePath(target);
}

QString folderWriteProblem(const QString& folder) {
    QTemporaryFile probe(folder + QStringLiteral("/.quorvena-XXXXXX"));
    errno = 0;
    if (!probe.open())
        return writeCause(errno ? errno : probeWriteError(probe.fileTemplate()), probe.errorString());
    errno = 0;
    if (::write(probe.handle(), "x", 1) != 1 || ::fsync(probe.handle()) != 0)
        return writeCause(errno, systemText(errno));
    return {};
}

}  // namespace qv
