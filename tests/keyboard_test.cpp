// The keyboard: Enter and the keypad's Enter press the focused push button of every window and
// panel, as Space does; entry fields keep their own Enter. A held key is one press, and keys reach
// only what the operator sees.
#include <gtest/gtest.h>

#include <QAction>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "DrawFixture.h"
#include "KeyStrokes.h"
#include "ValidatedPacket.h"
#include "desktop/TypeAhead.h"
#include "desktop/UiServices.h"
#include "panels/PanelAd.h"
#include "panels/PanelGirar.h"
#include "panels/PanelValidacao.h"
#include "reports/layer/ReportPreview.h"
#include "widgets/DBGrid.h"
#include "windows/UnitConf.h"
#include "windows/UnitFormVenc.h"

using drawtest::Draw;
using qvtest::find;
using qvtest::KeyStrokes;
using qvtest::Repeats;

namespace {

struct CountingPresenter : qv::report::PreviewPresenter {
    void present(qv::report::Report&, const QVector<qv::report::Page>&) override { ++calls; }
    int calls = 0;
};

void pressEnter(QWidget* w, bool keypad) {
    w->setFocus();
    if (keypad)
        QTest::keyClick(w, Qt::Key_Enter, Qt::KeypadModifier);
    else
        QTest::keyClick(w, Qt::Key_Return);
}

const char* keyName(int key) {
    switch (key) {
        case Qt::Key_Return:
            return "Enter";
        case Qt::Key_Enter:
            return "Enter do teclado numérico";
        case Qt::Key_Space:
            return "Espaço";
        case Qt::Key_Escape:
            return "Esc";
    }
    return "?";
}

// The whole system with the real message boxes, its main window on the screen.
struct WithRealBoxes {
    qvtest::WorkFolder folder;
    qvtest::FakeServices fakes;
    qv::QtDialogService boxes;
    WithRealBoxes() {
        qv::Services services = fakes.services();
        services.dialogs = &boxes;
        qv::createWindows(services);
        MainForm->show();
    }
    ~WithRealBoxes() { qv::destroyWindows(); }
    WithRealBoxes(const WithRealBoxes&) = delete;
    WithRealBoxes& operator=(const WithRealBoxes&) = delete;
};

// The validation panel with card 5 validated, the real message boxes, and keys whose state the
// program asks.
struct ValidationWithBoxes {
    WithRealBoxes sys;
    qv::Table& vali = MainForm->state.tables.TableVali;
    ValidationPanel* panel = nullptr;
    KeyStrokes keys;
    qvtest::AskedKeyboard keyboard{keys};
    ValidationWithBoxes() {
        qvtest::validateCard(vali, 5);
        MainForm->MenuValidacao->trigger();
        panel = MainForm->PanelValidacao;
    }
};

// Runs `open`, which shows a modal box or a window and waits for it; `act` acts on it meanwhile
// and says whether it was still shown then. One left open is closed, so that a failure never hangs.
struct Driven {
    bool found = false;
    bool stillShown = false;
};
Driven drive(const std::function<void()>& open, const std::function<QWidget*()>& locate,
             const std::function<bool(QWidget*)>& act) {
    Driven out;
    QObject scope;  // no attempt outlives this call
    std::function<void(int)> attempt = [&](int triesLeft) {
        QPointer<QWidget> w = locate();
        if (!w) {
            if (triesLeft > 0)
                QTimer::singleShot(10, &scope, [&attempt, triesLeft] { attempt(triesLeft - 1); });
            return;
        }
        out.found = true;
        out.stillShown = act(w);
        if (w && w->isVisible()) w->close();
    };
    QTimer::singleShot(0, &scope, [&] { attempt(100); });
    open();
    return out;
}

QWidget* modalBox() { return QApplication::activeModalWidget(); }

QWidget* reportPreview() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "ReportPreview" && w->isVisible()) return w;
    return nullptr;
}

}  // namespace

TEST(Keyboard, EnterPressesTheFocusedButtonWhileEntryFieldsKeepTheirOwn) {
    Draw d;
    MainForm->show();
    d.open();
    auto* sorteia = find<QPushButton>(MainForm, "ButtonSorteia");
    pressEnter(sorteia, false);
    EXPECT_EQ(d.state().QtdeSorteadas, 1);
    pressEnter(sorteia, true);
    EXPECT_EQ(d.state().QtdeSorteadas, 2);

    // Other panels and windows: "Encerra o sorteio", then "Sai" of the lucky spin.
    pressEnter(find<QPushButton>(MainForm, "ButtonFim"), false);
    EXPECT_TRUE(d.panel->isHidden());
    MainForm->MenuPremios->trigger();
    pressEnter(find<QPushButton>(MainForm, "ButtonSaiGirar"), true);
    EXPECT_TRUE(MainForm->PanelGirar->isHidden());
    EXPECT_TRUE(MainForm->MenuSorteio->isVisible());

    // The main screen's "Confere cartela" opens the card check window, whose "Imprime" previews.
    pressEnter(find<QPushButton>(MainForm, "BitBtn2"), false);
    ASSERT_TRUE(QTest::qWaitForWindowActive(FormConf));  // its panel shows once it is active
    {
        CountingPresenter presenter;
        qv::report::ScopedPreviewPresenter hook(&presenter);
        pressEnter(find<QPushButton>(FormConf, "BitBtn1"), true);
        EXPECT_EQ(presenter.calls, 1);
    }

    // The validation field validates on Enter, once, and no button is pressed with it.
    MainForm->MenuValidacao->trigger();
    auto* edit = find<QLineEdit>(MainForm, "EditVal");
    edit->setFocus();
    QTest::keyClicks(edit, "7");
    QTest::keyClick(edit, Qt::Key_Return);
    qv::Table& vali = d.sys.tables().TableVali;
    EXPECT_EQ(vali.recordCount(), 1);
    EXPECT_TRUE(vali.locate("Numero", 7));
    EXPECT_FALSE(MainForm->PanelValidacao->isHidden()) << "Enter in the field pressed a button";
}

