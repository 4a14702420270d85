// Keys typed ahead of a question and held keys, through a real X server: an Xvfb of the test's own, keys
// typed as a keyboard types them (the XTEST extension, from a thread of the test's own, at the times an
// operator types them), and a slow disk (the sync of a written file takes a while), so that the keys wait in
// the X server's queue while the program writes. Offscreen tests hand key events to the windows one by one;
// here they come as X sends them: many at once, taken by Qt before any of them reaches a window.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "SystemFixture.h"
#include "TestLocale.h"
#include "ValidatedPacket.h"
#include "XServer.h"
#include "desktop/Keyboard.h"
#include "desktop/UiServices.h"
#include "panels/PanelValidacao.h"

namespace {

using namespace std::chrono_literals;

// A slow disk: every sync of the program's validated cards takes this long.
std::atomic<int> g_syncMs{0};

// A keyboard: key presses and releases made by the X server itself, as if typed.
class Keyboard {
public:
    Keyboard() : c_(xcb_connect(nullptr, nullptr)) {}
    ~Keyboard() {
        if (typing_.joinable()) typing_.join();
        focus();  // a round trip: every key is typed before the connection goes
        xcb_disconnect(c_);
    }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // Types `keys` ('\n' is Enter, '\x1b' Esc, '|' a pause of `pause`), a key every `gap`,
    // from a thread of its own, while the program runs.
    void type(std::string keys, std::chrono::milliseconds gap, std::chrono::milliseconds pause = 0ms) {
        if (typing_.joinable()) typing_.join();
        typing_ = std::thread([this, keys, gap, pause] { typeNow(keys, gap, pause); });
    }
    // The same, on the calling thread.
    void typeNow(const std::string& keys, std::chrono::milliseconds gap,
                 std::chrono::milliseconds pause = 0ms) {
        for (char k : keys) {
            if (k == '|') {
                std::this_thread::sleep_for(pause);
                continue;
            }
            fake(XCB_KEY_PRESS, code(k));
            fake(XCB_KEY_RELEASE, code(k));
            std::this_thread::sleep_for(gap);
        }
    }
    // Holds `key` down for `time`, as an operator leaning on it: the X server repeats it.
    void hold(char key, std::chrono::milliseconds time) {
        if (typing_.joinable()) typing_.join();
        typing_ = std::thread([this, key, time] {
            fake(XCB_KEY_PRESS, code(key));
            std::this_thread::sleep_for(time);
            fake(XCB_KEY_RELEASE, code(key));
        });
    }
    void waitTyped() {
        if (typing_.joinable()) typing_.join();
    }

