// The winners window and the draw report.
#include <gtest/gtest.h>

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest/QTest>
#include <cstring>
#include <functional>

#include "BaseCartelas.h"
#include "DrawFixture.h"
#include "LayoutCheck.h"
#include "SystemFixture.h"
#include "TestFiles.h"
#include "reports/UnitSantinho.h"
#include "reports/layer/ReportPreview.h"
#include "widgets/DBGrid.h"
#include "windows/UnitFormVenc.h"

using qvtest::find;

namespace {

const QColor kNavy(0, 0, 128);
const QColor kRed(255, 0, 0);
const QColor kLight(227, 227, 227);
const QColor kPurple(128, 0, 128);
const QColor kGreen(0, 128, 0);
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);

// Card n of the fixture holds 01..50 in order: number i is i (chance B starts at 26).
void putKnownCard(int n) {
    QByteArray digits;
    for (int i = 1; i <= 50; ++i) digits += QByteArray::number(i).rightJustified(2, '0');
    std::memcpy(BaseCartelas[n].text, digits.constData(), 100);
    BaseCartelas[n].len = 100;
}

struct Winner {
    int numero;
    const char* chance;
    const char* tipo;
    int pedras;
    int lote = 0, lan = 0, regional = 0;
};

class Winners : public ::testing::Test {
protected:
    void SetUp() override {
        tables().drawOpening();
        FormVenc->clearWinnersCount();
        putKnownCard(7);
        putKnownCard(8);
    }
    qv::LocalTables& tables() { return sys.tables(); }
    qv::DrawState& draw() { return sys.main()->state.draw; }

    void validate(int n) {
        qv::Table& vali = tables().TableVali;
        vali.insert();
        vali.setValue("Numero", n);
        for (const char* f : {"Lote", "Lan", "Regional"}) vali.setValue(f, 0);
        ASSERT_TRUE(vali.post());
    }
    void addWinner(const Winner& w) {
        qv::Table& g = tables().TableGanha;
        g.insert();
        g.setValue("Numero", w.numero);
        g.setValue("Chance", w.chance);
        g.setValue("Tipo", w.tipo);
        g.setValue("Pedras", w.pedras);
        g.setValue("Lote", w.lote);
        g.setValue("Lan", w.lan);
        g.setValue("Regional", w.regional);
        ASSERT_TRUE(g.post());
    }
    void drawBalls(std::initializer_list<int> balls) {
        for (int b : balls) draw().PedraSorteada[b] = true;
        qv::Table& ord = tables().TableOrd;
        int second = 0;
        for (int b : balls) {
            ord.insert();
            ord.setValue("Hora", QString("14:00:%1").arg(second++, 2, 10, QChar('0')));
            ord.setValue("Dezena", QString::number(b).rightJustified(2, '0'));
            ASSERT_TRUE(ord.post());
        }
    }
    static QColor fontOf(int i) { return FormVenc->cell(i)->palette().color(QPalette::WindowText); }
    static QColor backOf(int i) { return FormVenc->cell(i)->palette().color(QPalette::Window); }
    void expectCell(int i, const QString& text, const QColor& font, const QColor& back) {
        EXPECT_EQ(FormVenc->cell(i)->text(), text) << "C" << i;
        EXPECT_EQ(fontOf(i), font) << "C" << i;
        EXPECT_EQ(backOf(i), back) << "C" << i;
    }
    void expectCleared() {
        EXPECT_TRUE(FormVenc->LabelCart->text().isEmpty());
        for (int i = 1; i <= 25; ++i) expectCell(i, "", kNavy, kLight);
    }

    qvtest::System sys;
};

}  // namespace

TEST_F(Winners, WindowHasItsControlsAndTheBatchColumnsAppearOnRequest) {
    EXPECT_EQ(FormVenc->windowTitle(), "Cartelas ganhadoras");
    EXPECT_EQ(FormVenc->size(), QSize(728, 367));
    EXPECT_EQ(FormVenc->pos(), QPoint(618, 278));
    EXPECT_TRUE(FormVenc->isWindow());
    EXPECT_FALSE(FormVenc->isVisible());
    EXPECT_EQ(find<QPushButton>(FormVenc, "ButtonRel")->text(), "Relatório do sorteio");
    EXPECT_FALSE(FormVenc->ButtonRel->icon().isNull());
    EXPECT_EQ(find<QLabel>(FormVenc, "Label2")->text(), "Cartelas premiadas:");
    const QStringList strip = {"LB1", "LI1", "LN1", "LG1", "LO1"};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(find<QLabel>(FormVenc->Panel1, strip[c])->text(), QString("C%1").arg(c + 1));
    EXPECT_EQ(FormVenc->cell(7)->geometry(), QRect(50, 103, 37, 34));  // column 2, row 2

    DBGrid* grid = find<DBGrid>(FormVenc, "DBGrid1");
    ASSERT_NE(grid, nullptr);
    const QStringList titles = {"Pedras", "Cartela", "Chance", "Prêmio", "Lote", "Lan", "Reg"};
    for (int c = 0; c < titles.size(); ++c)
        EXPECT_EQ(grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), titles[c]);
    for (const char* f : {"Lote", "Lan", "Regional"}) EXPECT_FALSE(grid->isColumnVisible(f)) << f;
    FormVenc->showBatchColumns();
    for (const char* f : {"Lote", "Lan", "Regional"}) EXPECT_TRUE(grid->isColumnVisible(f)) << f;
    EXPECT_EQ(grid->columnWidth(grid->columnOf("Lote")), 47);
    EXPECT_EQ(grid->columnWidth(grid->columnOf("Regional")), 34);
}