// Under X a held key repeats its press, and Qt flags only some repeats: "Sortear pedra" drew
// ball after ball while Enter was held.
TEST(Keyboard, AHeldKeyPressesAButtonOncePerPress) {
    Draw d;
    MainForm->show();
    d.open();
    d.panel->CheckCV->setChecked(false);
    QPushButton* sorteia = d.panel->ButtonSorteia;
    sorteia->setFocus();
    KeyStrokes keys;
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        for (Repeats kind : qvtest::kEveryRepeat) {
            const int before = d.state().QtdeSorteadas;
            keys.hold(sorteia, key, kind);
            EXPECT_EQ(d.state().QtdeSorteadas, before + 1)
                << keyName(key) << " held, " << qvtest::repeatsName(kind);
        }
    }
}

// A held Enter opened the removal question of "Validar:" and its repeats answered Yes; on
// "Zera as cartelas validadas" they answered the question the same key had opened. The keypad's
// Enter, which ends card numbers typed on the keypad, is held as well. The repeats come once the
// box is active, as under X (about half a second after its first press), so the box's own focus
// change has asked the keyboard whether the key is still down.
TEST(Keyboard, AHeldEnterNeverAnswersTheQuestionItOpened) {
    ValidationWithBoxes t;
    qv::Table& vali = t.vali;
    ValidationPanel* panel = t.panel;
    KeyStrokes& keys = t.keys;

    // Held, then a new press of the key that answers (Esc: No; Enter: the default button).
    auto holdOn = [&](QWidget* target, int held, Repeats kind, int answer) {
        const Driven seen = drive([&] { keys.press(target, held); }, modalBox,
                                  [&](QWidget* box) {
                                      EXPECT_TRUE(QTest::qWaitForWindowActive(box));
                                      keys.repeat(box, held, kind);
                                      keys.release(box, held);
                                      const bool shown = box->isVisible();
                                      keys.press(box, answer);
                                      keys.release(box, answer);
                                      return shown;
                                  });
        EXPECT_TRUE(seen.found) << "no question appeared";
        return seen.stillShown;
    };
    for (int held : {Qt::Key_Return, Qt::Key_Enter}) {
        for (Repeats kind : qvtest::kEveryRepeat) {
            const std::string what = std::string(keyName(held)) + ", " + qvtest::repeatsName(kind);
            panel->EditVal->setText("5");
            panel->EditVal->setFocus();
            EXPECT_TRUE(holdOn(panel->EditVal, held, kind, Qt::Key_Escape))
                << "\"Exclusão de cartela\" answered by a held " << what;
            EXPECT_TRUE(vali.locate("Numero", 5)) << what;

            panel->ButtonInival->setFocus();
            EXPECT_TRUE(holdOn(panel->ButtonInival, held, kind, held))
                << "\"Inicia validação\" answered by a held " << what;
            EXPECT_EQ(vali.recordCount(), 1) << what;
        }
    }
}

// Where the keyboard cannot be asked which keys are down (no X), a key is let go of only when the
// program loses the focus: the box that a held Enter opened takes the focus within the program,
// and the key's first repeat, half a second after the press, must not answer it.
TEST(Keyboard, AHeldEnterStaysHeldAcrossTheBoxItOpenedWhenNothingSaysWhichKeysAreDown) {
    WithRealBoxes sys;
    KeyStrokes keys;
    qv::setKeyboardQuery([] { return std::optional<qv::KeysDown>(); });
    MainForm->MenuValidacao->trigger();
    QPushButton* zera = MainForm->PanelValidacao->ButtonInival;
    for (Repeats kind : qvtest::kEveryRepeat) {
        zera->setFocus();
        const Driven seen = drive([&] { keys.press(zera, Qt::Key_Return); }, modalBox,
                                  [&](QWidget* box) {
                                      EXPECT_TRUE(QTest::qWaitForWindowActive(box));
                                      keys.repeat(box, Qt::Key_Return, kind);
                                      const bool shown = box->isVisible();
                                      keys.release(box, Qt::Key_Return);
                                      return shown;
                                  });
        ASSERT_TRUE(seen.found);
        EXPECT_TRUE(seen.stillShown) << "answered by the held key's repeats, " << qvtest::repeatsName(kind);
    }
    qv::setKeyboardQuery({});
}