    // Plays `steps` from a thread of its own, while the program runs.
    void play(std::function<void(Keyboard&)> steps) {
        if (typing_.joinable()) typing_.join();
        typing_ = std::thread([this, steps] { steps(*this); });
    }
    // Types `keys` as one burst: every press and release sent at once, as a bar-code reader, a
    // typing tool or a remote desktop catching up sends them (most share the X server's millisecond).
    void burst(const std::string& keys) {
        for (char k : keys)
            for (uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE})
                xcb_test_fake_input(c_, type, code(k), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c_);
    }
    // A key by its key code, pressed or let go of (Alt is 64 and F4 70 on Xvfb's keyboard).
    void key(xcb_keycode_t keycode, bool down) { fake(down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode); }
    // A click of the first button at `at`, on the screen.
    void click(QPoint at) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(at.x()),
                            int16_t(at.y()), 0);
        fake(XCB_BUTTON_PRESS, 1);
        fake(XCB_BUTTON_RELEASE, 1);
    }
    // Asks `window` to close, as a window manager does for Alt+F4.
    void askToClose(xcb_window_t window) { qvtest::askToClose(c_, window); }

    // Types `key` the moment the X server maps a window (the question), before the program has
    // heard of it and given it the focus: on a connection and a thread of its own, waiting for it.
    void typeOnNextMap(char key) {
        if (typing_.joinable()) typing_.join();
        // Watching before the question can be mapped: a round trip makes sure of it.
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        typing_ = std::thread([key, c] {
            for (const auto until = std::chrono::steady_clock::now() + 10s;
                 std::chrono::steady_clock::now() < until;) {
                xcb_generic_event_t* e = xcb_poll_for_event(c);
                if (!e) {
                    std::this_thread::sleep_for(100us);
                    continue;
                }
                const bool mapped = (e->response_type & 0x7f) == XCB_MAP_NOTIFY;
                std::free(e);
                if (!mapped) continue;
                for (uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE})
                    xcb_test_fake_input(c, type, code(key), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
                // A round trip: the keys are typed before the connection goes.
                std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
                break;
            }
            xcb_disconnect(c);
        });
    }

    // Gives the X focus to `window` (the test's own when none: another program's window), once
    // the X server has done it.
    void focusOn(xcb_window_t window = XCB_NONE) {
        if (window == XCB_NONE) {
            if (own_ == XCB_NONE) {
                const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
                own_ = xcb_generate_id(c_);
                xcb_create_window(c_, XCB_COPY_FROM_PARENT, own_, screen->root, 0, 0, 50, 50, 0,
                                  XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
                xcb_map_window(c_, own_);
            }
            window = own_;
        }
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
        focus();
    }

    // The window that has the X focus.
    xcb_window_t focus() {
        xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
        const xcb_window_t w = r ? r->focus : XCB_NONE;
        std::free(r);
        return w;
    }

private:
    // Key codes of Xvfb's keyboard.
    static xcb_keycode_t code(char k) {
        if (k == '\n') return 36;
        if (k == '\x1b') return 9;
        if (k == '0') return 19;
        return xcb_keycode_t(10 + (k - '1'));
    }
    void fake(uint8_t type, xcb_keycode_t code) {
        xcb_test_fake_input(c_, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c_);
    }

    xcb_connection_t* c_;
    std::thread typing_;
    xcb_window_t own_ = XCB_NONE;
};

std::set<int> validated(qv::Table& vali) {
    std::set<int> numbers;
    for (vali.first(); !vali.eof(); vali.next()) numbers.insert(vali.value("Numero").toInt());
    return numbers;
}

// The validation panel on the screen with card 11 validated, the real message boxes, and a
// disk whose syncs take 0.3 s.
struct TypingAhead : ::testing::Test {
    qvtest::WorkFolder folder;
    qvtest::FakeServices fakes;
    qv::QtDialogService boxes;
    Keyboard keyboard;
    qv::Table* vali = nullptr;

    void SetUp() override {
        fakes.files.afterSync = [](const QString&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(g_syncMs.load()));
        };
        qv::Services services = fakes.services();
        services.dialogs = &boxes;
        qv::createWindows(services);
        MainForm->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
        vali = &MainForm->state.tables.TableVali;
        closeAForgottenBox();
        qvtest::validateCard(*vali, 11);
        MainForm->MenuValidacao->trigger();
        ASSERT_EQ(QApplication::focusWidget(), MainForm->PanelValidacao->EditVal);
        g_syncMs = 300;
    }
    void TearDown() override {
        keyboard.waitTyped();
        EXPECT_FALSE(boxForgotten) << "a box stayed on the screen, the key that answers it lost";
        g_syncMs = 0;
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
        qv::destroyWindows();
    }

    // Runs `answer` once the question the typed keys raise is shown and has the focus (from within
    // the question's own wait, as the keys come).
    void onQuestion(std::function<void(QWidget*)> answer) {
        auto* poll = new QTimer(MainForm);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !box->isActiveWindow()) return;
            poll->deleteLater();
            poll->stop();
            answer(box);
        });
        poll->start();
    }
    // Answers every box that comes up, once it has the focus, with Esc (No, or the notice closed);
    // counts them in `boxesAnswered`.
    void answerEveryBoxWithEsc() {
        auto* poll = new QTimer(MainForm);
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [this] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !box->isActiveWindow() || box == answered_) return;
            answered_ = box;
            ++boxesAnswered;
            keyboard.typeNow("\x1b", 0ms);
        });
        poll->start();
    }
    int boxesAnswered = 0;
    QPointer<QWidget> answered_;

    // A box left on the screen 10 s (its answer lost) is closed, and the test fails there rather than
    // waiting in the box for its time limit.
    void closeAForgottenBox() {
        auto* watch = new QTimer(MainForm);
        watch->setInterval(500);
        QObject::connect(watch, &QTimer::timeout, watch, [this] {
            QWidget* box = QApplication::activeModalWidget();
            if (box != openBox_) {
                openBox_ = box;
                openSince_.start();
            } else if (box && openSince_.hasExpired(10000)) {
                boxForgotten = true;
                box->close();
            }
        });
        watch->start();
    }
    bool boxForgotten = false;
    QPointer<QWidget> openBox_;
    QElapsedTimer openSince_;

    bool settlesAt(const std::set<int>& wanted) {
        return QTest::qWaitFor([&] { return validated(*vali) == wanted; }, 15000);
    }
};

