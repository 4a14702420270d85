#pragma once
// Doubles of the services, recording what the system asked for.

#include <QDateTime>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <cerrno>
#include <deque>
#include <functional>
#include <vector>

#include "Services.h"
#include "desktop/WindowsFileSystem.h"

namespace qvtest {

struct DialogCall {
    enum Kind { Information, Question, OpenFile, Color } kind;
    QString text;
    QString caption;
    bool defaultYes = false;
};

class FakeDialogs : public qv::DialogService {
public:
    // Answers for the next questions, in order; when none is queued, the default button is taken.
    void setNextAnswer(bool yes) { answers.push_back(yes); }
    void setNextFile(const QString& path) { files.push_back(path); }  // empty string = Cancel
    void setNextColor(quint32 bgr) { colors.push_back(bgr); }
    void setNextColorCancel() { colors.push_back(kCancel); }

    void information(const QString& text, const QString& caption) override {
        calls.push_back({DialogCall::Information, text, caption});
    }
    bool question(const QString& text, const QString& caption, bool defaultYes) override {
        calls.push_back({DialogCall::Question, text, caption, defaultYes});
        if (answers.empty()) return defaultYes;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    QString openFileName(const QString& caption, const QString&, const QString& filter,
                         const QString& previous) override {
        calls.push_back({DialogCall::OpenFile, filter, caption});
        if (files.empty()) return previous;
        QString f = files.front();
        files.pop_front();
        return f.isEmpty() ? previous : f;
    }
    quint32 chooseColor(quint32 initial) override {
        calls.push_back({DialogCall::Color, QString::number(initial), QString()});
        if (colors.empty()) return initial;
        quint32 c = colors.front();
        colors.pop_front();
        return c == kCancel ? initial : c;
    }

    int count(DialogCall::Kind k) const {
        int n = 0;
        for (const auto& c : calls) n += c.kind == k;
        return n;
    }
    const DialogCall* last() const { return calls.empty() ? nullptr : &calls.back(); }
    void clear() { calls.clear(); }

    std::vector<DialogCall> calls;
    std::deque<bool> answers;
    std::deque<QString> files;
    std::deque<quint32> colors;
    static constexpr quint32 kCancel = 0xFFFFFFFFu;
};

class FakeSound : public qv::SoundPlayer {
public:
    void play(const QString& fileName) override { played << fileName; }
    QStringList played;
};

// Time moves only when the system waits or when a test advances it.
class FakeClock : public qv::Clock {
public:
    QDateTime now() const override { return current.addMSecs(elapsed); }
    qint64 monotonicMs() const override {
        // Every read moves time on a little, so a wait on this clock always ends.
        elapsed += step;
        return elapsed;
    }
    void pauseWithoutDispatch(int ms) override {
        pauses.push_back(ms);
        elapsed += ms;
    }
    void dispatchPendingEvents() override {
        ++dispatches;
        if (onDispatch) onDispatch();
    }
    void advance(qint64 ms) { elapsed += ms; }

    QDateTime current = QDateTime(QDate(2026, 12, 13), QTime(14, 3, 25));
    mutable qint64 elapsed = 0;
    qint64 step = 1;
    std::vector<int> pauses;
    int dispatches = 0;
    std::function<void()> onDispatch;
};

// Returns queued values first, then `low` (clamped into range).
class FakeRandom : public qv::RandomSource {
public:
    void reseedFromClock() override { ++reseeds; }
    int uniform(int low, int high) override {
        calls.push_back({low, high});
        int v = low;
        if (!values.empty()) {
            v = values.front();
            values.pop_front();
        }
        if (v < low) v = low;
        if (v > high) v = high;
        return v;
    }
    std::deque<int> values;
    std::vector<std::pair<int, int>> calls;
    int reseeds = 0;
};

class FakeBrowser : public qv::BrowserOpener {
public:
    void open(const QString& url) override { opened << url; }
    QStringList opened;
};

// The machine, with the moments a test plays another program at, steps a disk fails, calls a file
// system refuses, and a pause that lets its time pass at once. Left as made, it is the windows' real one.
class FakeFileSystem : public qv::WindowsFileSystem {
public:
    // Once the new content of `path` is on disk, before it is checked for the last time.
    std::function<void(const QString& path)> afterSync;
    // After the last check, just before the new file of `path` is named to take its place: the gap
    // a slow disk stretches.
    std::function<void(const QString& path)> beforeNaming;
    // Just after the new file took its name `name` beside its file, before it takes the file's place.
    std::function<void(const QByteArray& name)> afterNaming;
    // Just after a new file took the place of the file at `path`.
    std::function<void(const QString& path)> afterReplace;
    // A nonzero error number makes that step fail as a failing disk would: "write" and "sync" (of
    // the new content of `path`), "exchange" and "rename" (to `path`).
    std::function<int(const char* step, const QString& path)> fault;
    // Calls some file systems refuse (network shares, FAT): swapping two names (EINVAL), a second
    // name for a file (EPERM).
    bool noExchange = false;
    bool noLinks = false;
    // A pause lets its time pass at once, on this machine's clock, after `onPause`.
    bool instantPause = false;
    std::function<void()> onPause;
    int pauses = 0;