// Qt drops the release of a quick Enter whose question blocked the window before the release came:
// the key must not stay down for the program, or the next Enter would not answer the question.
TEST(Keyboard, AReleaseThatNeverArrivesLeavesTheNextPressItsOwn) {
    WithRealBoxes sys;
    KeyStrokes keys;
    qvtest::AskedKeyboard keyboard(keys);
    MainForm->MenuValidacao->trigger();
    QPushButton* zera = MainForm->PanelValidacao->ButtonInival;
    zera->setFocus();
    const Driven seen = drive([&] { keys.press(zera, Qt::Key_Return); }, modalBox,
                              [&](QWidget* box) {
                                  keys.releaseDropped(Qt::Key_Return);
                                  EXPECT_TRUE(QTest::qWaitForWindowActive(box));
                                  keys.press(box, Qt::Key_Return);
                                  keys.release(box, Qt::Key_Return);
                                  return box->isVisible();
                              });
    ASSERT_TRUE(seen.found) << "no question appeared";
    EXPECT_FALSE(seen.stillShown) << "a new press of Enter did not answer the question";
}

// Leaving a panel left the focus on the main screen's "Confere cartela", under the next panel
// opened; a spin disabled the focused "Sorteia" and the focus fell to that same hidden button.
TEST(Keyboard, EnterReachesOnlyAControlTheOperatorSees) {
    Draw d;
    d.validate(3);
    MainForm->show();
    KeyStrokes keys;
    auto enter = [&](QWidget* w) {
        keys.press(w, Qt::Key_Return);
        keys.release(w, Qt::Key_Return);
    };

    struct Case {
        const char* name;
        QAction* menu;
        QWidget* panel;
        QWidget* control;  // the one the operator uses next
    };
    const Case cases[] = {
        {"Sorteio", MainForm->MenuSorteio, d.panel, d.panel->ButtonSorteia},
        {"Giro da sorte", MainForm->MenuPremios, MainForm->PanelGirar, MainForm->PanelGirar->ButtonGS},
        {"Aquisição de cartelas", MainForm->MenuAd, MainForm->PanelAd, MainForm->PanelAd->ButtonModelo},
        {"Validação de cartelas", MainForm->MenuValidacao, MainForm->PanelValidacao,
         MainForm->PanelValidacao->EditVal},
    };
    for (const Case& c : cases) {
        MainForm->BitBtn2->setFocus();  // where leaving the previous panel put it
        c.menu->trigger();
        EXPECT_EQ(MainForm->focusWidget(), c.control) << c.name;
        enter(MainForm);
        EXPECT_FALSE(FormConf->isVisible()) << "Enter after opening \"" << c.name << "\" checked a card";
        FormConf->hide();
        c.panel->hide();
        MainForm->MostraMenus();
    }

    // "Sorteia" is disabled while the digits turn; afterwards Enter spins again.
    MainForm->MenuPremios->trigger();
    SpinPanel* spin = MainForm->PanelGirar;
    enter(spin->ButtonGS);
    EXPECT_EQ(d.sys.tables().TableRod.recordCount(), 1);
    EXPECT_EQ(MainForm->focusWidget(), spin->ButtonGS);
    d.validate(1);  // the one card left to draw is the first the random source picks
    enter(MainForm);
    EXPECT_EQ(d.sys.tables().TableRod.recordCount(), 2);
    EXPECT_FALSE(FormConf->isVisible()) << "Enter after a spin checked a card";
    spin->ButtonSaiGirarClick();

    // A button under a panel takes neither Enter nor Space, wherever the focus was left.
    d.open();
    MainForm->BitBtn2->setFocus();
    for (int key : {Qt::Key_Return, Qt::Key_Space}) {
        keys.press(MainForm, key);
        keys.release(MainForm, key);
        EXPECT_FALSE(FormConf->isVisible()) << keyName(key) << " pressed the covered \"Confere cartela\"";
    }
}

TEST(Keyboard, EscClosesAReportPreview) {
    Draw d;
    MainForm->show();
    MainForm->ButtonConfClick();
    KeyStrokes keys;
    const Driven seen = drive([] { FormConf->BitBtn1->click(); }, reportPreview,
                              [&](QWidget* preview) {
                                  keys.press(preview, Qt::Key_Escape);
                                  keys.release(preview, Qt::Key_Escape);
                                  return preview->isVisible();
                              });
    ASSERT_TRUE(seen.found) << "no preview appeared";
    EXPECT_FALSE(seen.stillShown) << "Esc left the preview open";
    EXPECT_TRUE(FormConf->isVisible());
}

namespace {

void writePictures() {
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    for (int b = 1; b <= qv::kBalls; ++b)
        ASSERT_TRUE(img.save(QString("im%1.jpg").arg(b, 2, 10, QChar('0')), "JPG"));
}

}  // namespace

