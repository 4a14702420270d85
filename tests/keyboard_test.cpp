// The keyboard: Enter and the keypad's Enter press the focused push button of every window and
// panel, as Space does; entry fields keep their own Enter. A held key is one press, and keys reach
// only what the operator sees.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "DrawFixture.h"
#include "HeldKeys.h"
#include "KeyStrokes.h"
#include "PanelAd.h"
#include "PanelGirar.h"
#include "PanelValidacao.h"
#include "UiServices.h"
#include "UnitConf.h"
#include "report/ReportPreview.h"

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
            if (triesLeft > 0) QTimer::singleShot(10, &scope, [&attempt, triesLeft] { attempt(triesLeft - 1); });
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
// "Zera as cartelas validadas" they answered the question the same key had opened.
TEST(Keyboard, AHeldEnterNeverAnswersTheQuestionItOpened) {
    WithRealBoxes sys;
    qv::Table& vali = MainForm->tables.TableVali;
    vali.insert();
    vali.setValue("Numero", 5);
    vali.setValue("Lote", 0);
    vali.setValue("Lan", 0);
    vali.setValue("Regional", 0);
    ASSERT_TRUE(vali.post().ok);
    MainForm->MenuValidacao->trigger();
    ValidationPanel* panel = MainForm->PanelValidacao;
    KeyStrokes keys;

    // Held, then a new press of the key that answers (Esc: No; Enter: the default button).
    auto holdOn = [&](QWidget* target, Repeats kind, int answer) {
        const Driven seen = drive([&] { keys.press(target, Qt::Key_Return); }, modalBox,
                                  [&](QWidget* box) {
                                      keys.repeat(box, Qt::Key_Return, kind);
                                      keys.release(box, Qt::Key_Return);
                                      const bool shown = box->isVisible();
                                      keys.press(box, answer);
                                      keys.release(box, answer);
                                      return shown;
                                  });
        EXPECT_TRUE(seen.found) << "no question appeared";
        return seen.stillShown;
    };
    for (Repeats kind : qvtest::kEveryRepeat) {
        panel->EditVal->setText("5");
        panel->EditVal->setFocus();
        EXPECT_TRUE(holdOn(panel->EditVal, kind, Qt::Key_Escape))
            << "\"Exclusão de cartela\" answered by a held Enter, " << qvtest::repeatsName(kind);
        EXPECT_TRUE(vali.locate("Numero", 5)) << qvtest::repeatsName(kind);

        panel->ButtonInival->setFocus();
        EXPECT_TRUE(holdOn(panel->ButtonInival, kind, Qt::Key_Return))
            << "\"Inicia validação\" answered by a held Enter, " << qvtest::repeatsName(kind);
        EXPECT_EQ(vali.recordCount(), 1) << qvtest::repeatsName(kind);
    }
}

// Qt drops the release of a quick Enter whose question blocked the window before the release came:
// the key must not stay down for the program, or the next Enter would not answer the question.
TEST(Keyboard, AReleaseThatNeverArrivesLeavesTheNextPressItsOwn) {
    WithRealBoxes sys;
    KeyStrokes keys;
    qv::setKeyboardQuery([&keys](quint32 scanCode) { return std::optional<bool>(keys.isDown(scanCode)); });
    struct Restore {
        ~Restore() { qv::setKeyboardQuery({}); }
    } restore;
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
