// The single-instance guard: one program per user, whatever stands at the lock's paths.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "TestDoubles.h"
#include "TestFiles.h"
#include "desktop/SingleInstance.h"

namespace {

// Plays the other end of a FIFO: whoever opened it (and would wait for ever) is let go at once,
// and `opened` tells that a reader did.
class FifoWatcher {
public:
    explicit FifoWatcher(const QString& fifo) : path_(QFile::encodeName(fifo)) {
        thread_ = std::thread([this] {
            while (!done_) {
                const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    opened = true;
                    ::close(fd);
                }
                const int reader = ::open(path_.constData(), O_RDONLY | O_NONBLOCK);
                if (reader >= 0) ::close(reader);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~FifoWatcher() {
        done_ = true;
        thread_.join();
    }
    std::atomic<bool> opened{false};

private:
    QByteArray path_;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Sets an environment variable for the test's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, QFile::encodeName(value));
    }
    ~ScopedEnv() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

// The user's runtime, temporary and cache folders, fresh for one test.
struct UserFolders {
    QTemporaryDir runtime, temp, cache;
    ScopedEnv xdg{"XDG_RUNTIME_DIR", runtime.path()};
    ScopedEnv tmp{"TMPDIR", temp.path()};
    ScopedEnv xdgCache{"XDG_CACHE_HOME", cache.path()};
    const QString runtimeLock = runtime.filePath("quorvena.lock");
    const QString privateFolder = temp.filePath(QStringLiteral("quorvena-%1").arg(::getuid()));
    const QString tempLock = privateFolder + "/quorvena.lock";
};

// Whether a start in another process would run now. The guard there is built from this
// environment, with another runtime folder when one is given.
bool anotherStartRuns(const QString& runtime = {}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!runtime.isEmpty()) qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        qv::SingleInstanceGuard guard;
        ::_exit(guard.acquire() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void removeWhateverIsAt(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        ASSERT_TRUE(QDir(path).removeRecursively());
    else
        ASSERT_TRUE(QFile::remove(path));
}

using qvtest::writeFile;

}  // namespace

TEST(SingleInstance, ALiveInstanceKeepsTheNextStartOutAndACrashedOneDoesNot) {
    UserFolders folders;
    {
        qv::SingleInstanceGuard first;
        ASSERT_TRUE(first.acquire());
        EXPECT_FALSE(anotherStartRuns());
        qv::SingleInstanceGuard second;
        EXPECT_FALSE(second.acquire());
    }
    EXPECT_TRUE(anotherStartRuns());

    // An instance killed while it runs leaves its lock files behind.
    const pid_t crashed = ::fork();
    if (crashed == 0) {
        qv::SingleInstanceGuard guard;
        if (guard.acquire()) ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(crashed, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_TRUE(QFile::exists(folders.runtimeLock));

    qv::SingleInstanceGuard next;
    EXPECT_TRUE(next.acquire());
    EXPECT_FALSE(anotherStartRuns()) << "the crashed instance's lock was taken but is not held";
}

// Whatever stands at the two lock paths, two instances never run at once, and nothing there
// keeps the program out once the instance that ran has ended.
TEST(SingleInstance, WhateverStandsAtTheLockPathsOneInstanceRunsAtATime) {
    struct Case {
        const char* what;
        std::function<void(const UserFolders&)> make;
        bool ours;  // a regular file of the user's: held as the lock, so it does not go away
    };
    auto atBoth = [](std::function<void(const QString& path)> make) {
        return [make](const UserFolders& f) {
            ASSERT_EQ(::mkdir(QFile::encodeName(f.privateFolder).constData(), 0700), 0);
            make(f.runtimeLock);
            make(f.tempLock);
        };
    };
    const Case cases[] = {
        {"a folder", atBoth([](const QString& p) { ASSERT_TRUE(QDir().mkpath(p + "/inside")); }), false},
        {"a FIFO",
         atBoth([](const QString& p) { ASSERT_EQ(mkfifo(QFile::encodeName(p).constData(), 0600), 0); }),
         false},
        {"a link to a file of the user's", atBoth([](const QString& p) {
             const QString target = QFileInfo(p).absolutePath() + "/notes";
             writeFile(target, "the user's own\n");
             ASSERT_TRUE(QFile::link(target, p));
         }),
         false},
        {"a folder at one, a file named like the private folder at the other",
         [](const UserFolders& f) {
             ASSERT_TRUE(QDir().mkpath(f.runtimeLock));
             writeFile(f.privateFolder, "not a folder\n");
         },
         false},
        {"an empty file", atBoth([](const QString& p) { writeFile(p, {}); }), true},
        {"a read-only file that is no lock", atBoth([](const QString& p) {
             writeFile(p, "<html>\n");
             QFile::setPermissions(p, QFile::ReadOwner);
         }),
         true},
        {"the lock of an instance that crashed long ago",
         atBoth([](const QString& p) { writeFile(p, "999999\nquorvena\nnohost\n"); }), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserFolders folders;
        c.make(folders);
        std::vector<std::unique_ptr<FifoWatcher>> watchers;
        for (const QString& path : {folders.runtimeLock, folders.tempLock}) {
            const QFileInfo info(path);
            if (info.exists() && !info.isFile() && !info.isDir() && !info.isSymLink())
                watchers.push_back(std::make_unique<FifoWatcher>(path));
        }
        {
            qv::SingleInstanceGuard first;
            EXPECT_TRUE(first.acquire());
            EXPECT_FALSE(anotherStartRuns()) << "a second instance runs";
            for (const auto& watcher : watchers) EXPECT_FALSE(watcher->opened) << "a FIFO was opened";
            if (!c.ours) {
                // What stood in the way may be gone by the next start.
                watchers.clear();
                removeWhateverIsAt(folders.runtimeLock);
                removeWhateverIsAt(QFileInfo(folders.privateFolder).isDir() ? folders.tempLock
                                                                            : folders.privateFolder);
                EXPECT_FALSE(anotherStartRuns()) << "a second instance runs once the things are gone";
            }
        }
        qv::SingleInstanceGuard next;  // the first one ended
        EXPECT_TRUE(next.acquire());
        EXPECT_FALSE(anotherStartRuns()) << "the lock was taken but is not held";
    }
}

// Any local user can take the private folder's name in the temporary folder first. Two starts
// with different runtime folders still refuse each other, also once the name is free again.
TEST(SingleInstance, ThePrivateFolderTakenByAnyoneStillKeepsAStartWithAnotherRuntimeFolderOut) {
    struct Case {
        const char* what;
        std::function<void(const QString& path)> make;
        bool asRoot = false;  // only root can give a folder to another user
    };
    const Case cases[] = {
        {"a file", [](const QString& p) { writeFile(p, {}); }},
        {"a link to a folder of the user's",
         [](const QString& p) {
             ASSERT_TRUE(QDir().mkpath(p + "-target"));
             ASSERT_TRUE(QFile::link(p + "-target", p));
         }},
        {"a folder open to others",
         [](const QString& p) {
             ASSERT_TRUE(QDir().mkdir(p));
             ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0777), 0);
         }},
        {"a folder of another user",
         [](const QString& p) {
             ASSERT_EQ(::mkdir(QFile::encodeName(p).constData(), 0700), 0);
             ASSERT_EQ(::chown(QFile::encodeName(p).constData(), 65534, 65534), 0);
         },
         true},
    };
    for (const Case& c : cases) {
        if (c.asRoot && ::geteuid() != 0) continue;
        SCOPED_TRACE(c.what);
        UserFolders folders;
        QTemporaryDir otherRuntime;
        c.make(folders.privateFolder);
        {
            qv::SingleInstanceGuard first;
            EXPECT_TRUE(first.acquire());
            EXPECT_FALSE(anotherStartRuns(otherRuntime.path())) << "a second instance runs";
            removeWhateverIsAt(folders.privateFolder);
            EXPECT_FALSE(anotherStartRuns(otherRuntime.path()))
                << "a second instance runs once the name is free";
        }
        EXPECT_TRUE(anotherStartRuns(otherRuntime.path()));
    }
}

// The runtime folder may fail to hold the lock at one start and hold it at the next: an instance
// that runs on the other per-user place still keeps a second one out.
TEST(SingleInstance, WhenTheRuntimeFolderCannotHoldTheLockAnotherPerUserPlaceDoes) {
    UserFolders folders;
    const QStringList names{folders.runtime.filePath("quorvena.lock"),
                            folders.runtime.filePath("quorvena-spare.lock")};
    for (const QString& name : names) ASSERT_TRUE(QDir().mkpath(name));  // no lock can be made there

    qv::SingleInstanceGuard first;
    ASSERT_TRUE(first.acquire());
    EXPECT_FALSE(anotherStartRuns());

    for (const QString& name : names)
        ASSERT_TRUE(QDir().rmdir(name));  // the runtime folder can hold it again
    EXPECT_FALSE(anotherStartRuns());
}

TEST(SingleInstance, ALockThatCannotBeMadeAtAllDoesNotKeepTheProgramOutAndIsToldOnce) {
    QTemporaryDir dir;
    {
        qv::SingleInstanceGuard guard({{{dir.filePath("no-such-folder")}}});
        qvtest::FakeDialogs dialogs;
        EXPECT_TRUE(qv::startAlone(guard, dialogs));
        ASSERT_EQ(dialogs.count(qvtest::DialogCall::Information), 1);
        const QString text = dialogs.last()->text;
        EXPECT_TRUE(text.contains("segundo programa")) << text.toStdString();
        // The folders tried, named whole; folders are not "written".
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(dir.filePath("no-such-folder"))))
            << text.toStdString();
        EXPECT_FALSE(text.contains("pastas de trava") || text.contains("podem ser gravadas"))
            << text.toStdString();
    }
    // Something that is no lock at every lock name of every place.
    UserFolders folders;
    for (const qv::LockPlace& place : qv::SingleInstanceGuard::defaultPlaces())
        for (const qv::LockFolder& folder : place)
            for (const char* name : {"quorvena.lock", "quorvena-spare.lock"})
                QDir().mkpath(QDir(folder.path).filePath(name));
    qv::SingleInstanceGuard guard;
    qvtest::FakeDialogs dialogs;
    EXPECT_TRUE(qv::startAlone(guard, dialogs));
    EXPECT_EQ(dialogs.count(qvtest::DialogCall::Information), 1);
    // With a lock held nothing is said.
    qv::SingleInstanceGuard held({{{dir.path()}}});
    qvtest::FakeDialogs quiet;
    EXPECT_TRUE(qv::startAlone(held, quiet));
    EXPECT_TRUE(quiet.calls.empty());
}

TEST(SingleInstance, OnePlaceNamedTwiceIsNoSecondInstance) {
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath("alias")));
    qv::SingleInstanceGuard guard({{{dir.path()}}, {{dir.filePath("alias")}}});
    EXPECT_TRUE(guard.acquire());
}