// With "Imagem" ticked the ball's picture covers the draw panel until the next ball: Enter on
// "Sortear pedra" stopped drawing it, while a prize box under the picture still took Space. Esc
// and Enter close the picture and the card models, as a click does.
TEST(Keyboard, UnderAPictureOnlySortearPedraTakesKeysAndEscOrEnterCloseIt) {
    Draw d;
    writePictures();
    MainForm->show();
    d.open();
    DrawPanel* p = d.panel;
    p->CheckCV->setChecked(false);
    p->CheckImagem->setChecked(true);
    KeyStrokes keys;
    auto tap = [&](int key) {
        keys.press(MainForm, key);
        keys.release(MainForm, key);
    };

    p->ButtonSorteia->setFocus();
    tap(Qt::Key_Return);
    ASSERT_FALSE(p->PanelImagem->isHidden());
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        for (Repeats kind : qvtest::kEveryRepeat) {
            const int before = d.state().QtdeSorteadas;
            keys.hold(p->ButtonSorteia, key, kind);
            EXPECT_EQ(d.state().QtdeSorteadas, before + 1)
                << keyName(key) << " held under the picture, " << qvtest::repeatsName(kind);
            EXPECT_FALSE(p->PanelImagem->isHidden()) << "the new ball's picture";
        }
    }

    // Shift+Enter and Ctrl+Enter draw no ball there, as they draw none without the picture.
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        for (Qt::KeyboardModifiers held : {Qt::ShiftModifier, Qt::ControlModifier}) {
            const int before = d.state().QtdeSorteadas;
            keys.tapWith(MainForm, key, held);
            EXPECT_EQ(d.state().QtdeSorteadas, before)
                << (held == Qt::ShiftModifier ? "Shift+" : "Ctrl+") << keyName(key) << " under the picture";
            EXPECT_FALSE(p->PanelImagem->isHidden());
        }
    }

    // A prize box left with the focus under the picture: Space does not change it; Esc or Enter
    // closes the picture and changes nothing under it.
    const qv::PrizeBoxes boxes = p->prizeBoxes();
    for (int closing : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        for (QCheckBox* box : {p->CBQualquer, p->CBColuna[1]}) {
            p->ButtonSorteia->click();
            ASSERT_FALSE(p->PanelImagem->isHidden());
            box->setFocus();
            tap(Qt::Key_Space);
            EXPECT_TRUE(p->prizeBoxes() == boxes)
                << "Space changed the hidden \"" << box->text().toStdString() << "\"";
            EXPECT_FALSE(p->PanelImagem->isHidden());
            const int before = d.state().QtdeSorteadas;
            tap(closing);
            EXPECT_TRUE(p->PanelImagem->isHidden()) << keyName(closing) << " left the picture up";
            EXPECT_TRUE(p->prizeBoxes() == boxes);
            EXPECT_EQ(d.state().QtdeSorteadas, before);
        }
    }
    p->ButtonFimClick();

    // The card models cover "Modelos da cartela" and "Sair": a key closes them and leaves nothing.
    MainForm->MenuAd->trigger();
    AcquisitionPanel* ad = MainForm->PanelAd;
    for (int closing : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        for (QPushButton* under : {ad->ButtonModelo, ad->ButtonSaiAD}) {
            ad->ButtonModeloClick();
            under->setFocus();
            tap(closing);
            EXPECT_TRUE(ad->PanelImagemCartela->isHidden())
                << keyName(closing) << " left the card models up over \"" << under->text().toStdString()
                << "\"";
            EXPECT_FALSE(ad->isHidden()) << keyName(closing) << " on the covered \"Sair\" left the panel";
        }
    }
}

namespace {

// An open draw with "Sortear pedra" to press, and another program's window to take the focus.
struct BesideAnotherProgram {
    Draw d;
    QPushButton* sorteia = nullptr;
    KeyStrokes keys;
    qvtest::AskedKeyboard keyboard{keys};
    QWidget other;  // another program's window, as far as keys go
    BesideAnotherProgram() {
        MainForm->show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(MainForm));
        d.open();
        d.panel->CheckCV->setChecked(false);
        sorteia = d.panel->ButtonSorteia;
        other.setWindowTitle("outro programa");
    }
    void focusOther() {
        other.show();
        other.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
    }
    void focusBack() {
        MainForm->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(MainForm));
        sorteia->setFocus();
        other.hide();
    }
};

}  // namespace

