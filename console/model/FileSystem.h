#pragma once
// What the model asks of the machine about the working folder's files: the calls that read, look at,
// lock, remove and write them (those a disk may fail or a file system may refuse), the clock, and the
// pause while another program finishes writing a file. The base class makes the machine's own calls;
// a test derives from it to fail a step, refuse a call as a network share does, stretch a step as a
// slow disk does, or play another program at a chosen moment.
// Every call returns as the system call it stands for does: -1 with errno set on failure. Paths are
// given as the system takes them (QFile::encodeName).

#include <sys/types.h>

struct stat;
struct statvfs;

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QtGlobal>

namespace qv {

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // open(2) of a file (or, with O_TMPFILE or O_DIRECTORY, a folder) of the working folder.
    virtual int open(const QByteArray& path, int flags, mode_t mode);
    // read(2) from `fd`, open on `path`.
    virtual ssize_t read(const QByteArray& path, int fd, char* data, size_t size);
    // lstat(2) and stat(2), and fstat(2) of `fd`, open on `path`.
    virtual int lstat(const QByteArray& path, struct stat* st);
    virtual int stat(const QByteArray& path, struct stat* st);
    virtual int fstat(const QByteArray& path, int fd, struct stat* st);
    // access(2), and statvfs(3) of the file system holding `path`.
    virtual int access(const QByteArray& path, int mode);
    virtual int statvfs(const QByteArray& path, struct statvfs* vfs);
    // close(2) of a file this file system opened.
    virtual int close(int fd);
    // fchmod(2) of the new file of `path`, open as `fd`.
    virtual int setMode(const QByteArray& path, int fd, mode_t mode);
    // flock(2) of `fd`, open on `path`.
    virtual int flock(const QByteArray& path, int fd, int operation);
    // The names in `folder` that match one of `patterns` (all when none), of the kinds `filters` keep.
    virtual QStringList list(const QByteArray& folder, const QStringList& patterns, QDir::Filters filters);
    // unlink(2).
    virtual int unlink(const QByteArray& path);
    // mkostemp(3) with O_CLOEXEC: a new file named after `nameTemplate`, whose "XXXXXX" it fills in.
    virtual int makeNamedFile(QByteArray& nameTemplate);
    // write(2) of the new content of `path` (a file beside it) into `fd`.
    virtual ssize_t write(const QByteArray& path, int fd, const char* data, size_t size);
    // fsync(2) of that new file: its content is on disk once it returns 0.
    virtual int sync(const QByteArray& path, int fd);
    // Whether a file may be made without a name (O_TMPFILE) and named later through /proc.
    virtual bool namelessFiles();
    // linkat(2) giving the nameless file `fd` the name `to`.
    virtual int nameFile(int fd, const QByteArray& to);
    // renameat2(2) with RENAME_EXCHANGE: the two names swap their files in one step.
    virtual int exchange(const QByteArray& a, const QByteArray& b);
    // renameat2(2) with RENAME_NOREPLACE.
    virtual int renameNoReplace(const QByteArray& from, const QByteArray& to);
    // rename(2), replacing what is at `to`.
    virtual int rename(const QByteArray& from, const QByteArray& to);
    // link(2): a second name for a file.
    virtual int link(const QByteArray& from, const QByteArray& to);

    // Monotonic nanoseconds, and the wall clock that file times are stamped in.
    virtual qint64 monotonicNs();
    virtual qint64 wallClockNs();
    // Lets about `ms` pass while a file settles: here, asleep. What goes on meanwhile is the windows'
    // business: theirs (WindowsFileSystem) keeps them answering.
    virtual void pause(int ms);
};

// The machine itself.
FileSystem& realFileSystem();

}  // namespace qv