TEST_F(Winners, ChanceAShowsDrawnLastBallAndCompleteColumns) {
    validate(7);
    drawBalls({1, 2, 3, 4, 5, 9, 12, 7});  // 7 the last ball
    draw().PedraSorteada[9] = false;       // drawn and then undrawn
    addWinner({7, "A", "Coluna 1", 7});
    EXPECT_EQ(FormVenc->LabelColuna->text(), "1");
    FormVenc->FormActivate();

    EXPECT_EQ(FormVenc->LabelCart->text(), "Cartela 7 Chance A");
    for (int i = 1; i <= 5; ++i) expectCell(i, QString("0%1").arg(i), kRed, kGreen);
    expectCell(7, "07", kWhite, kPurple);
    expectCell(12, "12", kRed, kBlack);
    expectCell(9, "09", kNavy, kLight);
    expectCell(25, "25", kNavy, kLight);
}

TEST_F(Winners, ChanceBShowsNumbers26To50AndTheLastBallWhiteOnGreen) {
    validate(8);
    drawBalls({26, 27, 28, 29, 50, 30});
    addWinner({8, "B", "Coluna 1", 6});
    FormVenc->FormActivate();

    EXPECT_EQ(FormVenc->LabelCart->text(), "Cartela 8 Chance B");
    for (int i = 1; i <= 4; ++i) expectCell(i, QString::number(25 + i), kRed, kGreen);
    expectCell(5, "30", kWhite, kGreen);
    expectCell(25, "50", kRed, kBlack);
    expectCell(6, "31", kNavy, kLight);

    // With every number drawn and no last ball, all five columns are green.
    for (int b = 26; b <= 50; ++b) draw().PedraSorteada[b] = true;
    tables().recreateOrd();
    FormVenc->FormActivate();
    for (int i = 1; i <= 25; ++i) expectCell(i, QString::number(25 + i), kRed, kGreen);
}

TEST_F(Winners, CellsAreColouredByTheNumberTheyShowNotByTheirPlace) {
    // Card 11416 of 12/2026 from the card base; its chance B holds, column by column,
    // 01 03 05 12 18 | 22 33 35 37 48 | 26 27 31 47 50 | 24 36 42 44 46 | 04 06 13 16 20.
    const QString chanceB = "01030512182233353748262731475024364244460406131620";
    ASSERT_EQ(QString::fromLatin1(BaseCartelas[11416].text + 50, 50), chanceB);
    validate(11416);
    drawBalls({1, 3, 5, 12, 18, 26, 2, 47});  // 2 is in chance A; 47 the last ball
    addWinner({11416, "B", "Coluna 1", 8});
    FormVenc->FormActivate();

    EXPECT_EQ(FormVenc->LabelCart->text(), "Cartela 11416 Chance B");
    for (int i = 1; i <= 25; ++i) {
        const QString t = chanceB.mid(2 * (i - 1), 2);
        if (i <= 5)
            expectCell(i, t, kRed, kGreen);  // the complete first column
        else if (t == "26")
            expectCell(i, t, kRed, kBlack);
        else if (t == "47")
            expectCell(i, t, kWhite, kPurple);
        else
            expectCell(i, t, kNavy, kLight);
    }
}

TEST_F(Winners, ActivationShowsTheLastWinnerInIndexOrder) {
    validate(7);
    validate(8);
    drawBalls({1, 2, 3, 4, 5, 26, 27, 28, 29, 30});
    addWinner({7, "A", "Coluna 1", 5});
    addWinner({8, "B", "Coluna 1", 10});
    addWinner({8, "A", "Coluna 1", 5});
    qv::Table& g = tables().TableGanha;
    g.first();
    EXPECT_EQ(FormVenc->LabelCart->text(), "Cartela 7 Chance A");
    FormVenc->FormActivate();
    EXPECT_EQ(g.recNo(), 3);
    EXPECT_EQ(FormVenc->LabelCart->text(), "Cartela 8 Chance B");
    EXPECT_EQ(FormVenc->LabelColuna->text(), "3");
    // Shown for real, the window is activated and its grid selects that row.
    g.first();
    FormVenc->show();
    QApplication::processEvents();
    EXPECT_EQ(g.recNo(), 3);
    EXPECT_EQ(FormVenc->DBGrid1->currentIndex().row(), 2);
}

TEST_F(Winners, ActivationWithNoWinnerLeavesTheDisplayCleared) {
    FormVenc->FormActivate();
    expectCleared();
    EXPECT_TRUE(FormVenc->LabelColuna->text().isEmpty());
}