// Held on "Sortear pedra", Enter was let go in another program's window; back in the program,
// the next tap drew no ball. Qt flags that press as auto-repeated; and when the focus comes back
// within about 0.1 s the program never hears that it left, so the key stayed down for it. Space
// lost the tap after the flagged press, which the button itself ignored.
TEST(Keyboard, APressAfterItsKeyWentUpInAnotherWindowIsANewPress) {
    BesideAnotherProgram t;
    Draw& d = t.d;
    QPushButton* sorteia = t.sorteia;
    KeyStrokes& keys = t.keys;

    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        for (bool focusSeenLeaving : {true, false}) {
            for (bool flagged : {true, false}) {
                const std::string what =
                    std::string(keyName(key)) +
                    (focusSeenLeaving ? ", focus change seen" : ", no focus change seen") +
                    (flagged ? ", new press flagged" : ", new press not flagged");
                sorteia->setFocus();
                const int before = d.state().QtdeSorteadas;
                keys.press(sorteia, key);
                QTest::qWait(300);  // held: the keyboard still says so
                keys.repeat(sorteia, key, Repeats::ReleasePressPairs);
                EXPECT_EQ(d.state().QtdeSorteadas, before + 1) << what;
                if (focusSeenLeaving) t.focusOther();
                keys.releaseDropped(key);
                if (focusSeenLeaving) {
                    t.focusBack();
                } else {
                    QTest::qWait(300);
                }
                if (flagged)
                    keys.pressFlagged(sorteia, key);
                else
                    keys.press(sorteia, key);
                keys.release(sorteia, key);
                EXPECT_EQ(d.state().QtdeSorteadas, before + 2) << "the tap after the hold was lost, " << what;
            }
        }
    }
}

// A held key let go of where the program did not see it: the keyboard, asked once the key has been
// quiet a while, says it is up. A press that comes within 0.2 s of the key's last event was on its
// way while the key was held (a repeat); a press later than that is a new one.
TEST(Keyboard, APressSoonAfterAKeyWentUpUnseenIsItsRepeatAndALaterOneIsNew) {
    BesideAnotherProgram t;
    struct Case {
        quint64 afterMs;  // after the key's last event
        bool newPress;
    };
    const Case cases[] = {{160, false}, {195, false}, {205, true}, {400, true}};
    for (const Case& c : cases) {
        const int before = t.d.state().QtdeSorteadas;
        t.keys.press(t.sorteia, Qt::Key_Return);
        const quint64 last = KeyStrokes::now;
        t.keys.releaseDropped(Qt::Key_Return);
        QTest::qWait(300);  // quiet long enough for the keyboard to be asked
        KeyStrokes::now = last + c.afterMs;
        t.keys.send(t.sorteia, QEvent::KeyPress, Qt::Key_Return);
        t.keys.release(t.sorteia, Qt::Key_Return);
        EXPECT_EQ(t.d.state().QtdeSorteadas, before + (c.newPress ? 2 : 1))
            << "a press " << c.afterMs << " ms after the key's last event";
    }
}

// Without a window manager, with the card check window open: "Exclui da validação?" answered with
// Enter, the next Enter in "Validar:" was lost. The box closed on the press; its release never
// reached the program, and the focus had come back while the key was still down.
TEST(Keyboard, AnEnterAfterABoxAnsweredWithEnterIsNeverLost) {
    WithRealBoxes sys;
    KeyStrokes keys;
    qvtest::AskedKeyboard keyboard(keys);
    qv::Table& vali = MainForm->state.tables.TableVali;
    struct Case {
        int key;
        int validated;  // asked about, removed by the answer
        int next;       // typed after the box
    };
    const Case cases[] = {{Qt::Key_Return, 5, 6}, {Qt::Key_Enter, 15, 16}};
    for (const Case& c : cases) qvtest::validateCard(vali, c.validated);
    MainForm->MenuValidacao->trigger();
    ValidationPanel* panel = MainForm->PanelValidacao;
    for (const Case& c : cases) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
        panel->EditVal->setFocus();
        panel->EditVal->setText(QString::number(c.validated));
        const Driven seen = drive([&] { keys.press(panel->EditVal, c.key); }, modalBox,
                                  [&](QWidget* box) {
                                      keys.release(box, c.key);
                                      EXPECT_TRUE(QTest::qWaitForWindowActive(box));
                                      keys.press(box, c.key);  // Yes, the default
                                      return box->isVisible();
                                  });
        ASSERT_TRUE(seen.found) << keyName(c.key);
        EXPECT_FALSE(vali.locate("Numero", c.validated)) << keyName(c.key);
        // The focus comes back while the key is down; then it goes up unheard.
        MainForm->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
        keys.releaseDropped(c.key);
        QTest::qWait(300);

        panel->EditVal->setFocus();
        panel->EditVal->setText(QString::number(c.next));
        keys.press(panel->EditVal, c.key);
        keys.release(panel->EditVal, c.key);
        EXPECT_TRUE(vali.locate("Numero", c.next)) << "the " << keyName(c.key) << " after the box was lost";
    }
}

