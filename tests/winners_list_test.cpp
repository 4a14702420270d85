// The winners list's selection and copy: by mouse, by keys and by its menu, as the read-only text
// box that showed the list did; nothing typed, pasted, cut or deleted; a new check clears it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>

#include "DrawFixture.h"
#include "MemoList.h"
#include "WinnerCheck.h"

using drawtest::Draw;

namespace {

// Forty cards, a third of them in a batch (a second line each), checked after five balls: a list
// longer than the view, with card and batch lines.
struct Listed : Draw {
    WinnersList* list = nullptr;
    Listed() {
        for (int n = 1; n <= 40; ++n) {
            setCard(n, n % 2 ? drawtest::straightCard() : drawtest::swappedCard());
            validate(n, n % 3 ? 0 : 1200 + n, n % 3 ? 0 : 7, n % 3 ? 0 : 31);
        }
        open();
        MainForm->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(MainForm));
        ballRange(1, 5);
        list = panel->Memo1;
    }
};

QString clipboardText() { return QGuiApplication::clipboard()->text(); }

// What Ctrl+C puts on the clipboard (empty when it puts nothing).
QString copied(QWidget* w) {
    QGuiApplication::clipboard()->clear();
    QTest::keySequence(w, QKeySequence::Copy);
    return clipboardText();
}

void drag(QWidget* view, QPoint from, QPoint to) {
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    QTest::mouseMove(view, (from + to) / 2);
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
}

// A double click whose second press is held and dragged.
void pressTwiceAndDrag(QWidget* view, QPoint at, QPoint to) {
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
    QTest::mousePress(view, Qt::LeftButton, {}, at);
    QMouseEvent twice(QEvent::MouseButtonDblClick, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      {});
    QApplication::sendEvent(view, &twice);
    QTest::mouseMove(view, (at + to) / 2);
    QTest::mouseMove(view, to);
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
}

QWidget* viewOf(QWidget* w) { return static_cast<QAbstractScrollArea*>(w)->viewport(); }

using Gesture = std::function<void(QWidget* view)>;

// The gesture made on the list and on the text box, each after a click that leaves nothing selected
// (a text box drags out a selection pressed on): the same text selected (or none), shown alike with
// and without the focus, and copied alike by Ctrl+C.
void expectAsTheTextBox(Draw& d, QPlainTextEdit* box, const Gesture& gesture, bool selects) {
    WinnersList* list = d.panel->Memo1;
    QTest::mouseClick(viewOf(list), Qt::LeftButton, {}, {1, 1});
    gesture(viewOf(list));
    const QImage listShown = list->grab().toImage();
    const QString listCopied = copied(list);
    EXPECT_NE(listCopied.isEmpty(), selects);
    QTest::mouseClick(viewOf(box), Qt::LeftButton, {}, {1, 1});
    gesture(viewOf(box));
    EXPECT_TRUE(listShown == box->grab().toImage()) << "shown otherwise while focused";
    EXPECT_EQ(listCopied, copied(box));
    d.panel->ButtonSorteia->setFocus();
    EXPECT_TRUE(list->grab().toImage() == box->grab().toImage()) << "shown otherwise without the focus";
}

}  // namespace

