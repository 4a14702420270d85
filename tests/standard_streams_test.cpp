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
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <cstring>
#include <string>

namespace {

// An X server of the test's own, gone with the test.
class OwnXServer {
public:
    OwnXServer() {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty()) return;
        server_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        if (!server_.waitForStarted()) return;
        // The number, then a new line.
        for (int tries = 0; tries < 300 && !server_.canReadLine(); ++tries) server_.waitForReadyRead(100);
        const QByteArray number = server_.readLine().trimmed();
        if (!number.isEmpty()) display_ = ":" + number;
    }
    ~OwnXServer() {
        server_.terminate();
        if (!server_.waitForFinished(5000)) server_.kill();
        server_.waitForFinished();
    }
    const QString& display() const { return display_; }

private:
    QProcess server_;
    QString display_;
};

// A client of that server that asks the program's windows whether they answer.
class Asker {
public:
    explicit Asker(const QString& display) : c_(xcb_connect(display.toLatin1().constData(), nullptr)) {
        if (xcb_connection_has_error(c_)) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        // Replies to a ping go to the root window.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        protocols_ = atom("WM_PROTOCOLS");
        ping_ = atom("_NET_WM_PING");
        pid_ = atom("_NET_WM_PID");
    }
    ~Asker() { xcb_disconnect(c_); }
    bool connected() const { return root_ != 0; }

    // A top-level window of process `pid` that is shown, or 0.
    xcb_window_t shownWindowOf(qint64 pid) {
        xcb_window_t found = 0;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr);
        if (!tree) return 0;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
            xcb_get_property_reply_t* owner = xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, children[i], pid_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
            xcb_get_window_attributes_reply_t* attributes =
                xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, children[i]), nullptr);
            if (owner && xcb_get_property_value_length(owner) == 4 &&
                *static_cast<uint32_t*>(xcb_get_property_value(owner)) == uint32_t(pid) && attributes &&
                attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                found = children[i];
            free(owner);
            free(attributes);
        }
        free(tree);
        return found;
    }

    // True when `window`'s program answers a ping (as a window manager asks) within `limitMs`.
    bool answers(xcb_window_t window, int limitMs) {
        xcb_client_message_event_t ping{};
        ping.response_type = XCB_CLIENT_MESSAGE;
        ping.format = 32;
        ping.window = window;
        ping.type = protocols_;
        ping.data.data32[0] = ping_;
        ping.data.data32[1] = ++stamp_;
        ping.data.data32[2] = window;
        xcb_send_event(c_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ping));
        xcb_flush(c_);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (std::chrono::steady_clock::now() < until) {
            while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
                bool pong = false;
                if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
                    pong = m->type == protocols_ && m->data.data32[0] == ping_ && m->data.data32[1] == stamp_;
                }
                free(e);
                if (pong) return true;
            }
            QThread::msleep(20);
        }
        return false;
    }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(r);
        return a;
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    xcb_atom_t protocols_ = XCB_ATOM_NONE, ping_ = XCB_ATOM_NONE, pid_ = XCB_ATOM_NONE;
    uint32_t stamp_ = 0;
};

}  // namespace

// Started with standard error closed, the program writes its lines to nothing, and its windows go on
// answering.
TEST(StandardStreams, AProgramStartedWithStandardErrorClosedKeepsItsWindowsAnswering) {
    OwnXServer x;
    if (x.display().isEmpty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
    Asker asker(x.display());
    ASSERT_TRUE(asker.connected());

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    for (const char* sub : {"work", "runtime", "tmp"}) QDir(home.path()).mkpath(sub);
    QFile::setPermissions(home.filePath("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.display());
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

    xcb_window_t window = 0;
    for (int tries = 0; tries < 300 && !window && program.state() == QProcess::Running; ++tries) {
        window = asker.shownWindowOf(program.processId());
        if (!window) QThread::msleep(100);
    }
    ASSERT_TRUE(window) << "no window shown; the program "
                        << (program.state() == QProcess::Running ? "runs" : "ended");
    // Its standard error is nothing, not one of its own files or connections.
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/fd/2").arg(program.processId())).symLinkTarget(),
              "/dev/null");
    // Several times, lines being written meanwhile.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(asker.answers(window, 10000)) << "ping " << i + 1;
        QThread::msleep(300);
    }
    EXPECT_EQ(program.state(), QProcess::Running);
}