// One Tab put the focus on the main screen's "Confere cartela" under the draw panel; the winners
// list took typing and kept Tab, and the grids kept Tab and Shift+Tab among their rows, so
// "Relatório do sorteio" was never reached by keyboard.
TEST(Keyboard, TabReachesOnlyWhatTheOperatorSeesAndLeavesEveryList) {
    Draw d;
    d.setCard(1, drawtest::straightCard());
    for (int n : {1, 2, 3}) d.validate(n);
    MainForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
    d.open();
    DrawPanel* p = d.panel;
    p->CheckCV->setChecked(false);

    // Around the draw panel both ways: never the hidden button, and Tab leaves the winners list.
    for (int key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        p->ButtonSorteia->setFocus();
        for (int i = 0; i < 40; ++i) {
            QWidget* before = QApplication::focusWidget();
            QTest::keyClick(MainForm, Qt::Key(key));
            EXPECT_NE(QApplication::focusWidget(), MainForm->BitBtn2)
                << "Tab reached the hidden \"Confere cartela\"";
            EXPECT_FALSE(before == p->Memo1 && QApplication::focusWidget() == p->Memo1)
                << "the winners list kept Tab";
        }
    }
    d.ballRange(1, 5);
    const QString winners = d.memo();
    ASSERT_FALSE(winners.isEmpty());
    p->Memo1->setFocus();
    QTest::keyClicks(p->Memo1, "abc 123");
    EXPECT_EQ(d.memo(), winners) << "the winners list took typing";
    p->ButtonFimClick();

    MainForm->MenuAd->trigger();
    QPlainTextEdit* text = MainForm->PanelAd->MemoAd;
    const QString fixed = text->toPlainText();
    text->setFocus();
    QTest::keyClicks(text, "abc 123");
    EXPECT_EQ(text->toPlainText(), fixed) << "the acquisition text took typing";
    QTest::keyClick(text, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), text) << "the acquisition text kept Tab";
    MainForm->PanelAd->ButtonSaiADClick();

    // Grids with rows: Tab, Shift+Tab, Ctrl+Tab and Ctrl+Shift+Tab leave them.
    MainForm->MenuValidacao->trigger();
    QWidget* grid = MainForm->PanelValidacao->DBGrid1;
    struct Stroke {
        Qt::Key key;
        Qt::KeyboardModifiers held;
        const char* name;
    };
    const Stroke strokes[] = {{Qt::Key_Tab, Qt::NoModifier, "Tab"},
                              {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"},
                              {Qt::Key_Tab, Qt::ControlModifier, "Ctrl+Tab"},
                              {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+Tab"}};
    for (const Stroke& s : strokes) {
        grid->setFocus();
        QTest::keyClick(grid, s.key, s.held);
        EXPECT_NE(QApplication::focusWidget(), grid) << "the validated cards grid kept " << s.name;
    }

    // From the winners window's grid, Tab reaches "Relatório do sorteio".
    ASSERT_NE(FormVenc, nullptr);
    FormVenc->show();
    FormVenc->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FormVenc));
    ASSERT_GT(d.ganha().recordCount(), 0);
    auto* report = find<QPushButton>(FormVenc, "ButtonRel");
    FormVenc->DBGrid1->setFocus();
    bool reached = false;
    for (int i = 0; i < 5 && !reached; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached = QApplication::focusWidget() == report;
    }
    EXPECT_TRUE(reached) << "Tab never reached \"Relatório do sorteio\"";
}

// Another program's window had the focus when Enter went down there (xmessage closes on the
// press and the focus comes back), or the focus came back while the key was held: the first event
// the program saw of the key was the system's repeat, which drew a ball. A key already down when
// the focus comes acts nowhere until it is let go of and pressed again.
TEST(Keyboard, AKeyAlreadyDownWhenTheFocusCameActsNowhere) {
    BesideAnotherProgram t;
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        for (Repeats kind : qvtest::kEveryRepeat) {
            const std::string what = std::string(keyName(key)) + ", " + qvtest::repeatsName(kind);
            t.focusOther();
            const int before = t.d.state().QtdeSorteadas;
            t.keys.pressElsewhere(key);
            t.focusBack();
            t.keys.repeat(t.sorteia, key, kind);
            t.keys.release(t.sorteia, key);
            EXPECT_EQ(t.d.state().QtdeSorteadas, before) << "a ball for a key pressed elsewhere, " << what;
            t.keys.press(t.sorteia, key);
            t.keys.release(t.sorteia, key);
            EXPECT_EQ(t.d.state().QtdeSorteadas, before + 1) << "the next press drew nothing, " << what;
        }
    }
}

// The same, with the program stalled past the hold (heavy load): the keyboard, asked while the
// program had the focus all along, said the key was up before the repeats queued during the hold
// were taken, and the first of them drew a ball. Its release, queued behind them, lets it go.
TEST(Keyboard, AKeyAlreadyDownWhenTheFocusCameActsNowhereWhenItsRepeatsComeLate) {
    BesideAnotherProgram t;
    for (Repeats kind : qvtest::kEveryRepeat) {
        t.focusOther();
        const int before = t.d.state().QtdeSorteadas;
        t.keys.pressElsewhere(Qt::Key_Return);
        t.focusBack();
        const quint64 focusAt = KeyStrokes::now;
        t.keys.releaseDropped(Qt::Key_Return);  // up for the keyboard; the events still queued
        QTest::qWait(300);                      // the program asks the keyboard meanwhile
        KeyStrokes::now = focusAt;
        t.keys.repeat(t.sorteia, Qt::Key_Return, kind);
        t.keys.release(t.sorteia, Qt::Key_Return);
        EXPECT_EQ(t.d.state().QtdeSorteadas, before)
            << "a ball for a key pressed elsewhere, " << qvtest::repeatsName(kind);
        t.keys.press(t.sorteia, Qt::Key_Return);
        t.keys.release(t.sorteia, Qt::Key_Return);
        EXPECT_EQ(t.d.state().QtdeSorteadas, before + 1)
            << "the next press drew nothing, " << qvtest::repeatsName(kind);
    }
}