// Each gesture, made on the list and on a read-only text box holding the same text, selects the
// same text, shown in the same highlight with and without the focus, and Ctrl+C copies it.
TEST(WinnersList, MouseSelectsAndCopiesAsTheTextBoxDid) {
    Listed d;
    QPlainTextEdit* box = drawtest::textBoxLike(d.list, d.memo());
    const int h = d.list->fontMetrics().lineSpacing();
    const std::pair<const char*, Gesture> gestures[] = {
        {"a drag within a line",
         [&](QWidget* v) {
             drag(v, {30, 4 + h / 2}, {150, 4 + h / 2});
         }},
        {"a drag across lines, down",
         [&](QWidget* v) {
             drag(v, {60, 4 + h / 2}, {40, 4 + 5 * h + h / 2});
         }},
        {"a drag across lines, up",
         [&](QWidget* v) {
             drag(v, {200, 4 + 6 * h + 3}, {10, 4 + h + 3});
         }},
        {"a drag past the line ends",
         [&](QWidget* v) {
             drag(v, {250, 4 + 2 * h}, {260, 4 + 4 * h});
         }},
        {"a double click on a batch",
         [&](QWidget* v) {
             QTest::mouseDClick(v, Qt::LeftButton, {}, {110, 4 + 3 * h + h / 2});
         }},
        {"a double click on a card",
         [&](QWidget* v) {
             QTest::mouseDClick(v, Qt::LeftButton, {}, {100, 4 + 5 * h + h / 2});
         }},
        {"a triple click",
         [&](QWidget* v) {
             const QPoint at(80, 4 + 2 * h + h / 2);
             QTest::mouseDClick(v, Qt::LeftButton, {}, at);
             QTest::mouseClick(v, Qt::LeftButton, {}, at);
         }},
        {"a click and a Shift+click",
         [&](QWidget* v) {
             QTest::mouseClick(v, Qt::LeftButton, {}, {120, 4 + 7 * h});
             QTest::mouseClick(v, Qt::LeftButton, Qt::ShiftModifier, {50, 4 + h});
         }},
        {"a double click and a drag down",
         [&](QWidget* v) {
             pressTwiceAndDrag(v, {100, 4 + h + h / 2}, {60, 4 + 4 * h + h / 2});
         }},
        {"a double click and a drag up",
         [&](QWidget* v) {
             pressTwiceAndDrag(v, {100, 4 + 4 * h + h / 2}, {60, 4 + 2 * h + h / 2});
         }},
        {"a double click and a drag within its line",
         [&](QWidget* v) {
             pressTwiceAndDrag(v, {100, 4 + h + h / 2}, {200, 4 + h + h / 2});
         }},
        {"a triple click and a drag up",
         [&](QWidget* v) {
             const QPoint at(100, 4 + 4 * h + h / 2);
             QTest::mouseDClick(v, Qt::LeftButton, {}, at);
             drag(v, at, {20, 4 + h + h / 2});
         }},
        {"a triple click and a drag down to the next line's start",
         [&](QWidget* v) {
             const QPoint at(100, 4 + 4 * h + h / 2);
             QTest::mouseDClick(v, Qt::LeftButton, {}, at);
             drag(v, at, {2, 4 + 5 * h + h / 2});
         }},
        {"a double click and a Shift+click",
         [&](QWidget* v) {
             QTest::mouseDClick(v, Qt::LeftButton, {}, {100, 4 + 5 * h + h / 2});
             QTest::qWait(QApplication::doubleClickInterval() + 50);
             QTest::mouseClick(v, Qt::LeftButton, Qt::ShiftModifier, {50, 4 + 2 * h + h / 2});
         }},
        {"a click alone",
         [&](QWidget* v) {
             QTest::mouseClick(v, Qt::LeftButton, {}, {120, 4 + 7 * h});
         }},
    };
    for (const auto& [name, gesture] : gestures) {
        SCOPED_TRACE(name);
        expectAsTheTextBox(d, box, gesture, std::string(name) != "a click alone");
    }
    delete box;
}

// A drag held below the list scrolls it and selects on, from the line pressed to the line under the
// pointer, which is what Ctrl+C then copies; held above, it scrolls back and selects to the start.
TEST(WinnersList, ADragLeavingTheListScrollsItAndSelectsOn) {
    Listed d;
    QWidget* view = viewOf(d.list);
    QScrollBar* bar = d.list->verticalScrollBar();
    const int h = d.list->fontMetrics().lineSpacing();
    QTest::mousePress(view, Qt::LeftButton, {}, {5, 4 + h + h / 2});
    QTest::mouseMove(view, {5, view->height() + 30});
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->value() >= 10; }, 20000)) << "the list did not scroll";
    QTest::mouseMove(view, {5, view->height() - 2});
    QTest::mouseRelease(view, Qt::LeftButton, {}, {5, view->height() - 2});
    const int lastLine = bar->value() + (view->height() - 2) / h;
    const QStringList lines = d.memo().split(u'\n');
    EXPECT_EQ(copied(d.list), lines.mid(1, lastLine - 1).join(u'\n') + u'\n');
    // Back up above the list: to the text's start.
    const int pressed = bar->value() + 3;
    QTest::mousePress(view, Qt::LeftButton, {}, {5, 4 + 3 * h + h / 2});
    QTest::mouseMove(view, {5, -40});
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == 0; }, 20000)) << "the list did not scroll back";
    QTest::mouseRelease(view, Qt::LeftButton, {}, {5, -40});
    EXPECT_EQ(copied(d.list), lines.mid(0, pressed).join(u'\n') + u'\n');
}