    ssize_t write(const QByteArray& path, int fd, const char* data, size_t size) override {
        if (failed("write", QString::fromLocal8Bit(path))) return -1;
        return qv::FileSystem::write(path, fd, data, size);
    }
    int sync(const QByteArray& path, int fd) override {
        if (failed("sync", QString::fromLocal8Bit(path))) return -1;
        const int r = qv::FileSystem::sync(path, fd);
        if (r == 0 && afterSync) afterSync(QString::fromLocal8Bit(path));
        return r;
    }
    bool namelessFiles() override { return !noLinks && qv::FileSystem::namelessFiles(); }
    int nameFile(int fd, const QByteArray& to) override {
        if (beforeNaming) beforeNaming(ownerOf(to));
        const int r = qv::FileSystem::nameFile(fd, to);
        if (r == 0 && afterNaming) afterNaming(to);
        return r;
    }
    int exchange(const QByteArray& a, const QByteArray& b) override {
        if (noExchange) return refuse(EINVAL);
        if (failed("exchange", QString::fromLocal8Bit(b))) return -1;
        return replaced(qv::FileSystem::exchange(a, b), b);
    }
    int renameNoReplace(const QByteArray& from, const QByteArray& to) override {
        if (noExchange) return refuse(EINVAL);
        return replaced(qv::FileSystem::renameNoReplace(from, to), to);
    }
    int rename(const QByteArray& from, const QByteArray& to) override {
        if (failed("rename", QString::fromLocal8Bit(to))) return -1;
        return replaced(qv::FileSystem::rename(from, to), to);
    }
    int link(const QByteArray& from, const QByteArray& to) override {
        if (noLinks) return refuse(EPERM);
        return qv::FileSystem::link(from, to);
    }
    qint64 monotonicNs() override { return qv::FileSystem::monotonicNs() + skippedNs_; }
    qint64 wallClockNs() override { return qv::FileSystem::wallClockNs() + skippedNs_; }
    void pause(int ms) override {
        ++pauses;
        if (onPause) onPause();
        if (instantPause)
            skippedNs_ += qint64(ms) * 1000000;
        else
            qv::WindowsFileSystem::pause(ms);
    }

private:
    static int refuse(int err) {
        errno = err;
        return -1;
    }
    bool failed(const char* step, const QString& path) {
        const int err = fault ? fault(step, path) : 0;
        if (err) errno = err;
        return err != 0;
    }
    int replaced(int result, const QByteArray& to) {
        const QString path = QString::fromLocal8Bit(to);
        if (result == 0 && afterReplace && !path.contains(".novo-")) afterReplace(path);
        return result;
    }
    // "<file>" of the name "<file>.novo-XXXXXX" a new file takes.
    static QString ownerOf(const QByteArray& name) { return QString::fromLocal8Bit(name.chopped(12)); }
    qint64 skippedNs_ = 0;
};

struct FakeServices {
    FakeDialogs dialogs;
    FakeSound sound;
    FakeClock clock;
    FakeRandom random;
    FakeBrowser browser;
    FakeFileSystem files;
    qv::Services services() { return {&dialogs, &sound, &clock, &random, &browser, &files}; }
};

// A fresh temporary working folder, made current for the test's lifetime.
class WorkFolder {
public:
    WorkFolder() : previous_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
    ~WorkFolder() { QDir::setCurrent(previous_); }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

}  // namespace qvtest
