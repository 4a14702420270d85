#pragma once
// Doubles of the services, recording what the system asked for.

#include <QDateTime>
#include <QDir>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <vector>

#include "Services.h"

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

struct FakeServices {
    FakeDialogs dialogs;
    FakeSound sound;
    FakeClock clock;
    FakeRandom random;
    FakeBrowser browser;
    qv::Services services() { return {&dialogs, &sound, &clock, &random, &browser}; }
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
