// The card check window and its printed sheet.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QtTest/QTest>
#include <cstring>

#include "BaseCartelas.h"
#include "LayoutCheck.h"
#include "SystemFixture.h"
#include "ValidatedPacket.h"
#include "reports/UnitRelConf.h"
#include "reports/layer/ReportPreview.h"
#include "windows/UnitConf.h"

using qvtest::find;

namespace {

const QColor kNavy(0, 0, 128);
const QColor kRed(255, 0, 0);
const QColor kLight(227, 227, 227);

// Card 7 of the fixture holds 01..50 in order: number i is i.
void putKnownCard(int n) {
    // rightJustified pads one-digit numbers to two characters (7 becomes "07"), so the fifty
    // numbers give exactly the 100 bytes that memcpy copies; no terminator is written, and len
    // alone tells readers how much of text is the card.
    QByteArray digits;
    for (int i = 1; i <= 50; ++i) digits += QByteArray::number(i).rightJustified(2, '0');
    std::memcpy(BaseCartelas[n].text, digits.constData(), 100);
    BaseCartelas[n].len = 100;
}

// sys is a member, so it is built before SetUp runs; card 7 is therefore written after the system
// is set up, and the window is opened only after that.
class CardCheck : public ::testing::Test {
protected:
    void SetUp() override {
        putKnownCard(7);
        // FormActivate is called directly after opening, so every test starts from the state the
        // first test checks: an empty field and empty navy cells.
        FormConf->ButtonConfClick();
        FormConf->FormActivate();
    }
    // Return is what starts the lookup, so after type() the status line, the cells and the printed
    // sheet all reflect the typed text.
    void type(const QString& text) {
        FormConf->EditConf->setFocus();
        QTest::keyClicks(FormConf->EditConf, text);
        QTest::keyClick(FormConf->EditConf, Qt::Key_Return);
    }
    // Font colour comes from the label's WindowText palette role and background from Window, so
    // these helpers see exactly what the window painted the cell with.
    static QColor fontOf(QLabel* c) { return c->palette().color(QPalette::WindowText); }
    static QColor backOf(QLabel* c) { return c->palette().color(QPalette::Window); }
    // value(0) returns an empty Page when nothing was rendered, so a failed page count is reported
    // by the EXPECT instead of crashing on pages[0].
    qv::report::Page sheet() {
        auto pages = qvtest::allPages(FormRelConf->QuickRep1);
        EXPECT_EQ(pages.size(), 1);
        return pages.value(0);
    }

    qvtest::System sys;
};

}  // namespace