// Shift with the arrows, Home, End and Ctrl select from where the last click left off, as they do in
// a text box that selects by keys; Ctrl+A then Ctrl+C copies exactly the text shown.
TEST(WinnersList, KeysSelectAndCopyAsTheTextBoxDid) {
    Listed d;
    QPlainTextEdit* box = drawtest::textBoxLike(d.list, d.memo());
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    const std::pair<const char*, std::vector<QKeyCombination>> runs[] = {
        {"Shift+Down thrice, Shift+End",
         {Qt::SHIFT | Qt::Key_Down, Qt::SHIFT | Qt::Key_Down, Qt::SHIFT | Qt::Key_Down,
          Qt::SHIFT | Qt::Key_End}},
        {"Shift+Right and Shift+Left",
         {Qt::SHIFT | Qt::Key_Right, Qt::SHIFT | Qt::Key_Right, Qt::SHIFT | Qt::Key_Right,
          Qt::SHIFT | Qt::Key_Left}},
        {"Ctrl+Shift+Right",
         {Qt::CTRL | Qt::SHIFT | Qt::Key_Right, Qt::CTRL | Qt::SHIFT | Qt::Key_Right,
          Qt::CTRL | Qt::SHIFT | Qt::Key_Right}},
        {"Ctrl+Shift+End, Shift+Up, Shift+Home",
         {Qt::CTRL | Qt::SHIFT | Qt::Key_End, Qt::SHIFT | Qt::Key_Up, Qt::SHIFT | Qt::Key_Home}},
        {"Shift+Left at the start", {Qt::SHIFT | Qt::Key_Left, Qt::SHIFT | Qt::Key_Up}},
        {"Shift+Down off the view", std::vector<QKeyCombination>(20, Qt::SHIFT | Qt::Key_Down)},
    };
    for (const auto& [name, keys] : runs) {
        SCOPED_TRACE(name);
        for (auto* w : {static_cast<QAbstractScrollArea*>(d.list), static_cast<QAbstractScrollArea*>(box)}) {
            w->verticalScrollBar()->setValue(0);
            QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, {1, 1});
            for (QKeyCombination key : keys) QTest::keyClick(w, key.key(), key.keyboardModifiers());
        }
        EXPECT_EQ(copied(d.list), copied(box));
    }
    // The selection's end is kept in view.
    EXPECT_GT(d.list->verticalScrollBar()->value(), 0);
    const int top = d.list->verticalScrollBar()->value();
    EXPECT_LT(20 - top, d.list->verticalScrollBar()->pageStep());

    QTest::keySequence(d.list, QKeySequence::SelectAll);
    EXPECT_EQ(d.list->verticalScrollBar()->value(), top) << "Ctrl+A scrolled";
    EXPECT_EQ(copied(d.list), d.memo());
    delete box;
}

// The menu of the right button, in Portuguese: "Copiar" (only with a selection) and "Selecionar tudo".
TEST(WinnersList, TheContextMenuCopiesAndSelectsAll) {
    Listed d;
    QWidget* view = viewOf(d.list);
    // Opens the menu, checks its entries and chooses one.
    auto choose = [&](const QString& entry, bool copyEnabled) {
        QTimer::singleShot(0, [entry, copyEnabled] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            QStringList texts;
            QAction* chosen = nullptr;
            for (QAction* a : menu->actions()) {
                if (a->isSeparator()) continue;
                texts << a->text();
                if (a->text() == "Copiar") {
                    EXPECT_EQ(a->isEnabled(), copyEnabled);
                }
                if (a->text() == entry) chosen = a;
            }
            EXPECT_EQ(texts, QStringList({"Copiar", "Selecionar tudo"}));
            menu->close();
            if (chosen) chosen->trigger();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, {20, 20}, view->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(view, &event);
        QCoreApplication::processEvents();  // the check above, when no menu opened
    };
    QGuiApplication::clipboard()->setText("antes");
    choose("Copiar", false);
    EXPECT_EQ(clipboardText(), "antes");
    choose("Selecionar tudo", false);
    choose("Copiar", true);
    EXPECT_EQ(clipboardText(), d.memo());
}

// Typing, pasting, cutting and deleting change neither the text nor the selection; a new check
// clears the selection, and what was copied before stays as it was.
TEST(WinnersList, NothingIsTypedAndANewCheckClearsTheSelection) {
    Listed d;
    const QString before = d.memo();
    d.list->setFocus();
    QTest::keySequence(d.list, QKeySequence::SelectAll);
    QGuiApplication::clipboard()->setText("colado");
    for (QKeySequence keys :
         {QKeySequence(QKeySequence::Paste), QKeySequence(QKeySequence::Cut), QKeySequence(Qt::Key_Delete),
          QKeySequence(Qt::Key_Backspace), QKeySequence(Qt::SHIFT | Qt::Key_Insert),
          QKeySequence(Qt::SHIFT | Qt::Key_Delete), QKeySequence(Qt::Key_X), QKeySequence(Qt::Key_Return)})
        QTest::keySequence(d.list, keys);
    QTest::mouseClick(viewOf(d.list), Qt::MiddleButton, {}, {20, 20});
    EXPECT_EQ(d.memo(), before);
    EXPECT_EQ(clipboardText(), "colado");
    EXPECT_EQ(copied(d.list), before) << "the selection changed";

    d.ball(6);
    ASSERT_NE(d.memo(), before);
    EXPECT_EQ(clipboardText(), before) << "the copy followed the list";
    EXPECT_EQ(copied(d.list), "") << "the selection outlived the check";
    QPlainTextEdit* box = drawtest::textBoxLike(d.list, d.memo());
    EXPECT_TRUE(d.list->grab().toImage() == box->grab().toImage()) << "the old selection is still shown";
    delete box;
}

// A copy holds its text only while the list it was made from shows: a new check gives the text back,
// and a paste after it makes the same text again. The text goes out in UTF-8 as other programs take it.
TEST(WinnersList, ACopyGivesBackItsTextWhenTheListChangesAndStillPastes) {
    Listed d;
    const QString before = d.memo();
    d.list->setFocus();
    QTest::keySequence(d.list, QKeySequence::SelectAll);
    QTest::keySequence(d.list, QKeySequence::Copy);
    const auto* mime = qobject_cast<const ListSpanMime*>(QGuiApplication::clipboard()->mimeData());
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->data("text/plain"), before.toUtf8());
    EXPECT_EQ(clipboardText(), before);
    EXPECT_EQ(mime->heldBytes(), before.toUtf8().size()) << "made again for each paste";

    d.ball(6);
    ASSERT_NE(d.memo(), before);
    EXPECT_EQ(mime->heldBytes(), 0);
    EXPECT_EQ(clipboardText(), before);
}