std::string numbers(const std::set<int>& s) {
    std::string out;
    for (int n : s) out += std::to_string(n) + " ";
    return out;
}

// "22⏎11⏎33⏎44⏎" typed in 0.3 s while 22 is written: "Exclusão de cartela" asks about 11, and is
// answered No. 33 and 44 were lost: Qt had taken every typed key at once, and dropped those meant
// for the window the question blocked. Without a window manager the focus then stayed on the
// root window.
TEST_F(TypingAhead, KeysTypedBeforeAQuestionReachTheFieldOnceItIsAnswered) {
    bool asked = false;
    bool answeredByATypedKey = false;
    onQuestion([&](QWidget* box) {
        asked = true;
        keyboard.waitTyped();
        QTest::qWait(100);
        answeredByATypedKey = !box->isVisible();
        keyboard.type("\x1b", 25ms);  // No
    });
    keyboard.type("22\n11\n33\n44\n", 25ms);
    EXPECT_TRUE(settlesAt({11, 22, 33, 44})) << "validated: " << numbers(validated(*vali));
    EXPECT_TRUE(asked) << "no question appeared";
    EXPECT_FALSE(answeredByATypedKey);
    EXPECT_TRUE(MainForm->PanelValidacao->EditVal->text().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return keyboard.focus() == xcb_window_t(MainForm->winId()); }))
        << "the focus did not come back to the main window";
}

// "22⏎11⏎33⏎" typed ahead; the question answered Yes (11 removed, a slow write), "4" typed 0.15 s
// later and Enter later still. The keys typed before the question came back after the "4", and
// made 433, a card nobody typed.
TEST_F(TypingAhead, KeysTypedBeforeAQuestionComeBeforeKeysTypedAfterIt) {
    onQuestion([&](QWidget*) {
        keyboard.waitTyped();
        keyboard.type("\n|4", 0ms, 150ms);  // Yes, the default
    });
    keyboard.type("22\n11\n33\n", 35ms);
    EXPECT_TRUE(settlesAt({22, 33})) << "validated: " << numbers(validated(*vali));
    keyboard.waitTyped();
    EXPECT_TRUE(QTest::qWaitFor([&] { return MainForm->PanelValidacao->EditVal->text() == "4"; }))
        << "the field holds \"" << MainForm->PanelValidacao->EditVal->text().toStdString() << "\"";
    keyboard.type("\n", 0ms);
    EXPECT_TRUE(settlesAt({4, 22, 33})) << "validated: " << numbers(validated(*vali));
}

// "12⏎34⏎22⏎56⏎33⏎78⏎" sent at once, as a bar-code reader or a remote desktop catching up sends keys:
// the X server stamps most of them in the same millisecond. A release and the next press of the same
// key at one instant were taken for a key repeat: "22" lost a 2, an Enter was dropped and entries
// joined (12 and 3456 validated, "78" left in the field).
TEST_F(TypingAhead, KeysSentInOneBurstAreTheKeysTyped) {
    g_syncMs = 0;
    keyboard.burst("12\n34\n22\n56\n33\n78\n");
    EXPECT_TRUE(settlesAt({11, 12, 22, 33, 34, 56, 78})) << "validated: " << numbers(validated(*vali));
    EXPECT_TRUE(QTest::qWaitFor([&] { return MainForm->PanelValidacao->EditVal->text().isEmpty(); }))
        << "the field holds \"" << MainForm->PanelValidacao->EditVal->text().toStdString() << "\"";
}