TEST_F(Winners, ReturningFromAMessageBoxIsNoActivationButComingFromTheMainWindowIs) {
    validate(7);
    validate(8);
    drawBalls({1, 2, 3, 4, 5});
    addWinner({7, "A", "Coluna 1", 5});
    addWinner({8, "A", "Coluna 1", 5});
    addWinner({8, "B", "Cheia", 6});
    FormVenc->show();
    QApplication::processEvents();
    ASSERT_TRUE(FormVenc->isActiveWindow());
    qv::Table& g = tables().TableGanha;
    g.first();  // the operator picks the first winner, then a question box comes and goes

    {
        QMessageBox box(QMessageBox::Question, "Deleção de cartela ganhadora", "?",
                        QMessageBox::Yes | QMessageBox::No, FormVenc);
        box.show();
        box.activateWindow();
        QApplication::processEvents();
        ASSERT_TRUE(box.isActiveWindow());
    }
    FormVenc->activateWindow();  // the window manager gives the focus back
    QApplication::processEvents();
    ASSERT_TRUE(FormVenc->isActiveWindow());
    EXPECT_EQ(g.recNo(), 1);
    EXPECT_EQ(FormVenc->LabelCart->text(), "Cartela 7 Chance A");

    sys.main()->show();
    sys.main()->activateWindow();
    QApplication::processEvents();
    FormVenc->activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(g.recNo(), 3);
    EXPECT_EQ(FormVenc->LabelCart->text(), "Cartela 8 Chance B");
}