// The primary selection is claimed once a drag ends and once a run of selection keys pauses, not at
// every step: a program keeping the clipboard's history takes the whole text at every claim. Only
// where the platform has a primary selection (run under X: QT_QPA_PLATFORM=xcb).
TEST(WinnersList, TheSelectionIsClaimedOnceADragOrARunOfKeysEnds) {
    if (!QGuiApplication::clipboard()->supportsSelection()) GTEST_SKIP() << "no primary selection here";
    Listed d;
    int claims = 0;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, d.list,
                     [&](QClipboard::Mode mode) { claims += mode == QClipboard::Selection; });
    QWidget* view = viewOf(d.list);
    drag(view, {10, 5}, {60, 60});
    EXPECT_EQ(claims, 1);
    pressTwiceAndDrag(view, {20, 5}, {40, 80});
    EXPECT_EQ(claims, 2);
    d.list->setFocus();
    for (int i = 0; i < 5; ++i) QTest::keyClick(d.list, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(claims, 2);
    QTest::qWait(600);
    EXPECT_EQ(claims, 3);
    EXPECT_EQ(QGuiApplication::clipboard()->text(QClipboard::Selection), d.list->selectedText());
}

// Every run of lines of the kept list, from any card or batch line to any other, is that run of the
// list's whole text; a run reaching past either end stops there.
TEST(WinnersList, AnyRunOfLinesIsCutFromTheWholeText) {
    Listed d;
    qv::CheckOutcome outcome;
    qv::PrizeBoxes boxes;
    boxes.coluna.fill(true);
    qv::collectWinners(d.state(), boxes, outcome);
    const QStringList lines = qv::memoText(d.state(), outcome).split(u'\n');
    qv::MemoList list;
    std::vector<qv::WinningChance> winners = outcome.winners;
    list.set(d.state(), std::move(winners));
    ASSERT_EQ(list.lineCount(), lines.size());
    ASSERT_GT(lines.filter("Lote:").size(), 5);
    for (int first = 0; first < lines.size(); ++first)
        for (int last = first; last < lines.size(); ++last)
            ASSERT_EQ(list.text(first, last), lines.mid(first, last - first + 1).join(u'\n'))
                << first << ".." << last;
    EXPECT_EQ(list.text(-3, int(lines.size()) + 3), lines.join(u'\n'));
    EXPECT_EQ(list.text(5, 4), "");
}

// On a list shorter than the view, a drag ending below the last line selects to the text's end, and
// one ending above the first line to its start, as in the text box.
TEST(WinnersList, ADragPastTheTextsEndsSelectsToThem) {
    Draw d;
    d.setCard(1, drawtest::straightCard());
    d.setCard(2, drawtest::swappedCard());
    d.validate(1);
    d.validate(2, 1201, 7, 31);
    d.open();
    MainForm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(MainForm));
    d.ballRange(1, 5);
    ASSERT_EQ(d.panel->Memo1->lineCount(), 3);
    QPlainTextEdit* box = drawtest::textBoxLike(d.panel->Memo1, d.memo());
    for (QPoint to : {QPoint(100, 250), QPoint(40, 90), QPoint(300, 60), QPoint(100, -10), QPoint(100, 2)}) {
        SCOPED_TRACE(QString("to %1,%2").arg(to.x()).arg(to.y()).toStdString());
        expectAsTheTextBox(
            d, box,
            [&](QWidget* v) {
                drag(v, {30, 10}, to);
            },
            true);
    }
    delete box;
}