// A window manager of the test's own (Debian's openbox), gone with the test.
class OwnWindowManager {
public:
    OwnWindowManager() {
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Running once it has marked the screen as managed.
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const xcb_atom_t check = qvtest::internAtom(c, "_NET_SUPPORTING_WM_CHECK");
        for (int i = 0; check != XCB_ATOM_NONE && i < 100 && !running_; ++i) {
            xcb_get_property_reply_t* p = xcb_get_property_reply(
                c, xcb_get_property(c, false, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
            running_ = p && xcb_get_property_value_length(p) > 0;
            std::free(p);
            if (!running_) std::this_thread::sleep_for(50ms);
        }
        xcb_disconnect(c);
        std::this_thread::sleep_for(300ms);
    }
    ~OwnWindowManager() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    OwnWindowManager(const OwnWindowManager&) = delete;
    OwnWindowManager& operator=(const OwnWindowManager&) = delete;
    bool running() const { return running_; }

private:
    pid_t pid_ = -1;
    bool running_ = false;
};

// Another program rewriting "Validadas.cds": it writes half of it every 100 ms for `time`, then (when
// `whole`) all of it, card 11 alone.
class AnotherProgram {
public:
    AnotherProgram(const QString& path, std::chrono::milliseconds time, bool whole)
        : writer_([path = path.toStdString(), time, whole] {
              const QByteArray packet = qvtest::validatedPacket({{11, 0, 0, 0}});
              auto write = [&](qsizetype size) {
                  if (FILE* f = std::fopen(path.c_str(), "wb")) {
                      std::fwrite(packet.constData(), 1, size_t(size), f);
                      std::fclose(f);
                  }
              };
              for (const auto until = std::chrono::steady_clock::now() + time;
                   std::chrono::steady_clock::now() < until;) {
                  write(packet.size() / 2);
                  std::this_thread::sleep_for(100ms);
              }
              if (whole) write(packet.size());
          }) {}
    ~AnotherProgram() { writer_.join(); }
    AnotherProgram(const AnotherProgram&) = delete;
    AnotherProgram& operator=(const AnotherProgram&) = delete;

private:
    std::thread writer_;
};

// Typing ahead with openbox running on the test's X server, or with no window manager at all.
class TypingAheadUnderAWindowManagerOrNone : public TypingAhead {
protected:
    virtual bool underAWindowManager() const = 0;
    void SetUp() override {
        if (underAWindowManager()) {
            wm_ = std::make_unique<OwnWindowManager>();
            ASSERT_TRUE(wm_->running()) << "openbox não iniciou (scripts/install-deps.sh instala o pacote)";
        }
        TypingAhead::SetUp();
    }
    void TearDown() override {
        TypingAhead::TearDown();
        wm_.reset();
    }
    std::unique_ptr<OwnWindowManager> wm_;
};

// "23⏎" typed while another program rewrites "Validadas.cds": the cards wait for their file. Meanwhile
// "Zera as cartelas validadas" is clicked, then the field, then "24⏎" typed. None of it acts before
// the wait is over; then "Zera" asks its question (answered No), the click puts the focus back in
// the field, and 24 is validated. The click on the field, made before the question came, was
// dropped as one on a window the question blocked, while the keys after it were kept: their Enter
// pressed "Zera" again (a second question) and 24 was never validated. When the wait ends with a
// notice (the file left half-written, kept aside), the click on "Zera" was dropped behind the
// notice as well.
class InputDuringAWait : public TypingAheadUnderAWindowManagerOrNone,
                         public ::testing::WithParamInterface<std::tuple<bool, bool>> {
protected:
    bool underAWindowManager() const override { return std::get<1>(GetParam()); }
};

TEST_P(InputDuringAWait, ActsOnceTheWaitIsOverInTheOrderMade) {
    const bool endsWithANotice = std::get<0>(GetParam());
    g_syncMs = 0;
    ValidationPanel* panel = MainForm->PanelValidacao;
    const QPoint zera = panel->ButtonInival->mapToGlobal(panel->ButtonInival->rect().center());
    const QPoint field = panel->EditVal->mapToGlobal(panel->EditVal->rect().center());
    // Through the first wait the field keeps "23" (cleared once the entry is done) and nothing else
    // happens.
    bool actedDuringTheWait = false;
    bool waited = false;
    bool waitOver = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (waitOver) return;
        if (!MainForm->state.tables.synchronising()) {
            waitOver = waited;
            return;
        }
        waited = true;
        actedDuringTheWait = actedDuringTheWait || panel->EditVal->text() != "23" ||
                             QApplication::activeModalWidget() || validated(*vali).count(24) ||
                             QApplication::focusWidget() != panel->EditVal;
    });
    watch.start(5);
    answerEveryBoxWithEsc();
    {
        AnotherProgram other(folder.file("Validadas.cds"), 1500ms, !endsWithANotice);
        keyboard.play([&](Keyboard& k) {
            k.typeNow("23\n", 25ms);
            std::this_thread::sleep_for(500ms);
            k.click(zera);
            std::this_thread::sleep_for(50ms);
            k.click(field);
            std::this_thread::sleep_for(50ms);
            k.typeNow("24\n", 25ms);
        });
        EXPECT_TRUE(settlesAt({11, 23, 24})) << "validated: " << numbers(validated(*vali));
    }
    EXPECT_TRUE(waited) << "the cards did not wait for their file";
    EXPECT_FALSE(actedDuringTheWait);
    QTest::qWait(500);
    EXPECT_EQ(boxesAnswered, endsWithANotice ? 2 : 1) << "boxes: the notice, then the question of \"Zera\"";
    EXPECT_EQ(QApplication::focusWidget(), panel->EditVal);
}