TEST_F(Winners, RemovingTheOnlyWinnerKeepsItsChanceAndTheCount) {
    validate(7);
    drawBalls({1, 2, 3, 4, 5});
    addWinner({7, "A", "Coluna 1", 5});
    FormVenc->FormActivate();

    sys.fakes.dialogs.setNextAnswer(false);
    FormVenc->DBGrid1DblClick();
    ASSERT_NE(sys.fakes.dialogs.last(), nullptr);
    EXPECT_EQ(sys.fakes.dialogs.last()->text, "Deleta esta cartelas lista das ganhadoras?");
    EXPECT_EQ(sys.fakes.dialogs.last()->caption, QString::fromUtf8("Deleção de cartela ganhadora"));
    EXPECT_FALSE(sys.fakes.dialogs.last()->defaultYes);
    EXPECT_EQ(tables().TableGanha.recordCount(), 1);

    sys.fakes.dialogs.setNextAnswer(true);
    FormVenc->show();
    QApplication::processEvents();
    const QRect row = FormVenc->DBGrid1->visualRect(FormVenc->DBGrid1->model()->index(0, 1));
    // A real double click: press and release, then the double click.
    QTest::mouseClick(FormVenc->DBGrid1->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(FormVenc->DBGrid1->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(tables().TableGanha.recordCount(), 0);
    EXPECT_EQ(FormVenc->LabelCart->text(), "Cartela 7 Chance A");
    expectCell(1, "01", kRed, kGreen);
    EXPECT_EQ(FormVenc->LabelColuna->text(), "1");

    // Removing from the empty list: the question, then a clear message; nothing changes.
    sys.fakes.dialogs.clear();
    sys.fakes.dialogs.setNextAnswer(true);
    QTest::mouseDClick(FormVenc->DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(100, 200));
    ASSERT_EQ(sys.fakes.dialogs.calls.size(), 2u);
    EXPECT_EQ(sys.fakes.dialogs.calls[1].kind, qvtest::DialogCall::Information);
    EXPECT_FALSE(sys.fakes.dialogs.calls[1].text.isEmpty());
    EXPECT_EQ(tables().TableGanha.recordCount(), 0);
    EXPECT_EQ(FormVenc->LabelCart->text(), "Cartela 7 Chance A");
}

TEST_F(Winners, RemovingMovesToTheFollowingWinnerOrToTheNewLast) {
    validate(7);
    validate(8);
    drawBalls({1, 2, 3, 4, 5});
    addWinner({7, "A", "Coluna 1", 5});
    addWinner({8, "A", "Coluna 1", 5});
    addWinner({8, "B", "Cheia", 6});
    qv::Table& g = tables().TableGanha;
    g.first();
    g.next();  // card 8, chance A
    sys.fakes.dialogs.setNextAnswer(true);
    FormVenc->DBGrid1DblClick();
    EXPECT_EQ(g.recNo(), 2);
    EXPECT_EQ(FormVenc->LabelCart->text(), "Cartela 8 Chance B");
    sys.fakes.dialogs.setNextAnswer(true);
    FormVenc->DBGrid1DblClick();  // the last row: the new last is shown
    EXPECT_EQ(g.recordCount(), 1);
    EXPECT_EQ(FormVenc->LabelCart->text(), "Cartela 7 Chance A");
    EXPECT_EQ(FormVenc->LabelColuna->text(), "3");  // only a post updates the count
}

TEST_F(Winners, AWinnerWhoseCardIsNoLongerValidatedLeavesTheDisplayAsItWas) {
    validate(7);
    validate(8);
    drawBalls({1, 2, 3, 4, 5});
    addWinner({7, "A", "Coluna 1", 5});
    addWinner({8, "A", "Coluna 1", 5});
    qv::Table& vali = tables().TableVali;
    ASSERT_TRUE(vali.locate("Numero", 8));
    ASSERT_TRUE(vali.deleteCurrent());
    qv::Table& g = tables().TableGanha;
    g.first();
    ASSERT_EQ(FormVenc->LabelCart->text(), "Cartela 7 Chance A");
    draw().PedraSorteada[1] = false;
    g.last();  // card 8: not shown
    EXPECT_EQ(FormVenc->LabelCart->text(), "Cartela 7 Chance A");
    expectCell(1, "01", kRed, kGreen);  // not repainted
}

TEST_F(Winners, DrawOpeningClearsTheDisplay) {
    validate(7);
    drawBalls({1});
    addWinner({7, "A", "Coluna 1", 5});
    FormVenc->FormActivate();
    ASSERT_FALSE(FormVenc->LabelCart->text().isEmpty());
    tables().drawOpening();  // closes the winners table
    expectCleared();
}

// ---- the draw report

namespace {

struct Presenter : qv::report::PreviewPresenter {
    void present(qv::report::Report& r, const QVector<qv::report::Page>& p) override {
        ++calls;
        mode = r.previewMode;
        pages = p;
        reportTableOpen = MainForm->state.tables.TableGanhaRel.isOpen();
        if (during) during();
    }
    int calls = 0;
    qv::report::PreviewMode mode = qv::report::PreviewMode::Standard;
    QVector<qv::report::Page> pages;
    bool reportTableOpen = false;
    std::function<void()> during;
};

QStringList detailTexts(const QVector<qv::report::Page>& pages, const QString& name) {
    QStringList out;
    for (const auto& p : pages)
        for (const auto* item : p.itemsNamed(name))
            if (item->band == qv::report::BandType::Detail) out << item->text;
    return out;
}

}  // namespace

TEST_F(Winners, ReportWithNoWinnerStillPrintsHeaderCountAndDrawnNumbers) {
    drawBalls({12, 3, 45});
    draw().PedraSorteada[3] = false;
    ASSERT_TRUE(tables().TableOrd.locate("Dezena", "03"));
    ASSERT_TRUE(tables().TableOrd.deleteCurrent());  // a ball undrawn leaves the history

    Presenter presenter;
    qv::report::ScopedPreviewPresenter hook(&presenter);
    qvtest::click(FormVenc, "ButtonRel");
    ASSERT_EQ(presenter.calls, 1);
    EXPECT_EQ(presenter.mode, qv::report::PreviewMode::Limited);
    EXPECT_FALSE(presenter.reportTableOpen);  // the report shows what its table read, closed at once
    EXPECT_FALSE(tables().TableGanhaRel.isOpen());
    ASSERT_EQ(presenter.pages.size(), 1);
    const qv::report::Page& page = presenter.pages[0];
    EXPECT_EQ(page.item("LabelTitulo")->text, "Quorvena");
    // The operator's short date format (13/12/2026 in pt_BR).
    const QString date = QLocale().toString(QDate(2026, 12, 13), QLocale::ShortFormat);
    EXPECT_EQ(page.item("QRSysData1")->text, "Resultado de " + date);
    for (const char* t : {"Pedras", "Cartela", "Tipo da batida", "Cartelas premiadas:"})
        EXPECT_TRUE(page.texts().contains(t)) << t;
    EXPECT_EQ(page.item("QRExpr1")->text, "0");
    const QString stars = page.item("LabelPedras")->text;
    EXPECT_EQ(stars, " ************************  PEDRAS SORTEADAS ************************");
    EXPECT_EQ(stars.size(), 68);
    EXPECT_EQ(page.item("QRMemo1")->text, "12  45  ");
    EXPECT_TRUE(detailTexts(presenter.pages, "QRDBText2").isEmpty());
}

TEST_F(Winners, ReportListsWinnersInIndexOrderAcrossPagesWithTheirBatchLines) {
    validate(7);
    // 40 winners, recorded out of index order; one of them with batch numbers.
    const char* tipos[] = {"Coluna 1", "Cheia", "2 colunas", "Coluna 5"};
    for (int k = 0; k < 40; ++k) {
        Winner w{1000 + (k * 37) % 40, k % 2 ? "B" : "A", tipos[k % 4], 5 + (k % 3)};
        if (k == 17) w.lote = 12, w.regional = 3;
        addWinner(w);
    }
    drawBalls({7, 8});

    // Expected order: Pedras, then prize ("2 colunas" < "Cheia" < "Coluna 1" < "Coluna 5"), then card.
    qv::Table& g = tables().TableGanha;
    QStringList expected;
    QString batchCard;
    for (g.first(); !g.eof(); g.next()) {
        expected << QString::number(g.asInteger("Numero"));
        if (g.asInteger("Lote") > 0) batchCard = QString::number(g.asInteger("Numero"));
    }
    ASSERT_EQ(expected.size(), 40);

    Presenter presenter;
    QString pdf;
    presenter.during = [&] {
        pdf = sys.folder.file("result.pdf");
        ASSERT_TRUE(FormSantinho->QuickRep1.renderToPdf(pdf));
    };
    qv::report::ScopedPreviewPresenter hook(&presenter);
    FormVenc->ButtonRelClick();
    ASSERT_EQ(presenter.pages.size(), 2);
    EXPECT_EQ(detailTexts(presenter.pages, "QRDBText2"), expected);

    // The order against the keys themselves.
    const QStringList pedras = detailTexts(presenter.pages, "QRDBText1");
    const QStringList tipo = detailTexts(presenter.pages, "QRDBText3");
    const QStringList order = {"2 colunas", "Cheia", "Coluna 1", "Coluna 5"};
    for (int k = 1; k < 40; ++k) {
        const auto prev =
            std::make_tuple(pedras[k - 1].toInt(), order.indexOf(tipo[k - 1]), expected[k - 1].toInt());
        const auto cur = std::make_tuple(pedras[k].toInt(), order.indexOf(tipo[k]), expected[k].toInt());
        EXPECT_LE(prev, cur) << k;
    }

    // Header on both pages; summary only after the last detail band.
    for (const auto& p : presenter.pages) EXPECT_EQ(p.item("LabelTitulo")->text, "Quorvena");
    EXPECT_EQ(presenter.pages[0].item("QRExpr1"), nullptr);
    const qv::report::Page& last = presenter.pages[1];
    ASSERT_NE(last.item("QRExpr1"), nullptr);
    EXPECT_EQ(last.item("QRExpr1")->text, "40");
    EXPECT_EQ(last.item("QRMemo1")->text, "07  08  ");
    qreal lastDetailBottom = 0;
    for (const auto& item : last.items)
        if (item.band == qv::report::BandType::Detail)
            lastDetailBottom = std::max(lastDetailBottom, item.rectMm.bottom());
    EXPECT_GE(last.item("QRLabel4")->rectMm.top(), lastDetailBottom);

    // Batch line: only the winner with a Lote above zero; zeros print as 0.
    const QStringList lotes = detailTexts(presenter.pages, "LabelLote");
    ASSERT_EQ(lotes.size(), 40);
    for (int k = 0; k < 40; ++k)
        EXPECT_EQ(lotes[k], expected[k] == batchCard ? "Lote:12   Lan:0   Regional:3" : "") << k;

    // The PDF as printed.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(p.waitForFinished());
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(text.count(QChar('\f')), 2);
    EXPECT_EQ(text.count("Resultado de " + QLocale().toString(QDate(2026, 12, 13), QLocale::ShortFormat)), 2);
    EXPECT_TRUE(text.contains("PEDRAS SORTEADAS"));
    EXPECT_TRUE(text.simplified().contains("Lote:12 Lan:0 Regional:3"));  // pdftotext joins blanks
}

TEST_F(Winners, ReportPlacesItsTextsWithTheirFontsOnThePage) {
    validate(7);
    addWinner({7, "A", "Cheia", 25, 12, 3, 4});
    drawBalls({7, 8});
    Presenter presenter;
    qv::report::ScopedPreviewPresenter hook(&presenter);
    FormVenc->ButtonRelClick();
    ASSERT_EQ(presenter.pages.size(), 1);
    const qv::report::Page& page = presenter.pages[0];
    EXPECT_EQ(FormSantinho->QuickRep1.page.sizeMm, QSizeF(215.9, 279.4));

    // On the paper: 10-mm margins; header 30.2 mm, detail 7.9 mm, then the summary.
    const QString date = QLocale().toString(QDate(2026, 12, 13), QLocale::ShortFormat);
    const auto right = Qt::AlignRight, centre = Qt::AlignHCenter;
    qvtest::expectTexts(
        page, {
                  {"LabelTitulo", -1, 12.4, 13.4, 0, "Arial", 20, true, "Quorvena"},
                  {"QRSysData1", -1, 132.5, 20.1, 0, "Arial", 14, false, "Resultado de " + date},
                  {"QRLabel1", -1, 11.1, 32.5, 0, "Arial", 12, true, "Pedras"},
                  {"QRLabel2", -1, 30.6, 32.5, 0, "Arial", 12, true, "Cartela"},
                  {"QRLabel3", -1, 51.8, 32.2, 0, "Arial", 12, true, "Tipo da batida"},
                  {"QRDBText1", 0, 12.9, 41.3, 10.1, "Arial", 12, false, "25", right},
                  {"QRDBText2", 0, 28.8, 41.3, 16.4, "Arial", 12, false, "7", right},
                  {"QRDBText3", 0, 51.3, 41.3, 44.7, "Arial", 12, false, "Cheia"},
                  {"LabelLote", 0, 97.8, 41.3, 0, "Arial", 12, false, "Lote:12   Lan:3   Regional:4"},
                  {"QRLabel4", -1, 12.9, 49.7, 0, "Arial", 12, true, "Cartelas premiadas:"},
                  {"QRExpr1", -1, 53.9, 50.2, 0, "Arial", 10, false, "1"},
                  {"LabelPedras", -1, 52.9, 59.5, 104.5, "Arial", 10, false,
                   " ************************  PEDRAS SORTEADAS ************************", centre},
                  {"QRMemo1", -1, 11.3, 64.8, 192.9, "Arial", 10, false, "07  08  "},
              });
    EXPECT_TRUE(page.item("QRMemo1")->wordWrap);
    const qv::report::LaidOutItem* frame = page.item("DetailBand1", 0);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->kind, qv::report::ItemKind::Rect);
    EXPECT_NEAR(frame->rectMm.left(), 10, 1e-6);
    EXPECT_NEAR(frame->rectMm.top(), 40.2, 1e-6);
    EXPECT_NEAR(frame->rectMm.width(), 195.9, 1e-6);
    EXPECT_NEAR(frame->rectMm.height(), 7.9, 1e-6);
}

TEST_F(Winners, ReportWritesTheWinnersFileFirstAndASecondRequestOpensNoSecondPreview) {
    validate(7);
    addWinner({7, "A", "Cheia", 25});
    Presenter presenter;
    int nestedCalls = -1;
    presenter.during = [&] {
        EXPECT_TRUE(qv::tableFileExists("ganhadoras.cds", qv::realFileSystem()));
        FormVenc->ButtonRelClick();  // the preview is still open
        nestedCalls = presenter.calls;
    };
    qv::report::ScopedPreviewPresenter hook(&presenter);
    FormVenc->ButtonRelClick();
    EXPECT_EQ(nestedCalls, 1);
    EXPECT_EQ(presenter.calls, 1);
    EXPECT_FALSE(tables().TableGanhaRel.isOpen());
    EXPECT_TRUE(tables().TableGanha.isOpen());
    EXPECT_EQ(tables().TableGanha.recordCount(), 1);
}

// The preview lays its pages out as they come into view: more winners and balls, and the report
// asked for again, while it shows leave its pages as they were when it opened.
// The winners file cut in half between two reports: the window and the report keep every winner,
// and the report after one more winner lists them all.
TEST_F(Winners, AWinnersFileCutShortBetweenTwoReportsCostsNoWinner) {
    validate(7);
    for (int k = 0; k < 3; ++k) addWinner({1000 + k, "A", "Coluna 1", 5});
    Presenter presenter;
    qv::report::ScopedPreviewPresenter hook(&presenter);
    qvtest::click(FormVenc, "ButtonRel");
    const QString path = sys.folder.file("ganhadoras.cds");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(file.size() / 2));
    file.close();

    qvtest::click(FormVenc, "ButtonRel");
    ASSERT_EQ(presenter.calls, 2);
    EXPECT_EQ(detailTexts(presenter.pages, "QRDBText2"), QStringList({"1000", "1001", "1002"}));
    EXPECT_EQ(FormVenc->DBGrid1->model()->rowCount(), 3);
    const qvtest::DialogCall* told = sys.fakes.dialogs.last();
    ASSERT_NE(told, nullptr);
    EXPECT_TRUE(told->text.contains("guardado como")) << told->text.toStdString();

    addWinner({1003, "B", "Cheia", 6});
    qvtest::click(FormVenc, "ButtonRel");
    ASSERT_EQ(presenter.calls, 3);
    EXPECT_EQ(detailTexts(presenter.pages, "QRDBText2"), QStringList({"1000", "1001", "1002", "1003"}));
    EXPECT_EQ(sys.fakes.dialogs.calls.size(), 1u);
}

