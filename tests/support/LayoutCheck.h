#pragma once
// Checks texts of a laid-out report page: place on the paper (mm), font and text.

#include <gtest/gtest.h>

#include "reports/layer/Report.h"
#include "reports/layer/ReportPages.h"
#include "widgets/FontMap.h"

namespace qvtest {

// Every page of a report, laid out in order.
inline QVector<qv::report::Page> allPages(qv::report::Report& report) {
    return qv::report::ReportPages(report).all();
}

struct ExpectedText {
    const char* name;
    int detailIndex;  // -1 for header and summary
    qreal leftMm, topMm;
    qreal widthMm;  // 0: sized to the text, not checked
    const char* family;
    qreal pointSize;
    bool bold;
    QString text;
    Qt::Alignment align = Qt::AlignLeft;
};

inline void expectTexts(const qv::report::Page& page, std::initializer_list<ExpectedText> expected) {
    for (const ExpectedText& e : expected) {
        SCOPED_TRACE(e.name);
        const qv::report::LaidOutItem* it = page.item(e.name, e.detailIndex);
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(it->kind, qv::report::ItemKind::Text);
        EXPECT_NEAR(it->rectMm.left(), e.leftMm, 1e-6);
        EXPECT_NEAR(it->rectMm.top(), e.topMm, 1e-6);
        if (e.widthMm > 0) {
            EXPECT_NEAR(it->rectMm.width(), e.widthMm, 1e-6);
        }
        const QFont f = qv::report::printFont(it->font);
        EXPECT_EQ(f.family(), qv::mappedFamily(e.family));
        EXPECT_DOUBLE_EQ(f.pointSizeF(), e.pointSize);
        EXPECT_EQ(f.bold(), e.bold);
        EXPECT_EQ(it->text, e.text);
        EXPECT_EQ(it->align & Qt::AlignHorizontal_Mask, e.align);
    }
}

}  // namespace qvtest