INSTANTIATE_TEST_SUITE_P(TypingAhead, InputDuringAWait,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()), [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "EndingWithANotice"
                                                                        : "EndingQuietly") +
                                    (std::get<1>(info.param) ? "UnderOpenbox" : "WithoutAWindowManager");
                         });

// Alt+F4 while "22⏎" is written, then "33⏎", all typed 30 ms apart; "Sair do sistema" answered No,
// and "44⏎" typed later: 22, 33 and 44 are validated, and the field keeps taking keys. Under openbox
// (the parameter) the window manager takes F4 and asks the window to close; without one, the test
// asks as a window manager does. The release of Alt, held back behind the question, reached the
// window once it was answered, alone: the menu bar took the keyboard, and 33 and 44 went to it.
class ClosingWhileBusy : public TypingAheadUnderAWindowManagerOrNone,
                         public ::testing::WithParamInterface<bool> {
protected:
    bool underAWindowManager() const override { return GetParam(); }
};

TEST_P(ClosingWhileBusy, KeysTypedAfterAltF4ReachTheFieldOnceTheQuestionIsAnswered) {
    g_syncMs = 500;
    constexpr xcb_keycode_t kAlt = 64, kF4 = 70;
    const xcb_window_t window = xcb_window_t(MainForm->winId());
    const bool wm = GetParam();
    answerEveryBoxWithEsc();
    keyboard.play([=](Keyboard& k) {
        k.typeNow("22\n", 30ms);
        k.key(kAlt, true);
        std::this_thread::sleep_for(30ms);
        if (wm) {
            k.key(kF4, true);
            std::this_thread::sleep_for(30ms);
            k.key(kF4, false);
        } else {
            k.askToClose(window);
        }
        std::this_thread::sleep_for(30ms);
        k.key(kAlt, false);
        std::this_thread::sleep_for(30ms);
        k.typeNow("33\n", 30ms);
    });
    EXPECT_TRUE(settlesAt({11, 22, 33})) << "validated: " << numbers(validated(*vali));
    keyboard.waitTyped();
    QTest::qWait(1500);
    keyboard.type("44\n", 30ms);
    EXPECT_TRUE(settlesAt({11, 22, 33, 44})) << "validated: " << numbers(validated(*vali));
    EXPECT_EQ(boxesAnswered, 1) << "\"Sair do sistema\" asked once";
    EXPECT_EQ(QApplication::focusWidget(), MainForm->PanelValidacao->EditVal);
    EXPECT_TRUE(MainForm->isVisible());
}

