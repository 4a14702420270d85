// The keyboard: Enter and the keypad's Enter press the focused push button of every window and
// panel, as Space does; entry fields keep their own Enter.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "DrawFixture.h"
#include "PanelGirar.h"
#include "PanelValidacao.h"
#include "UnitConf.h"
#include "report/ReportPreview.h"

using drawtest::Draw;
using qvtest::find;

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

}  // namespace

TEST(Keyboard, EnterPressesTheFocusedButtonWhileEntryFieldsKeepTheirOwn) {
    Draw d;
    d.open();
    auto* sorteia = find<QPushButton>(MainForm, "ButtonSorteia");
    pressEnter(sorteia, false);
    EXPECT_EQ(d.state().QtdeSorteadas, 1);
    pressEnter(sorteia, true);
    EXPECT_EQ(d.state().QtdeSorteadas, 2);

    // A held key repeats its press: one draw only, not one per repeat.
    QTest::sendKeyEvent(QTest::KeyAction::Press, sorteia, Qt::Key_Return, QString("\r"), Qt::NoModifier);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", true);
    QApplication::sendEvent(sorteia, &repeat);
    QTest::sendKeyEvent(QTest::KeyAction::Release, sorteia, Qt::Key_Return, QString("\r"), Qt::NoModifier);
    EXPECT_EQ(d.state().QtdeSorteadas, 3);

    // Other panels and windows: "Encerra o sorteio", then "Sai" of the lucky spin.
    pressEnter(find<QPushButton>(MainForm, "ButtonFim"), false);
    EXPECT_TRUE(d.panel->isHidden());
    MainForm->MenuPremios->trigger();
    pressEnter(find<QPushButton>(MainForm, "ButtonSaiGirar"), true);
    EXPECT_TRUE(MainForm->PanelGirar->isHidden());
    EXPECT_TRUE(MainForm->MenuSorteio->isVisible());

    // The main screen's "Confere cartela" opens the card check window, whose "Imprime" previews.
    pressEnter(find<QPushButton>(MainForm, "BitBtn2"), false);
    ASSERT_TRUE(FormConf->isVisible());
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
