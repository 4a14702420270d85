// The windows on the operator's desktop: where they are placed, minimised windows that the
// system brings back, and the window a message box is centred on.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <functional>

#include "DrawFixture.h"
#include "desktop/UiServices.h"
#include "windows/UnitConf.h"
#include "windows/UnitFormVenc.h"

namespace {

// On X11 a window that takes its size only when it is first shown is placed by its client
// area, not by its frame: the title bar lands above the screen. The size must be settled before.
TEST(Desktop, EveryWindowHasItsSizeBeforeItIsFirstShownAndTheMainFrameIsAtTheCorner) {
    qvtest::System sys;
    for (QWidget* w : std::initializer_list<QWidget*>{sys.main(), FormVenc, FormConf}) {
        SCOPED_TRACE(w->objectName().toStdString());
        const QSize before = w->size();
        w->show();
        QApplication::processEvents();
        EXPECT_EQ(w->size(), before);
    }
    EXPECT_EQ(sys.main()->frameGeometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(FormVenc->frameGeometry().topLeft(), QPoint(618, 278));
}

// Placed at 618,278 for a wider screen, the winners window would reach past the edge of this
// one, its close box out of reach: it comes as near to its place as the screen allows.
TEST(Desktop, TheWinnersWindowFirstAppearsWithinTheScreen) {
    drawtest::Draw d;
    d.setCard(1, drawtest::straightCard());
    d.validate(1);
    d.sys.main()->show();
    d.open();
    d.ballRange(1, 5);
    QApplication::processEvents();
    ASSERT_TRUE(FormVenc->isVisible());
    const QRect area = FormVenc->screen()->availableGeometry();
    ASSERT_LT(area.width(), 618 + 728);  // the offscreen screen is smaller than the window's place needs
    const QRect frame = FormVenc->frameGeometry();
    EXPECT_TRUE(area.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    EXPECT_EQ(frame.right(), area.right());  // moved no further than needed
}

// A window the operator minimised is brought back by whatever the system raises it with.
TEST(Desktop, MinimisedWindowsThatTheSystemRaisesComeBack) {
    struct Case {
        const char* what;
        std::function<QWidget*()> window;
        std::function<void(drawtest::Draw&)> minimise;
        std::function<void(drawtest::Draw&)> raise;
    };
    auto winners = [] { return static_cast<QWidget*>(FormVenc); };
    auto cardCheck = [] { return static_cast<QWidget*>(FormConf); };
    auto minimiseWinners = [](drawtest::Draw& d) {
        d.open();
        FormVenc->showMinimized();
    };
    const Case cases[] = {
        {"new winners", winners, minimiseWinners, [](drawtest::Draw& d) { d.ballRange(1, 5); }},
        {"Apresenta cart. ganhadoras ticked again", winners, minimiseWinners,
         [](drawtest::Draw& d) {
             d.panel->CheckCV->setChecked(false);
             d.panel->CheckCV->setChecked(true);
         }},
        {"new winners after the leaving question hid it", winners,
         [&](drawtest::Draw& d) {
             minimiseWinners(d);
             d.sys.fakes.dialogs.setNextAnswer(false);  // "Quer mesmo sair do sistema?" No
             d.sys.main()->close();
             ASSERT_TRUE(FormVenc->isHidden());
         },
         [](drawtest::Draw& d) { d.ballRange(1, 5); }},
        {"Confere cartela of the main screen", cardCheck,
         [](drawtest::Draw&) {
             MainForm->BitBtn2->click();
             FormConf->showMinimized();
         },
         [](drawtest::Draw&) { MainForm->BitBtn2->click(); }},
        {"Confere cartela of the draw panel", cardCheck,
         [](drawtest::Draw& d) {
             d.open();
             d.panel->ButtonConf->click();
             FormConf->showMinimized();
         },
         [](drawtest::Draw& d) { d.panel->ButtonConf->click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drawtest::Draw d;
        d.setCard(1, drawtest::straightCard());
        d.validate(1);
        d.sys.main()->show();
        c.minimise(d);
        QApplication::processEvents();
        ASSERT_TRUE(c.window()->isMinimized());
        c.raise(d);
        QApplication::processEvents();
        EXPECT_TRUE(c.window()->isVisible());
        EXPECT_FALSE(c.window()->isMinimized());
    }
}

QWidget* shownPreview() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "ReportPreview" && w->isVisible()) return w;
    return nullptr;
}

TEST(Desktop, AskingForAReportWhosePreviewIsMinimisedBringsThatPreviewBack) {
    qvtest::System sys;
    sys.main()->show();
    sys.main()->BitBtn2->click();
    bool back = false;
    int previews = 0;
    QTimer::singleShot(0, [&] {
        QWidget* preview = shownPreview();
        ASSERT_NE(preview, nullptr);
        preview->showMinimized();
        QApplication::processEvents();
        FormConf->BitBtn1->click();  // "Imprime" again: no second preview
        QApplication::processEvents();
        back = preview->isVisible() && !preview->isMinimized();
        for (QWidget* w : QApplication::topLevelWidgets()) previews += w->objectName() == "ReportPreview";
        preview->close();
    });
    FormConf->BitBtn1->click();
    EXPECT_TRUE(back);
    EXPECT_EQ(previews, 1);
}

// Runs a real question box and reports the window it was centred on.
struct AskedOver {
    QWidget* parent = nullptr;
    QPoint centre;
};
AskedOver askWithRealBox() {
    AskedOver seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.parent = box->parentWidget();
        seen.centre = box->frameGeometry().center();
        box->done(QMessageBox::No);
    });
    qv::QtDialogService dialogs;
    dialogs.question("Reinicia o sorteio?", "Reiniciar o sorteio", false);
    return seen;
}

TEST(Desktop, AMessageBoxIsCentredOnTheWindowTheOperatorIsLookingAt) {
    struct Case {
        const char* what;
        std::function<void()> act;
        std::function<QWidget*()> expected;
    };
    auto main = [] { return static_cast<QWidget*>(MainForm); };
    const Case cases[] = {
        {"the card check window was closed", [] { FormConf->close(); }, main},
        {"the card check window was minimised", [] { FormConf->showMinimized(); }, main},
        // Without a window manager a click does not move the activation: the card check window
        // stays the active one while the operator works in the main window.
        {"the operator clicked in the main window",
         [] { QTest::mouseClick(MainForm->LabelBaseMenu, Qt::LeftButton); }, main},
        {"the operator works in the card check window",
         [] { QTest::mouseClick(FormConf->EditConf, Qt::LeftButton); },
         [] { return static_cast<QWidget*>(FormConf); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::System sys;
        sys.main()->show();
        sys.main()->BitBtn2->click();
        QApplication::processEvents();
        ASSERT_TRUE(FormConf->isActiveWindow());
        c.act();
        QApplication::processEvents();
        const AskedOver seen = askWithRealBox();
        QWidget* expected = c.expected();
        EXPECT_EQ(seen.parent, expected);
        EXPECT_LE((seen.centre - expected->frameGeometry().center()).manhattanLength(), 4);
    }
}

}  // namespace
