/*
 * Implements the base FileSystem by passing each call straight to the matching POSIX or Linux
 * system call, so a test's subclass can override any one step. Calls that get a descriptor ignore
 * their path argument. The clocks come from clock_gettime, and pause sleeps through nanosleep.
 * realFileSystem hands out one shared instance.
 */
#include "FileSystem.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace qv {

namespace {

qint64 clockNs(clockid_t clock) {
    timespec t{};
    ::clock_gettime(clock, &t);
    // The seconds are widened to 64 bits before the multiply, so the sum cannot overflow an int: 2
    // s and 5 ns give 2000000005.
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void sleepMs(qint64 ms) {
    // Splits the milliseconds, so 1500 ms becomes 1 s and 500000000 ns.
    timespec t{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    // On a signal, nanosleep writes the time still left back into t, so the loop sleeps only the
    // rest; any other error ends the pause early.
    while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

}  // namespace

int FileSystem::open(const QByteArray& path, int flags, mode_t mode) {
    return ::open(path.constData(), flags, mode);
}

ssize_t FileSystem::read(const QByteArray&, int fd, char* data, size_t size) {
    return ::read(fd, data, size);
}

int FileSystem::lstat(const QByteArray& path, struct stat* st) { return ::lstat(path.constData(), st); }

int FileSystem::stat(const QByteArray& path, struct stat* st) { return ::stat(path.constData(), st); }

int FileSystem::fstat(const QByteArray&, int fd, struct stat* st) { return ::fstat(fd, st); }

int FileSystem::access(const QByteArray& path, int mode) { return ::access(path.constData(), mode); }

int FileSystem::statvfs(const QByteArray& path, struct statvfs* vfs) {
    return ::statvfs(path.constData(), vfs);
}

int FileSystem::close(int fd) { return ::close(fd); }

int FileSystem::setMode(const QByteArray&, int fd, mode_t mode) { return ::fchmod(fd, mode); }

int FileSystem::flock(const QByteArray&, int fd, int operation) { return ::flock(fd, operation); }

QStringList FileSystem::list(const QByteArray& folder, const QStringList& patterns, QDir::Filters filters) {
    return QDir(QFile::decodeName(folder)).entryList(patterns, filters);
}

int FileSystem::unlink(const QByteArray& path) { return ::unlink(path.constData()); }

// mkostemp overwrites the trailing XXXXXX of the template in place, so the caller reads the
// created name from nameTemplate afterwards.
int FileSystem::makeNamedFile(QByteArray& nameTemplate) { return ::mkostemp(nameTemplate.data(), O_CLOEXEC); }

ssize_t FileSystem::write(const QByteArray&, int fd, const char* data, size_t size) {
    return ::write(fd, data, size);
}

int FileSystem::sync(const QByteArray&, int fd) { return ::fsync(fd); }

bool FileSystem::namelessFiles() { return ::access("/proc/self/fd", X_OK) == 0; }

int FileSystem::nameFile(int fd, const QByteArray& to) {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    // AT_SYMLINK_FOLLOW makes linkat follow the /proc link to the open file itself, which is how a
    // nameless O_TMPFILE file gets a name; an existing `to` makes it fail.
    return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW);
}

int FileSystem::exchange(const QByteArray& a, const QByteArray& b) {
    return ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE);
}

int FileSystem::renameNoReplace(const QByteArray& from, const QByteArray& to) {
    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
}

int FileSystem::rename(const QByteArray& from, const QByteArray& to) {
    return ::rename(from.constData(), to.constData());
}

int FileSystem::link(const QByteArray& from, const QByteArray& to) {
    return ::link(from.constData(), to.constData());
}

qint64 FileSystem::monotonicNs() { return clockNs(CLOCK_MONOTONIC); }

qint64 FileSystem::wallClockNs() { return clockNs(CLOCK_REALTIME); }

void FileSystem::pause(int ms) { sleepMs(ms); }

FileSystem& realFileSystem() {
    // A function-local static is built on the first call only, and its construction is thread-safe
    // since C++11.
    static FileSystem machine;
    return machine;
}

}  // namespace qv