// Shift, Ctrl or Alt with Space drew a ball and answered a question with its default button, while
// with Enter they did nothing; and Shift+Enter, Enter to the original platform, did nothing in an
// entry field, where a modified Enter no longer cleared the card check's status line. One rule: in
// an entry field Shift+Enter is Enter and any other Enter a key press; on buttons and in boxes no
// modified Enter or Space acts.
TEST(Keyboard, ModifiedKeysFollowOneRule) {
    WithRealBoxes sys;
    ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
    qv::Table& vali = MainForm->state.tables.TableVali;
    KeyStrokes keys;
    MainForm->MenuValidacao->trigger();
    ValidationPanel* panel = MainForm->PanelValidacao;
    const Qt::KeyboardModifiers modifiers[] = {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier};
    auto name = [](int key, Qt::KeyboardModifiers held) {
        const char* with = held & Qt::ShiftModifier     ? "Shift+"
                           : held & Qt::ControlModifier ? "Ctrl+"
                                                        : "Alt+";
        return std::string(with) + keyName(key);
    };
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        for (Qt::KeyboardModifiers held : modifiers) {
            const std::string what = name(key, held);
            // A question box ("Zera as cartelas validadas?", No by default: Yes focused).
            const Driven seen =
                drive([&] { panel->ButtonInival->click(); }, modalBox,
                      [&](QWidget* box) {
                          EXPECT_TRUE(QTest::qWaitForWindowActive(box));
                          if (auto* yes = qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes))
                              yes->setFocus();
                          keys.tapWith(box, key, held);
                          return box->isVisible();
                      });
            ASSERT_TRUE(seen.found);
            EXPECT_TRUE(seen.stillShown) << what << " answered the question";
            // A button.
            panel->ButtonSaiVal->setFocus();
            keys.tapWith(MainForm, key, held);
            EXPECT_FALSE(panel->isHidden()) << what << " pressed \"Sai da validação\"";
        }
    }

    // "Validar:": Shift+Enter validates, no other modified Enter does.
    int card = 10;
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        for (Qt::KeyboardModifiers held : modifiers) {
            const std::string what = name(key, held);
            panel->EditVal->setFocus();
            panel->EditVal->setText(QString::number(++card));
            keys.tapWith(MainForm, key, held);
            EXPECT_EQ(vali.locate("Numero", card), held == Qt::ShiftModifier) << what << " in \"Validar:\"";
            EXPECT_FALSE(panel->isHidden()) << what;
        }
    }
    panel->ButtonSaiValClick();

    // The card check: Shift+Enter checks; any other Enter empties the status line, as every key
    // press does, and checks nothing.
    MainForm->ButtonConfClick();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FormConf));
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        for (Qt::KeyboardModifiers held : modifiers) {
            const std::string what = name(key, held);
            FormConf->EditConf->setFocus();
            FormConf->EditConf->setText("11");
            FormConf->LabelVal->setText("anterior");
            keys.tapWith(FormConf, key, held);
            EXPECT_EQ(FormConf->LabelVal->text(), held == Qt::ShiftModifier ? "Cartela concorrendo" : "")
                << what << " in the card check";
        }
    }
}

// "60002⏎60003⏎" typed while a slow write ran: the box the write raised appeared, the typed Enter
// answered it unseen, and neither entry was validated. Keys that went down before a box was shown
// never answer it: they reach their field, in order, once the box is gone.
TEST(Keyboard, KeysTypedBeforeABoxWasShownReachTheirFieldAfterIt) {
    ValidationWithBoxes t;
    ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
    qv::Table& vali = t.vali;
    ValidationPanel* panel = t.panel;
    KeyStrokes& keys = t.keys;
    panel->EditVal->setFocus();
    panel->EditVal->setText("5");
    // "Exclusão de cartela" (Yes by default), with "7⏎8⏎" typed meanwhile.
    const Driven seen = drive([&] { keys.press(panel->EditVal, Qt::Key_Return); }, modalBox,
                              [&](QWidget* box) {
                                  keys.release(box, Qt::Key_Return);
                                  for (int key : {Qt::Key_7, Qt::Key_Return, Qt::Key_8, Qt::Key_Return})
                                      keys.typeAhead(MainForm, key);
                                  EXPECT_TRUE(QTest::qWaitForWindowActive(box));
                                  const bool shown = box->isVisible();
                                  keys.press(box, Qt::Key_Escape);  // No
                                  keys.release(box, Qt::Key_Escape);
                                  return shown;
                              });
    ASSERT_TRUE(seen.found);
    EXPECT_TRUE(seen.stillShown) << "a key typed before the box answered it";
    EXPECT_TRUE(vali.locate("Numero", 5)) << "removed by a typed Enter";
    EXPECT_TRUE(QTest::qWaitFor([&] { return vali.locate("Numero", 8); }));
    EXPECT_TRUE(vali.locate("Numero", 7));
    EXPECT_EQ(vali.recordCount(), 3);
}

