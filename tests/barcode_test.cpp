// Interleaved 2 of 5 bar code of the card number.
#include <gtest/gtest.h>

#include <QColor>

#include "GeraCodigoBarras.h"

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

}  // namespace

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