TEST_F(CardCheck, OpeningShowsThePanelEmptyWithFocusInTheField) {
    EXPECT_TRUE(FormConf->isVisible());
    EXPECT_TRUE(FormConf->PanelConf->isVisible());
    EXPECT_EQ(FormConf->windowTitle(), "Confere cartela");
    EXPECT_EQ(FormConf->size(), QSize(464, 353));
    EXPECT_FALSE(FormConf->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(FormConf->windowFlags() & Qt::WindowMaximizeButtonHint);
    for (int i = 1; i <= 50; ++i) {
        QLabel* c = FormConf->cell(i);
        // Cells 1..25 are C1..C25 and 26..50 restart at D1; for example i = 30 gives "D" plus (29
        // % 25) + 1, which is D5.
        EXPECT_EQ(c->objectName(), (i <= 25 ? "C" : "D") + QString::number((i - 1) % 25 + 1));
        EXPECT_EQ(c->size(), QSize(37, 34));
        EXPECT_TRUE(c->text().isEmpty());
        EXPECT_EQ(fontOf(c), kNavy);
        EXPECT_EQ(backOf(c), kLight);
    }
    EXPECT_EQ(find<QPushButton>(FormConf, "BitBtn1")->text(), "Imprime");
}

TEST_F(CardCheck, ValidatedCardShowsItsNumbersWithExactlyTheDrawnOnesRedAndMarked) {
    qvtest::validateCard(sys.tables().TableVali, 3);
    qvtest::validateCard(sys.tables().TableVali, 7);
    qvtest::validateCard(sys.tables().TableVali, 9);
    // Moving to the first validated card (3) before typing lets the check at the lookup below show
    // that the lookup itself moved the table to card 7.
    sys.tables().TableVali.first();
    auto& draw = sys.main()->state.draw;
    // Because card 7 holds number i at place i, drawing balls 3, 30 and 50 must turn exactly cells
    // 3, 30 and 50 red and mark only those places on the sheet.
    for (int b : {3, 30, 50}) draw.PedraSorteada[b] = true;

    type("007");
    EXPECT_EQ(FormConf->LabelVal->text(), "Cartela concorrendo");
    EXPECT_EQ(sys.tables().TableVali.asInteger("Numero"), 7);  // the lookup made it current

    const qv::report::Page page = sheet();
    // The sheet repeats the text as typed, leading zeros included.
    EXPECT_EQ(page.item("LabelCart")->text, "Cartela: 007");
    for (int i = 1; i <= 50; ++i) {
        const bool drawn = i == 3 || i == 30 || i == 50;
        const QString s = QString::number(i).rightJustified(2, '0');
        QLabel* c = FormConf->cell(i);
        EXPECT_EQ(c->text(), s);
        EXPECT_EQ(fontOf(c), drawn ? kRed : kNavy) << i;
        EXPECT_EQ(backOf(c), kLight) << i;  // the background never changes
        EXPECT_EQ(page.item(TFormRelConf::placeName(i))->text, s);
        EXPECT_EQ(page.item(TFormRelConf::markName(i))->text, drawn ? "X" : "") << i;
    }
    EXPECT_EQ(FormConf->cell(30)->objectName(), "D5");
    // Place 30 is cell D5 on screen, and its mark on the sheet is Y5.
    EXPECT_EQ(TFormRelConf::markName(30), "Y5");
}

// Row 50000 is left as the base put it, so here the colour must follow the number at each place
// and not the place index.
TEST_F(CardCheck, CellsAndMarksFollowTheNumbersOfACardFromTheBase) {
    // Card 50000 of 12/2026 as the card base holds it: its numbers are not in place order.
    const QString record =
        "020713424603232834401819203645243033474806111617430104373941121522273510262932500814213844050925314"
        "9";
    const QSet<int> drawn = {2, 13, 30, 41, 49, 50};
    for (int b : drawn) sys.main()->state.draw.PedraSorteada[b] = true;

    type("50000");
    const qv::report::Page page = sheet();
    for (int i = 1; i <= 50; ++i) {
        // Place i is the two characters at 2(i - 1); for example i = 3 reads characters 4 and 5,
        // "13", which is a drawn ball.
        const QString s = record.mid(2 * (i - 1), 2);
        const bool isDrawn = drawn.contains(s.toInt());
        QLabel* c = FormConf->cell(i);
        EXPECT_EQ(c->text(), s) << i;
        EXPECT_EQ(fontOf(c), isDrawn ? kRed : kNavy) << c->objectName().toStdString();
        EXPECT_EQ(page.item(TFormRelConf::placeName(i))->text, s) << i;
        EXPECT_EQ(page.item(TFormRelConf::markName(i))->text, isDrawn ? "X" : "") << i;
    }
    EXPECT_EQ(fontOf(FormConf->cell(3)), kRed);  // 13 at C3
    // Place 13 holds a number that was not drawn, so it stays navy even though ball 13 itself was
    // drawn.
    EXPECT_EQ(fontOf(FormConf->cell(13)), kNavy);
}

TEST_F(CardCheck, CardNotValidatedIsSaidSoAndStillShownWithoutMarksBeforeAnyDraw) {
    // Surrounding spaces are accepted, and the sheet shows "Cartela: 7" without them.
    type(" 7 ");
    EXPECT_EQ(FormConf->LabelVal->text(), QString::fromUtf8("Cartela NÃO validada"));
    EXPECT_EQ(FormConf->cell(50)->text(), "50");
    const qv::report::Page page = sheet();
    EXPECT_EQ(page.item("LabelCart")->text, "Cartela: 7");
    for (int i = 1; i <= 50; ++i) EXPECT_EQ(page.item(TFormRelConf::markName(i))->text, "");
}

// Typing a character after a check clears only the status line; the field still receives the key,
// and the cells keep the card.
TEST_F(CardCheck, TypingAfterACheckEmptiesOnlyTheStatusLine) {
    type("7");
    ASSERT_FALSE(FormConf->LabelVal->text().isEmpty());
    QTest::keyClick(FormConf->EditConf, Qt::Key_1);
    EXPECT_TRUE(FormConf->LabelVal->text().isEmpty());
    EXPECT_EQ(FormConf->EditConf->text(), "71");  // the key still reaches the field
    EXPECT_EQ(FormConf->cell(1)->text(), "01");
}

TEST_F(CardCheck, KeysThatTypeNoCharacterLeaveTheStatusLine) {
    type("7");
    // None of these keys changes the field's text, so each must leave the status line as it was.
    for (Qt::Key key : {Qt::Key_Shift, Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End}) {
        QTest::keyClick(FormConf->EditConf, key);
        EXPECT_EQ(FormConf->LabelVal->text(), QString::fromUtf8("Cartela NÃO validada")) << key;
    }
    QTest::keyClick(FormConf->EditConf, Qt::Key_Backspace);  // a character key: the text changes
    EXPECT_TRUE(FormConf->LabelVal->text().isEmpty());
}

TEST_F(CardCheck, TextsThatAreNotACardNumberChangeNothing) {
    sys.main()->state.draw.PedraSorteada[1] = true;
    type("7");
    // "0" and "100000" show that only 1..99,999 are taken; signs, letters, empty text and inner
    // spaces are refused as well.
    for (const char* bad : {"0", "100000", "-3", "abc", "", "7 7"}) {
        FormConf->EditConf->clear();
        // Setting "kept" first proves that the empty status comes from this Return and was not
        // left over from the previous input.
        FormConf->LabelVal->setText("kept");
        QTest::keyClicks(FormConf->EditConf, bad);
        QTest::keyClick(FormConf->EditConf, Qt::Key_Return);
        // Even the empty input, where no key but Return is typed, clears the status line, so the
        // refusal itself empties it.
        EXPECT_TRUE(FormConf->LabelVal->text().isEmpty()) << bad;
        EXPECT_EQ(FormConf->cell(1)->text(), "01") << bad;
        EXPECT_EQ(fontOf(FormConf->cell(1)), kRed) << bad;
        const qv::report::Page page = sheet();
        EXPECT_EQ(page.item("LabelCart")->text, "Cartela: 7") << bad;
        // Ball 1 is drawn and card 7 holds 1 at place 1, so the earlier check of card 7 still
        // marks x1 after every refused input.
        EXPECT_EQ(page.item("x1")->text, "X") << bad;
    }
}

TEST_F(CardCheck, ReturningToTheWindowClearsItButTheSheetKeepsTheLastCheck) {
    sys.main()->state.draw.PedraSorteada[2] = true;
    type("7");
    // The sheet must not pick up this ball: it keeps the marks from the moment of the check, so x2
    // is marked and x4 stays empty.
    sys.main()->state.draw.PedraSorteada[4] = true;  // a ball clicked meanwhile in the main window
    FormConf->FormActivate();
    EXPECT_TRUE(FormConf->EditConf->text().isEmpty());
    EXPECT_TRUE(FormConf->LabelVal->text().isEmpty());
    for (int i = 1; i <= 50; ++i) {
        EXPECT_TRUE(FormConf->cell(i)->text().isEmpty());
        EXPECT_EQ(fontOf(FormConf->cell(i)), kNavy);
    }
    const qv::report::Page page = sheet();
    EXPECT_EQ(page.item("x2")->text, "X");
    EXPECT_EQ(page.item("x4")->text, "");
}

TEST_F(CardCheck, AMessageBoxComingAndGoingLeavesTheCheckButAReturnFromTheMainWindowClearsIt) {
    // Pending events are processed first so the window really is active before the test asserts
    // it.
    QApplication::processEvents();
    ASSERT_TRUE(FormConf->isActiveWindow());
    type("7");
    {
        // The box is owned by the window and is destroyed at the end of this block, handing
        // activation back without leaving the form.
        QMessageBox box(QMessageBox::Information, "Quorvena", "!", QMessageBox::Ok, FormConf);
        box.show();
        box.activateWindow();
        QApplication::processEvents();
        ASSERT_TRUE(box.isActiveWindow());
    }
    FormConf->activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(FormConf->isActiveWindow());
    EXPECT_EQ(FormConf->cell(1)->text(), "01");
    EXPECT_EQ(FormConf->EditConf->text(), "7");

    // Only activation coming back from the main window counts as a return and clears both the
    // field and the cells.
    sys.main()->show();
    sys.main()->activateWindow();
    QApplication::processEvents();
    FormConf->activateWindow();
    QApplication::processEvents();
    EXPECT_TRUE(FormConf->cell(1)->text().isEmpty());
    EXPECT_TRUE(FormConf->EditConf->text().isEmpty());
}

TEST(CardCheckSheet, BeforeAnyCheckItShowsTheLayoutsOwnTextsAndNamesThePeriod) {
    // This test has no CardCheck fixture, so no card was written and no check was made; the sheet
    // therefore shows its layout placeholders "88" and "X".
    qvtest::System sys;
    const auto pages = qvtest::allPages(FormRelConf->QuickRep1);
    ASSERT_EQ(pages.size(), 1);
    const qv::report::Page& page = pages[0];
    EXPECT_EQ(page.item("LabelCart")->text, "Cartela:");
    for (int i = 1; i <= 50; ++i) {
        EXPECT_EQ(page.item(TFormRelConf::placeName(i))->text, "88");
        EXPECT_EQ(page.item(TFormRelConf::markName(i))->text, "X");
    }
    EXPECT_EQ(page.item("LabelNome")->text, "Usando a base de dados de " + sys.main()->LabelBaseMenu->text());
    EXPECT_EQ(sys.main()->LabelBaseMenu->text(), "12/2026");
    // Place and mark 7 of chance B: column 2, row 2, 67.7 mm right of chance A's.
    const QRectF a = page.item("n7")->rectMm, b = page.item("M7")->rectMm, x = page.item("Y7")->rectMm;
    EXPECT_NEAR(b.left() - a.left(), 67.7, 1e-6);
    // Item rects are in page millimetres, and the band starts 10 mm in, so each band-relative
    // position is shifted by 10.
    EXPECT_NEAR(a.left(), 10 + 15.9, 1e-6);
    EXPECT_NEAR(a.top(), 10 + 41.0, 1e-6);
    EXPECT_NEAR(x.left() - b.left(), 1.0, 1e-6);
    EXPECT_NEAR(x.top() - b.top(), -0.5, 1e-6);
    // The frames and the "Chance" lines stand at 3.4 and 71.2 mm from the band's left.
    for (const auto& [name, left] : {std::pair{"ShapeGridA", 3.4}, std::pair{"ShapeGridB", 71.2},
                                     std::pair{"LabelChanceA", 3.4}, std::pair{"LabelChanceB", 71.2}}) {
        ASSERT_NE(page.item(name), nullptr) << name;
        EXPECT_NEAR(page.item(name)->rectMm.left(), 10 + left, 1e-6) << name;
    }
    EXPECT_EQ(page.item("LabelChanceB")->text, "Chance B");
}

namespace {
// The presenter records what the preview was asked to show instead of displaying it; mode starts
// as Limited so a Standard result can only come from the report.
struct RecordingPresenter : qv::report::PreviewPresenter {
    void present(qv::report::Report& r, const QVector<qv::report::Page>& pages) override {
        mode = r.previewMode;
        page = r.page;
        count = int(pages.size());
        // pages.value(0) gives an empty page when there are none, and the null check on item
        // avoids dereferencing a missing LabelCart.
        cart = pages.value(0).item("LabelCart") ? pages[0].item("LabelCart")->text : QString();
    }
    qv::report::PreviewMode mode = qv::report::PreviewMode::Limited;
    qv::report::PageSetup page;
    int count = 0;
    QString cart;
};
}  // namespace

TEST_F(CardCheck, ImprimePreviewsTheSheetInTheStandardPreview) {
    type("00012");
    RecordingPresenter presenter;
    // hook is declared after presenter, so it is destroyed before presenter goes away; the test
    // relies on it sending the preview to presenter while it exists.
    qv::report::ScopedPreviewPresenter hook(&presenter);
    qvtest::click(FormConf, "BitBtn1");
    EXPECT_EQ(presenter.count, 1);
    EXPECT_EQ(presenter.mode, qv::report::PreviewMode::Standard);
    // The previewed page is 169.6 by 120.9 mm.
    EXPECT_NEAR(presenter.page.sizeMm.width(), 169.6, 1e-6);
    EXPECT_NEAR(presenter.page.sizeMm.height(), 120.9, 1e-6);
    EXPECT_EQ(presenter.cart, "Cartela: 00012");
}

TEST_F(CardCheck, SheetRendersToOnePdfPageWithTheCheckedCard) {
    type("007");
    const QString pdf = sys.folder.file("sheet.pdf");
    ASSERT_TRUE(FormRelConf->QuickRep1.renderToPdf(pdf));
    // The skip comes after rendering, so the PDF is still written and checked even where the text
    // tool is missing.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished());
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // pdftotext ends each page with a form feed, so a single '\f' means a single page.
    EXPECT_EQ(text.count(QChar('\f')), 1);  // one page
    EXPECT_TRUE(text.contains("Cartela: 007"));
    EXPECT_TRUE(text.contains("Usando a base de dados de 12/2026"));
    EXPECT_TRUE(text.contains("Chance B"));
}