// Keys kept for a window are its own: a window has at most a bounded number of them (the first
// typed, in order), and they go with it.
TEST(Keyboard, KeysKeptForAWindowAreBoundedAndGoWithTheWindow) {
    ValidationWithBoxes t;
    ASSERT_TRUE(QTest::qWaitForWindowActive(MainForm));
    ValidationPanel* panel = t.panel;
    KeyStrokes& keys = t.keys;
    panel->EditVal->setFocus();
    panel->EditVal->setText("5");
    const int typed = qv::typeahead::kMostKeysKept;  // presses and releases: twice as many events
    QPointer<QWidget> gone = new QWidget;
    gone->setWindowTitle("outra janela");
    gone->show();
    const Driven seen = drive([&] { keys.press(panel->EditVal, Qt::Key_Return); }, modalBox,
                              [&](QWidget* box) {
                                  keys.release(box, Qt::Key_Return);
                                  for (int i = 0; i < typed; ++i) keys.typeAhead(MainForm, Qt::Key_1);
                                  // A window blocked with keys kept, closed while the box is up.
                                  keys.typeAhead(gone, Qt::Key_2);
                                  delete gone;
                                  EXPECT_TRUE(QTest::qWaitForWindowActive(box));
                                  keys.press(box, Qt::Key_Escape);  // No
                                  keys.release(box, Qt::Key_Escape);
                                  return true;
                              });
    ASSERT_TRUE(seen.found);
    const QString kept(qv::typeahead::kMostKeysKept / 2, QChar('1'));
    // One key after the other, each once the one before has been taken: no pause between them.
    QDeadlineTimer deadline(20000);
    while (panel->EditVal->text() != kept && !deadline.hasExpired()) QCoreApplication::processEvents();
    EXPECT_EQ(panel->EditVal->text().size(), kept.size()) << "keys that reached the field";
    QTest::qWait(50);
    EXPECT_EQ(panel->EditVal->text(), kept) << "more keys than kept reached the field";
}

// A slow first box of a run took the focus in late: the keyboard, asked only then, said Enter was
// down, and the Enter pressed just after the box was shown was taken for one held before it. X
// tells the keys down at the moment of the focus itself, and that word stands.
TEST(Keyboard, APressMadeAfterABoxWasShownAnswersItEvenIfTheFocusWasTakenInLate) {
    ValidationWithBoxes t;
    QPushButton* zera = t.panel->ButtonInival;
    zera->setFocus();
    const Driven seen = drive(
        [&] {
            zera->click();  // "Zera as cartelas validadas?"
        },
        modalBox,
        [&](QWidget* box) {
            t.keys.pressElsewhere(Qt::Key_Return);  // pressed once the box was shown...
            box->activateWindow();                  // ...and before the program took the focus in
            EXPECT_TRUE(QTest::qWaitForWindowActive(box));
            qv::heldkeys::keysDownAtFocus({});  // what X says with the focus: nothing was down
            t.keys.send(box, QEvent::KeyPress, Qt::Key_Return);
            t.keys.release(box, Qt::Key_Return);
            return box->isVisible();
        });
    ASSERT_TRUE(seen.found);
    EXPECT_FALSE(seen.stillShown) << "the Enter pressed after the box was shown was lost";
}

// A quick Enter on "Zera as cartelas validadas": its release came once the question blocked the
// panel, and waits for the question to go; the keyboard, asked as the question took the focus,
// said the key was up, which the program took for a release it never heard. A second Enter made
// 50 ms after the first, once the question was shown, was then taken for that key's repeat.
TEST(Keyboard, AQuickSecondEnterAnswersTheQuestionTheFirstAsked) {
    ValidationWithBoxes t;
    QPushButton* zera = t.panel->ButtonInival;
    zera->setFocus();
    const quint64 first = KeyStrokes::now + 300;
    const Driven seen = drive([&] { t.keys.press(zera, Qt::Key_Return); }, modalBox,
                              [&](QWidget* box) {
                                  t.keys.typeAhead(zera, Qt::Key_Return, QEvent::KeyRelease);
                                  EXPECT_TRUE(QTest::qWaitForWindowActive(box));
                                  KeyStrokes::now = first + 50;
                                  t.keys.send(box, QEvent::KeyPress, Qt::Key_Return);
                                  return box->isVisible();
                              });
    ASSERT_TRUE(seen.found);
    EXPECT_FALSE(seen.stillShown) << "the second Enter was lost";
}

// Esc closed every preview and picture but not the card check window.
TEST(Keyboard, EscClosesTheCardCheckWindow) {
    Draw d;
    MainForm->show();
    MainForm->ButtonConfClick();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FormConf));
    KeyStrokes keys;
    for (QWidget* focus :
         {static_cast<QWidget*>(FormConf->EditConf), static_cast<QWidget*>(FormConf->BitBtn1)}) {
        FormConf->show();
        focus->setFocus();
        keys.press(FormConf, Qt::Key_Escape);
        keys.release(FormConf, Qt::Key_Escape);
        EXPECT_FALSE(FormConf->isVisible()) << "Esc on " << focus->objectName().toStdString();
    }
}