INSTANTIATE_TEST_SUITE_P(TypingAhead, ClosingWhileBusy, ::testing::Bool(), [](const auto& info) {
    return info.param ? "UnderOpenbox" : "WithoutAWindowManager";
});

// Esc pressed the moment "Exclusão de cartela" is mapped, before the program gave it the focus:
// the key reached the window behind it, was held back as typed ahead, and the question waited.
TEST_F(TypingAhead, AKeyPressedOnceTheQuestionIsOnTheScreenAnswersIt) {
    bool asked = false;
    bool open = false;
    auto* poll = new QTimer(MainForm);
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        poll->stop();
        poll->deleteLater();
        asked = true;
        open = !QTest::qWaitFor([box] { return !box->isVisible(); }, 5000);
        if (open) box->close();
    });
    poll->start(1);
    keyboard.typeOnNextMap('\x1b');  // No
    MainForm->PanelValidacao->EditVal->setText("11");
    QTest::keyClick(MainForm->PanelValidacao->EditVal, Qt::Key_Return);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(open) << "Esc pressed once the question was shown did not answer it";
    EXPECT_EQ(validated(*vali), std::set<int>{11});
}

// A window whose one button, focused, counts its presses, each keeping the program `busy` a while.
struct HeldKeyThroughX : ::testing::Test {
    QWidget window;
    int presses = 0;
    std::chrono::milliseconds busy{0};
    Keyboard keyboard;

    void SetUp() override {
        qv::installKeyboardRules();
        window.setWindowTitle("Sorteio");
        auto* button = new QPushButton("Sortear pedra", &window);
        QObject::connect(button, &QPushButton::clicked, [this] {
            ++presses;
            std::this_thread::sleep_for(busy);
        });
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        button->setFocus();
    }
};

// Enter held on a button whose press keeps the program busy a moment (a ball drawn): the key's
// repeats wait in the X server's queue meanwhile, and come at once. The release of a repeat, held
// back to keep its turn, was taken for the key let go of, and the press of the same instant
// pressed the button again.
TEST_F(HeldKeyThroughX, AHeldEnterPressesABusyButtonOnce) {
    busy = 250ms;
    for (int hold = 1; hold <= 3; ++hold) {
        keyboard.hold('\n', 1500ms);
        QTest::qWait(1700);
        keyboard.waitTyped();
        QTest::qWait(500);
        EXPECT_EQ(presses, hold) << "Enter held " << hold << " time(s)";
        presses = hold;
    }
}

// Esc closes a notice as it goes down, and its release goes with the notice's window (or to another
// program's window, as here: the focus is away that moment); Esc pressed again 70 ms later, on the
// question that followed, was taken for a repeat of the first still on its way, and dropped: the
// question stayed. A key repeats only once held for the keyboard's repeat delay. Enter on a button
// here, as Esc and Enter act alike.
TEST_F(HeldKeyThroughX, AKeyPressedAgainSoonAfterAReleaseTheProgramNeverHeardOfActs) {
    const auto enter = xcb_keycode_t(36);
    keyboard.key(enter, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return presses == 1; }));
    keyboard.focusOn();
    keyboard.key(enter, false);
    keyboard.focusOn(xcb_window_t(window.winId()));
    // Every event up to the focus's return taken, before the key goes down again.
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_TRUE(x11 && x11->connection());
    std::free(xcb_get_input_focus_reply(x11->connection(), xcb_get_input_focus(x11->connection()), nullptr));
    QTest::qWait(50);
    keyboard.key(enter, true);
    keyboard.key(enter, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return presses == 2; }, 2000)) << "presses: " << presses;
}

}  // namespace

// On the X server of its own rather than the shared offscreen main.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    qvtest::OwnXServer x;
    if (x.display().empty()) {
        std::fprintf(stderr, "Xvfb não iniciou (scripts/install-deps.sh instala o pacote xvfb)\n");
        return 1;
    }
    qputenv("DISPLAY", x.display().c_str());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qvtest::useTestLocale();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