TEST_F(Winners, ThePreviewKeepsTheWinnersItOpenedWith) {
    validate(7);
    for (int k = 0; k < 40; ++k) addWinner({1000 + k, "A", "Coluna 1", 5});
    drawBalls({7, 8});
    QString count, drawn;
    int pages = 0;
    QTimer::singleShot(0, [&] {
        qv::report::PreviewWindow* preview = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<qv::report::PreviewWindow*>(w); p && p->isVisible()) preview = p;
        ASSERT_NE(preview, nullptr);
        preview->grab();  // the first page in view
        addWinner({2000, "B", "Cheia", 9});
        drawBalls({9});
        FormVenc->ButtonRelClick();
        pages = preview->pageCount();
        // The report's pages read the rows it holds while it shows, as the preview's do.
        qv::report::ReportPages shown(FormSantinho->QuickRep1);
        const qv::report::Page& last = shown.page(pages - 1);
        count = last.item("QRExpr1") ? last.item("QRExpr1")->text : QString();
        drawn = last.item("QRMemo1") ? last.item("QRMemo1")->text : QString();
        preview->close();
    });
    FormVenc->ButtonRelClick();
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(count, "40");
    EXPECT_EQ(drawn, "07  08  ");
}

// The last ball the window marks is the one the draw panel shows, as balls are drawn and undrawn
// on the panel; a new draw empties the window's count of winners.
TEST(WinnersWindow, MarksTheLastBallTheDrawPanelShows) {
    drawtest::Draw d;
    d.setCard(1, drawtest::straightCard());
    d.validate(1);
    d.open();
    d.balls({1, 2, 3, 4, 5, 12, 7});  // the fifth ball records card 1's first column
    EXPECT_EQ(FormVenc->LabelColuna->text(), "1");
    QLabel* ultima = find<QLabel>(MainForm, "LabelUltima");
    auto purpleCells = [] {
        QStringList out;
        for (int i = 1; i <= 25; ++i)
            if (FormVenc->cell(i)->palette().color(QPalette::Window) == kPurple)
                out << FormVenc->cell(i)->text();
        return out;
    };
    FormVenc->FormActivate();
    EXPECT_EQ(ultima->text(), "07");
    EXPECT_EQ(purpleCells(), QStringList{"07"});

    d.ball(7);  // undrawn: the ball before it is the last one again
    FormVenc->FormActivate();
    EXPECT_EQ(ultima->text(), "12");
    EXPECT_EQ(purpleCells(), QStringList{"12"});

    d.open();  // a new draw: no last ball, no winner counted
    EXPECT_EQ(ultima->text(), "");
    EXPECT_EQ(MainForm->state.lastBall(), "");
    EXPECT_TRUE(FormVenc->LabelColuna->text().isEmpty());
}

