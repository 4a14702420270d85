// Interleaved 2 of 5 bar code of the card number.
#include <gtest/gtest.h>

#include <QColor>
#include <algorithm>

#include "reports/GeraCodigoBarras.h"

namespace {

// The picture read back as element widths: runs of equal columns, "0" for 1 px, "1" for 3 px.
// Fails on a column that is not pure black or white top to bottom, or a run of another width.
QString elementsOf(const QImage& img) {
    QString out;
    int x = 0;
    bool black = true;
    while (x < img.width()) {
        int run = 0;
        while (x < img.width()) {
            const QColor top(img.pixel(x, 0));
            for (int y = 1; y < img.height(); ++y)
                if (QColor(img.pixel(x, y)) != top) return "mixed column " + QString::number(x);
            if ((top == Qt::black) != black) break;
            if (top != Qt::black && top != Qt::white) return "grey column " + QString::number(x);
            ++run;
            ++x;
        }
        if (run != 1 && run != 3) return "run of " + QString::number(run) + " at " + QString::number(x);
        out += run == 1 ? '0' : '1';
        black = !black;
    }
    return out;
}

// Interleaved 2 of 5 as the standard tables it: the five elements of each digit, narrow (N) or
// wide (W), in bar order.
const char* const kStandard[10] = {"NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW",
                                   "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN"};

// The digits a reader takes from the picture: start and stop codes, then each block of ten
// elements split into the digit on the bars and the digit on the spaces, looked up in the table.
QString decoded(const QImage& img) {
    const QString e = elementsOf(img);
    if (!e.startsWith("0000") || !e.endsWith("100") || (e.size() - 7) % 10 != 0) return "no frame " + e;
    QString digits;
    for (int block = 4; block < e.size() - 3; block += 10) {
        for (int carrier = 0; carrier < 2; ++carrier) {
            QString pattern;
            for (int k = 0; k < 5; ++k) pattern += e[block + 2 * k + carrier] == u'1' ? 'W' : 'N';
            const auto hit = std::find(std::begin(kStandard), std::end(kStandard), pattern);
            if (hit == std::end(kStandard)) return "no digit " + pattern;
            digits += QLatin1Char(char('0' + (hit - std::begin(kStandard))));
        }
    }
    return digits;
}

}  // namespace

TEST(GeraCodigoBarras, EveryDigitOnBarsAndOnSpacesReadsBackByTheStandardsTable) {
    // Even digits on the bars and odd ones on the spaces, then the other way round.
    for (const char* text : {"0123456789", "9876543210"}) EXPECT_EQ(decoded(*GeraCodigoBarras(text)), text);
}

TEST(GeraCodigoBarras, OddLengthReadsWithALeadingZeroAndInterleavesThePairs) {
    const auto img = GeraCodigoBarras("12345");
    ASSERT_TRUE(img);
    EXPECT_EQ(img->size(), QSize(63, 50));
    const QString e = elementsOf(*img);
    ASSERT_EQ(e.size(), 4 + 30 + 3) << e.toStdString();
    EXPECT_EQ(e.left(4), "0000");
    // Pair 01: narrow bar, wide space, narrow bar, narrow space, wide bar, narrow space,
    // wide bar, narrow space, narrow bar, wide space.
    EXPECT_EQ(e.mid(4, 10), "0100101001");
    EXPECT_EQ(e.mid(14, 10), "0111000010");  // 2 = 01001 on bars, 3 = 11000 on spaces
    EXPECT_EQ(e.mid(24, 10), "0100110010");  // 4 = 00101, 5 = 10100
    EXPECT_EQ(e.right(3), "100");
    EXPECT_EQ(*barCodeElements("12345"), e);
}

TEST(GeraCodigoBarras, WidthIsNinePixelsPerDigitPlusStartAndStop) {
    const struct {
        const char* text;
        int width;
    } cases[] = {{"", 9}, {"1234", 45}, {"12345", 63}, {"00001", 63}, {"7", 27}, {"99999", 63}};
    for (const auto& c : cases) {
        const auto img = GeraCodigoBarras(c.text);
        ASSERT_TRUE(img) << c.text;
        EXPECT_EQ(img->size(), QSize(c.width, 50)) << c.text;
        EXPECT_EQ(QColor(img->pixel(0, 0)), QColor(Qt::black)) << c.text;
        EXPECT_EQ(QColor(img->pixel(c.width - 1, 49)), QColor(Qt::black)) << c.text;
        EXPECT_FALSE(elementsOf(*img).contains(' ')) << c.text;
    }
    EXPECT_EQ(elementsOf(*GeraCodigoBarras("")), "0000100");
}

