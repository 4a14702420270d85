// The program itself, started as some launchers start it: with standard error closed. Whatever it
// then opens first (its X connection, a table file) must not take descriptor 2, or the first line
// written to standard error goes into it. Run on an X server of the test's own, with Qt asked to
// write its debug lines to standard error from the start.
#include <gtest/gtest.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <string>
#include <vector>

#include "XServer.h"

namespace {

// A client of the test's X server that finds the program's windows and asks them to close.
class Asker {
public:
    explicit Asker(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
        if (xcb_connection_has_error(c_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        pid_ = qvtest::internAtom(c_, "_NET_WM_PID");
    }
    ~Asker() { xcb_disconnect(c_); }
    bool connected() const { return root_ != 0; }

    // The top-level windows of process `pid` that are shown.
    std::vector<xcb_window_t> shownWindowsOf(qint64 pid) {
        std::vector<xcb_window_t> found;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
        if (!tree) return found;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_property_reply_t* owner = xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, children[i], pid_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            xcb_get_window_attributes_reply_t* attributes =
                xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, children[i]), nullptr);
            if (owner && xcb_get_property_value_length(owner) == 4 &&
                *static_cast<uint32_t*>(xcb_get_property_value(owner)) == uint32_t(pid) && attributes &&
                attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                found.push_back(children[i]);
            free(owner);
            free(attributes);
        }
        free(tree);
        return found;
    }

    // Asks `window` to close, as a window manager's close button does.
    void askToClose(xcb_window_t window) { qvtest::askToClose(c_, window); }

private:
    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    xcb_atom_t pid_ = XCB_ATOM_NONE;
};

}  // namespace

// Started with standard error closed, the program writes its lines to nothing, and its windows go on
// answering.
TEST(StandardStreams, AProgramStartedWithStandardErrorClosedKeepsItsWindowsAnswering) {
    qvtest::OwnXServer x;
    if (x.display().empty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
    Asker asker(x.display());
    ASSERT_TRUE(asker.connected());

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    for (const char* sub : {"work", "runtime", "tmp"}) QDir(home.path()).mkpath(sub);
    QFile::setPermissions(home.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(x.display()));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("HOME", home.path());
    env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    env.insert("TMPDIR", home.filePath("tmp"));
    env.insert("PULSE_SERVER", "unix:" + home.filePath("no-sound-server"));
    // Lines on standard error from the very start, however it is set up: Qt's debug lines.
    env.insert("QT_LOGGING_RULES", "*.debug=true");
    env.insert("QT_FORCE_STDERR_LOGGING", "1");
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(home.filePath("work"));
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start("/bin/sh", {"-c", "exec \"$0\" 2>&-", QStringLiteral(QUORVENA_PROGRAM)});
    ASSERT_TRUE(program.waitForStarted());
    struct End {
        QProcess& p;
        ~End() {
            p.kill();
            p.waitForFinished();
        }
    } end{program};

    std::vector<xcb_window_t> shown;
    for (int tries = 0; tries < 300 && shown.empty() && program.state() == QProcess::Running; ++tries) {
        shown = asker.shownWindowsOf(program.processId());
        if (shown.empty()) QThread::msleep(100);
    }
    ASSERT_FALSE(shown.empty()) << "no window shown; the program "
                                << (program.state() == QProcess::Running ? "runs" : "ended");
    // Its standard error is nothing, not one of its own files or connections.
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/fd/2").arg(program.processId())).symLinkTarget(),
              "/dev/null");
    // The windows answer, lines being written meanwhile: asked to close, the program asks whether to
    // leave (a box of its own shows).
    QThread::msleep(1000);
    asker.askToClose(shown.front());
    std::vector<xcb_window_t> now = shown;
    for (int tries = 0; tries < 200 && now.size() <= shown.size() && program.state() == QProcess::Running;
         ++tries) {
        QThread::msleep(100);
        now = asker.shownWindowsOf(program.processId());
    }
    EXPECT_GT(now.size(), shown.size()) << "the windows did not answer";
    EXPECT_EQ(program.state(), QProcess::Running);
}