// The draw report's preview is not modal: the operator may end the draw and open a new one while
// it shows. Closing it afterwards must leave the new draw's winners file alone, and the new
// draw's winners must be recorded.
TEST(WinnersReport, ClosingAnOldPreviewNeverBringsBackTheEarlierDrawsWinners) {
    drawtest::Draw d;
    d.setCard(1, drawtest::straightCard());
    d.validate(1);
    d.open();
    d.ballRange(1, 5);
    ASSERT_EQ(d.winners(), QStringList({"1 A Coluna 1 5"}));

    // While the real preview shows: "Encerra o sorteio", then a new draw; then close the preview.
    bool previewSeen = false;
    QTimer::singleShot(0, [&] {
        QWidget* preview = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "ReportPreview" && w->isVisible()) preview = w;
        previewSeen = preview != nullptr;
        qvtest::click(d.panel, "ButtonFim");
        d.open();
        if (preview) qvtest::click(preview, "Close");
    });
    qvtest::click(FormVenc, "ButtonRel");
    ASSERT_TRUE(previewSeen);

    EXPECT_FALSE(qv::tableFileExists("ganhadoras.cds", qv::realFileSystem()))
        << "the old winners were written into the new draw";
    EXPECT_EQ(d.ganha().recordCount(), 0);

    // The next report lists nothing of the earlier draw, and the new draw's winners are recorded.
    Presenter presenter;
    qv::report::ScopedPreviewPresenter hook(&presenter);
    qvtest::click(FormVenc, "ButtonRel");
    ASSERT_EQ(presenter.calls, 1);
    EXPECT_TRUE(detailTexts(presenter.pages, "QRDBText2").isEmpty());
    EXPECT_EQ(d.ganha().recordCount(), 0);
    d.balls({50, 1, 2, 3, 4, 5});  // the same prize again, now with six balls
    EXPECT_EQ(d.winners(), QStringList({"1 A Coluna 1 6"}));

    qvtest::click(FormVenc, "ButtonRel");
    ASSERT_EQ(presenter.calls, 2);
    EXPECT_EQ(detailTexts(presenter.pages, "QRDBText1"), QStringList({"6"}));
}