TEST(GeraCodigoBarras, AnyCharacterOtherThanADigitGivesNoPicture) {
    for (const char* text : {"12a", "a", " 1", "1 ", "-1", "１"})
        EXPECT_FALSE(GeraCodigoBarras(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(barCodeElements("12a"));
}

// ---- the card-print layouts that carry the bar code

#include <QFile>

#include "LayoutCheck.h"
#include "Table.h"
#include "TestDoubles.h"
#include "reports/CardBarCode.h"
#include "reports/CardPrint.h"
#include "reports/UnitRel4porFolha.h"
#include "reports/UnitRelCarA5.h"
#include "reports/layer/ReportPreview.h"
#include "reports/layer/TableSource.h"

using namespace qv::report;

namespace {

// The card-print table with `count` cards numbered from `first`; chance A holds 01..25 and
// chance B 26..50 (two-character texts), so N1..N25 read back as their own position.
struct CardTable {
    qvtest::WorkFolder folder;
    qv::Table table{"cartelas.cds", qv::realFileSystem()};
    CardTable(int count, int first = 7) {
        table.addField("Numero", qv::FieldType::Integer);
        for (int i = 1; i <= 25; ++i) table.addField("N" + QString::number(i), qv::FieldType::Text, 2);
        for (int i = 1; i <= 25; ++i) table.addField("M" + QString::number(i), qv::FieldType::Text, 2);
        table.createDataSet();
        for (int r = 0; r < count; ++r) {
            table.insert();
            table.setValue("Numero", first + r);
            for (int i = 1; i <= 25; ++i) {
                table.setValue("N" + QString::number(i),
                               QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
                table.setValue("M" + QString::number(i), QString::number(25 + i));
            }
            EXPECT_TRUE(table.post());
        }
    }
};

// Both layouts on the table, with its after-scroll drawing the bar codes.
struct Layouts {
    TForm4porFolha a4;
    TFormCarA5 a5;
    explicit Layouts(qv::Table& table) {
        a4.setSource(tableSource(table));
        a5.setSource(tableSource(table));
        QObject::connect(&table, &qv::Table::afterScroll,
                         [this, &table] { TableCartAfterScroll(table, &a4, &a5); });
    }
};

constexpr qreal kPx = 25.4 / 96;

}  // namespace

TEST(CardPrintLayouts, FourPerSheetPlacesNumbersByColumnsAndTheBarCodeOnTheStub) {
    CardTable cards(5);
    Layouts l(cards.table);
    const QVector<Page> pages = qvtest::allPages(l.a4.QuickRep1);
    ASSERT_EQ(pages.size(), 2);  // four cards fill a sheet
    EXPECT_EQ(pages[0].itemsNamed("N1").size(), 4);
    const Page& p = pages[0];

    // Card bands 72.2 mm apart, each with a dotted top edge across the sheet.
    for (int i = 0; i < 4; ++i) {
        const LaidOutItem* edge = p.item("DetailBand1", i);
        ASSERT_TRUE(edge);
        EXPECT_EQ(edge->kind, ItemKind::Line);
        EXPECT_EQ(edge->penStyle, Qt::DotLine);
        EXPECT_NEAR(edge->rectMm.top(), 72.2 * i, 1e-9);
        EXPECT_NEAR(edge->rectMm.width(), 210.0, 1e-9);
    }

    // Chance A's grid: N1..N5 down the first column, N6 at the top of the second.
    const qreal w = 43.4 / 5, h = 46.6 / 6;
    for (int i = 1; i <= 25; ++i) {
        const LaidOutItem* cell = p.item("N" + QString::number(i), 1);
        ASSERT_TRUE(cell) << i;
        EXPECT_EQ(cell->text, QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
        EXPECT_NEAR(cell->rectMm.left(), 54.0 + (i - 1) / 5 * w, 1e-9) << i;
        EXPECT_NEAR(cell->rectMm.top(), 72.2 + 14.6 + ((i - 1) % 5 + 1) * h, 1e-9) << i;
        EXPECT_EQ(p.item("M" + QString::number(i), 1)->text, QString::number(25 + i));
    }
    EXPECT_NEAR(p.item("M1", 0)->rectMm.left(), 102.7, 1e-9);
    EXPECT_EQ(p.item("heading" + QString("A1"), 0)->text, "C1");
    // The stub's small copy follows the same column order.
    EXPECT_NEAR(p.item("stubN2", 0)->rectMm.left(), 5.0, 1e-9);
    EXPECT_NEAR(p.item("stubN6", 0)->rectMm.left(), 5.0 + 19.9 / 5, 1e-9);
    EXPECT_NEAR(p.item("stubM1", 0)->rectMm.top(), 43.9, 1e-9);

    // Each card shows its own number and bar code.
    for (int i = 0; i < 4; ++i) {
        const QString number = QStringLiteral("%1").arg(7 + i, 5, 10, QLatin1Char('0'));
        EXPECT_EQ(p.item("QRDBNumero1", i)->text, number);
        EXPECT_EQ(p.item("QRDBNumero2", i)->text, number);
        const LaidOutItem* bar = p.item("ImBarra", i);
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->image, *GeraCodigoBarras(number)) << i;
        EXPECT_EQ(decoded(bar->image), "0" + number) << i;
        EXPECT_EQ(bar->rectMm.topLeft(), QPointF(14.6, 72.2 * i + 62.4));
        EXPECT_NEAR(bar->rectMm.width(), 63 * kPx, 1e-9);
        EXPECT_EQ(bar->clipMm.size(), QSizeF(26.2, 7.9));
    }
    EXPECT_EQ(p.item("LabelMesAno1", 0)->text, "Mes/Ano");
    EXPECT_EQ(p.item("QRLabelEndereco", 0)->text.left(8), "Endereço");
}

TEST(CardPrintLayouts, FourPerSheetStubTextsEndBeforeTheDividingLine) {
    CardTable cards(1);
    Layouts l(cards.table);
    const Page p = qvtest::allPages(l.a4.QuickRep1).value(0);
    const LaidOutItem* divider = p.item("QRShapeDivisa");
    ASSERT_TRUE(divider);
    int stubTexts = 0;
    for (const LaidOutItem& it : p.items) {
        if (it.kind != ItemKind::Text || it.rectMm.left() >= divider->rectMm.left()) continue;
        ++stubTexts;
        EXPECT_LT(it.rectMm.right(), divider->rectMm.left()) << it.name.toStdString();
    }
    EXPECT_GT(stubTexts, 50);  // the writing lines, the number, the period and both small copies
}

TEST(CardPrintLayouts, OneCardPerA5SheetWithRedNumbersCutLineAndCentredBarCode) {
    CardTable cards(2, 305);
    Layouts l(cards.table);
    const QVector<Page> pages = qvtest::allPages(l.a5.QuickRep1);
    ASSERT_EQ(pages.size(), 2);
    const Page& p = pages[1];
    const qreal w = 39.4 / 5, h = 47.6 / 6;
    EXPECT_EQ(p.item("N7")->text, "07");
    EXPECT_NEAR(p.item("N7")->rectMm.left(), 17.5 + w, 1e-9);
    EXPECT_NEAR(p.item("N7")->rectMm.top(), 27.8 + 2 * h, 1e-9);
    EXPECT_EQ(p.item("N7")->colour, QColor(255, 0, 0));
    EXPECT_TRUE(p.item("N7")->font.bold());
    EXPECT_NEAR(p.item("M1")->rectMm.left(), 68.0, 1e-9);
    EXPECT_EQ(p.item("QRShapeCorte")->penStyle, Qt::DashDotDotLine);
    EXPECT_EQ(p.item("QRShapeCorte")->rectMm, QRectF(0, 181.8, 147.9, 0));
    EXPECT_EQ(p.item("QRDBNumero1")->text, "00306");
    EXPECT_EQ(p.item("QRDBNumero2")->text, "00306");
    EXPECT_EQ(p.item("QRLabelTelefone")->text, "Telefone:_____________________________");

    const LaidOutItem* bar = p.item("ImB1");
    EXPECT_EQ(bar->image, *GeraCodigoBarras("00306"));
    EXPECT_EQ(decoded(bar->image), "000306");
    EXPECT_NEAR(bar->rectMm.center().x(), 116.9 + 25.1 / 2, 1e-9);
    EXPECT_NEAR(bar->rectMm.height(), 50 * kPx, 1e-9);
}

TEST(CardPrintLayouts, AfterScrollKeepsThePicturesWhenThereIsNoNumberOrNoBarCode) {
    TForm4porFolha a4;
    TFormCarA5 a5;
    TableCartAfterScroll(QVariant(12), &a4, &a5);
    const QImage twelve = *GeraCodigoBarras("00012");
    EXPECT_EQ(a4.ImBarra->image, twelve);
    EXPECT_EQ(a5.ImB1->image, twelve);

    for (const QVariant& v :
         {QVariant(), QVariant(QMetaType::fromType<int>()), QVariant(-3), QVariant("x")}) {
        TableCartAfterScroll(v, &a4, &a5);
        EXPECT_EQ(a4.ImBarra->image, twelve);
        EXPECT_EQ(a5.ImB1->image, twelve);
    }
    TableCartAfterScroll(QVariant(99999), &a4, nullptr);
    EXPECT_EQ(a4.ImBarra->image, *GeraCodigoBarras("99999"));
    EXPECT_EQ(a5.ImB1->image, twelve);
}

TEST(CardPrintLayouts, BothUseTheLimitedPreviewAndRenderToPdf) {
    CardTable cards(5);
    Layouts l(cards.table);
    EXPECT_EQ(l.a4.QuickRep1.previewMode, PreviewMode::Limited);
    EXPECT_EQ(l.a5.QuickRep1.previewMode, PreviewMode::Limited);
    ASSERT_TRUE(l.a4.QuickRep1.renderToPdf(cards.folder.file("a4.pdf")));
    ASSERT_TRUE(l.a5.QuickRep1.renderToPdf(cards.folder.file("a5.pdf")));
    EXPECT_EQ(l.a4.QuickRep1.detailCount(), 5);
    EXPECT_EQ(l.a5.QuickRep1.detailCount(), 5);
    for (const char* name : {"a4.pdf", "a5.pdf"}) {
        QFile f(cards.folder.file(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray pdf = f.readAll();
        EXPECT_TRUE(pdf.startsWith("%PDF"));
        EXPECT_GT(pdf.size(), 1000);
    }
}