namespace {

// The report's rows as "Pedras Numero Tipo", in the order printed.
QStringList reportRows(const QVector<qv::report::Page>& pages) {
    const QStringList pedras = detailTexts(pages, "QRDBText1"), numero = detailTexts(pages, "QRDBText2"),
                      tipo = detailTexts(pages, "QRDBText3");
    QStringList out;
    for (int i = 0; i < numero.size(); ++i) out << pedras.value(i) + ' ' + numero[i] + ' ' + tipo.value(i);
    return out;
}

// The winners window's rows as "Pedras Cartela Chance Prêmio", as its grid shows them.
QStringList windowRows() {
    QAbstractItemModel* m = FormVenc->DBGrid1->model();
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c) cells << m->index(r, c).data().toString();
        out << cells.join(' ');
    }
    return out;
}

QStringList keptAside(const QString& folder) {
    return QDir(folder).entryList({"ganhadoras.cds.ilegivel-*"}, QDir::Files, QDir::Name);
}

}  // namespace

// The winners are what the draw computed: a winners file another program edited to look right
// (a card number changed, a row deleted, rows added for cards never validated, one of them a prize
// no draw gives at 3 balls) never takes their place in the report or the window. The edit is kept
// aside and told once, naming the copy, and the draw's own winners are written in its place.
TEST(WinnersReport, AWinnersFileEditedByAnotherProgramNeverReplacesTheDrawsWinners) {
    struct Edit {
        const char* name;
        std::function<void(QByteArray&)> apply;
    };
    const Edit edits[] = {
        {"a card number changed", [](QByteArray& b) { b.replace("Numero=\"2200\"", "Numero=\"2201\""); }},
        {"a row deleted",
         [](QByteArray& b) {
             const qsizetype at = b.indexOf("Numero=\"641\"");
             const qsizetype from = b.lastIndexOf("<ROW", at), to = b.indexOf("/>", at) + 2;
             b.remove(from, to - from);
         }},
        {"rows added for cards never validated",
         [](QByteArray& b) {
             b.replace(
                 "</ROWDATA>",
                 "<ROW Numero=\"7000\" Chance=\"A\" Tipo=\"Coluna 1\" Pedras=\"5\" Lote=\"0\" Lan=\"0\" "
                 "Regional=\"0\"/><ROW Numero=\"99999\" Chance=\"B\" Tipo=\"Cheia\" Pedras=\"3\" "
                 "Lote=\"0\" Lan=\"0\" Regional=\"0\"/></ROWDATA>");
         }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        drawtest::Draw d;
        d.setCard(7, drawtest::mixedCard());
        d.setCard(641, drawtest::swappedCard());
        d.setCard(2200, drawtest::straightCard());
        for (int n : {7, 641, 2200}) d.validate(n);
        d.open();
        d.ballRange(1, 5);
        const QStringList own = {"5 7 A Coluna 1", "5 641 B Coluna 1", "5 2200 A Coluna 1"};
        ASSERT_EQ(windowRows(), own);

        Presenter presenter;
        qv::report::ScopedPreviewPresenter hook(&presenter);
        qvtest::click(FormVenc, "ButtonRel");
        const QStringList reported = {"5 7 Coluna 1", "5 641 Coluna 1", "5 2200 Coluna 1"};
        ASSERT_EQ(reportRows(presenter.pages), reported);
        const QString path = d.sys.folder.file("ganhadoras.cds");
        const QByteArray written = qvtest::readAll(path);
        QByteArray edited = written;
        e.apply(edited);
        ASSERT_NE(edited, written);
        qvtest::writeFile(path, edited);

        qvtest::click(FormVenc, "ButtonRel");
        ASSERT_EQ(presenter.calls, 2);
        EXPECT_EQ(reportRows(presenter.pages), reported);
        EXPECT_EQ(windowRows(), own);
        EXPECT_EQ(qvtest::readAll(path), written);
        const QStringList aside = keptAside(d.sys.folder.path());
        EXPECT_EQ(aside.size(), 1);
        EXPECT_EQ(d.sys.fakes.dialogs.calls.size(), 1u);
        if (aside.size() == 1 && d.sys.fakes.dialogs.calls.size() == 1) {
            EXPECT_EQ(qvtest::readAll(d.sys.folder.file(aside[0])), edited);
            EXPECT_TRUE(d.sys.fakes.dialogs.calls[0].text.contains(aside[0]))
                << d.sys.fakes.dialogs.calls[0].text.toStdString();
        }

        // Told once: the next report finds the program's own file.
        qvtest::click(FormVenc, "ButtonRel");
        EXPECT_EQ(reportRows(presenter.pages), reported);
        EXPECT_EQ(d.sys.fakes.dialogs.calls.size(), 1u);
        EXPECT_EQ(keptAside(d.sys.folder.path()).size(), 1);
    }
}

// The top of every range is a winner like any other: card 99,999 wins on both chances, its chance B
// at the 50th ball, ball "50". The window lists and shows them, the report prints them, and the
// file the report wrote is taken as the program's own when the report is asked again.
TEST(WinnersReport, TheLastCardAndTheLastBallWinLikeAnyOther) {
    drawtest::Draw d;
    d.setCard(99999, drawtest::straightCard());
    d.validate(99999, 9999, 999, 999);
    d.open();
    d.ballRange(1, 50);
    const QStringList rows = {"5 99999 A Coluna 1",  "10 99999 A Coluna 2", "15 99999 A Coluna 3",
                              "20 99999 A Coluna 4", "25 99999 A Cheia",    "25 99999 A Coluna 5",
                              "50 99999 B Cheia"};
    EXPECT_EQ(windowRows(), rows);
    FormVenc->FormActivate();  // on the last winner
    EXPECT_EQ(FormVenc->LabelCart->text(), "Cartela 99999 Chance B");
    EXPECT_EQ(FormVenc->cell(25)->text(), "50");
    // The last ball, in a complete column: white on green.
    EXPECT_EQ(FormVenc->cell(25)->palette().color(QPalette::WindowText), kWhite);
    EXPECT_EQ(FormVenc->cell(25)->palette().color(QPalette::Window), kGreen);

    Presenter presenter;
    qv::report::ScopedPreviewPresenter hook(&presenter);
    qvtest::click(FormVenc, "ButtonRel");
    const QStringList printed = {"5 99999 Coluna 1",  "10 99999 Coluna 2", "15 99999 Coluna 3",
                                 "20 99999 Coluna 4", "25 99999 Cheia",    "25 99999 Coluna 5",
                                 "50 99999 Cheia"};
    EXPECT_EQ(reportRows(presenter.pages), printed);
    EXPECT_TRUE(detailTexts(presenter.pages, "LabelLote").contains("Lote:9999   Lan:999   Regional:999"));
    const QByteArray written = qvtest::readAll(d.sys.folder.file("ganhadoras.cds"));
    EXPECT_TRUE(written.contains("Numero=\"99999\" Chance=\"B\" Tipo=\"Cheia\" Pedras=\"50\""));

    qvtest::click(FormVenc, "ButtonRel");
    ASSERT_EQ(presenter.calls, 2);
    EXPECT_EQ(reportRows(presenter.pages), printed);
    EXPECT_EQ(windowRows(), rows);
    EXPECT_TRUE(d.sys.fakes.dialogs.calls.empty());
    EXPECT_TRUE(keptAside(d.sys.folder.path()).isEmpty());
    EXPECT_EQ(qvtest::readAll(d.sys.folder.file("ganhadoras.cds")), written);
}
