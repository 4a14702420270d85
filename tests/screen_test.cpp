// What the operator sees: the card models inside the window, the prize boxes and their
// heading, readable texts whatever the desktop's colours, and one control per name.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <cmath>

#include "DrawFixture.h"
#include "panels/PanelAd.h"
#include "widgets/Palette.h"
#include "windows/UnitConf.h"
#include "windows/UnitFormVenc.h"

using drawtest::Draw;
using qvtest::find;

namespace {

// Relative luminance of a colour in the 0–1 range: each sRGB channel is linearised, then weighted
// so that green counts most. White gives 1 and black gives 0.
double luminance(QColor c) {
    // Small channel values are scaled linearly and the rest follow the 2.4 power curve; for
    // example, 0.5 becomes about 0.214.
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

double contrast(QColor a, QColor b) {
    const double la = luminance(a), lb = luminance(b);
    // The ratio runs from 1 for equal colours up to (1 + 0.05) / (0 + 0.05) = 21 for black on
    // white. The 0.05 offset keeps black from dividing by zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Gives w's rectangle in the ancestor's coordinates. Only the origin is mapped, so the size stays
// the same; `ancestor` has to be a parent of w somewhere up the chain.
QRect rectIn(const QWidget* w, const QWidget* ancestor) {
    return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size());
}

}  // namespace

TEST(Screen, BothCardModelsAreSeenWholeInTheClientArea) {
    qvtest::System sys;
    TMainForm* m = sys.main();
    // The card pictures are only measured after the menu action and the model button have set up
    // the panel.
    m->MenuAd->trigger();
    qvtest::click(m, "ButtonModelo");
    const QRect a4 = rectIn(m->PanelAd->ImageCartela, m->client);
    const QRect a5 = rectIn(m->PanelAd->ImageCartela2, m->client);
    EXPECT_TRUE(m->client->rect().contains(a4)) << a4.x() << "," << a4.y() << " " << a4.width();
    EXPECT_TRUE(m->client->rect().contains(a5)) << a5.x() << "," << a5.y() << " " << a5.width();
    // Each picture lies wholly inside the client area, and the two may not overlap.
    EXPECT_FALSE(a4.intersects(a5));
    // Stretched pictures keep their proportions.
    EXPECT_NEAR(double(a4.width()) / a4.height(), 610.0 / 193, 0.02);
    EXPECT_NEAR(double(a5.width()) / a5.height(), 391.0 / 521, 0.02);
}

TEST(Screen, FullCardBoxIsDisabledButReadable) {
    Draw d;
    d.open();
    QCheckBox* cheia = find<QCheckBox>(d.panel, "CheckBox1");
    ASSERT_NE(cheia, nullptr);
    EXPECT_FALSE(cheia->isEnabled());
    EXPECT_TRUE(cheia->isChecked());
    EXPECT_EQ(cheia->text(), "Cartela cheia");

    // The box as drawn on the panel: its most contrasted pixel right of the tick box is text.
    const QImage panel = d.panel->grab().toImage();
    const QRect box = rectIn(cheia, d.panel);
    double best = 0;
    // The 24 pixels skipped on the left hold the tick box, so only text pixels are compared with
    // the sky-blue panel background.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left() + 24; x <= box.right(); ++x)
            best = std::max(best, contrast(panel.pixelColor(x, y), qv::kSkyBlue));
    // The box's top-right corner shows the panel's own colour, which makes sky blue the real
    // background the text is measured against.
    EXPECT_EQ(panel.pixelColor(box.right(), box.top()), qv::kSkyBlue);
    // 4.5:1 is the contrast required for the disabled text to count as readable.
    EXPECT_GE(best, 4.5);
}

TEST(Screen, PrizeTypesHeadingStandsLeftOfThePrizeBoxes) {
    Draw d;
    d.open();
    auto* heading = find<QLabel>(d.panel, "LabelTiposSorteio");
    QWidget* cols = d.panel->PanelCols;
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), "Tipos de sorteio ");
    EXPECT_LT(heading->geometry().right(), cols->x());
    EXPECT_GE(heading->y(), cols->y());
    EXPECT_LT(heading->y(), cols->geometry().bottom());
    // The heading shows whole.
    const int widest = heading->fontMetrics().horizontalAdvance("sorteio");
    EXPECT_LE(widest, heading->width());
    EXPECT_LE(heading->heightForWidth(heading->width()), heading->height());

    // Every prize box shows whole inside the panel, and the panel covers none of its neighbours.
    for (QWidget* w : cols->findChildren<QWidget*>()) {
        // Only buttons count as prize boxes; containers and other widgets inside the column panel
        // are skipped.
        if (!qobject_cast<QAbstractButton*>(w)) continue;
        EXPECT_TRUE(cols->rect().contains(w->geometry())) << w->objectName().toStdString();
        EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
    }
    // Only visible direct siblings of the column panel are checked for overlap; deeper widgets
    // move with their parents.
    for (QWidget* w : cols->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w == cols || w->isHidden()) continue;
        EXPECT_FALSE(w->geometry().intersects(cols->geometry())) << w->objectName().toStdString();
    }
}

TEST(Screen, MainScreenLabelsAreBlackWhateverTheColourScheme) {
    // The dark palette is applied before the window is built, so the labels have to set black
    // themselves instead of inheriting white.
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, Qt::white);
    QApplication::setPalette(dark);
    {
        qvtest::System sys;
        for (const char* name : {"Label5", "LabelBaseMenu"}) {
            auto* label = find<QLabel>(sys.main(), name);
            ASSERT_NE(label, nullptr);
            for (auto group : {QPalette::Active, QPalette::Inactive})
                EXPECT_EQ(label->palette().color(group, QPalette::WindowText), QColor(Qt::black)) << name;
        }
    }
    // The application palette is put back so that later tests see the desktop's colours.
    QApplication::setPalette(before);
}

TEST(Screen, EveryNameFindsOneControlOfItsWindowOnly) {
    qvtest::System sys;
    for (QWidget* window : {static_cast<QWidget*>(MainForm), static_cast<QWidget*>(FormVenc),
                            static_cast<QWidget*>(FormConf)}) {
        QMap<QString, int> seen;
        for (QWidget* w : window->findChildren<QWidget*>()) {
            const QString name = w->objectName();
            // Unnamed widgets and Qt's internal "qt_" children are not counted.
            if (!name.isEmpty() && !name.startsWith("qt_")) ++seen[name];
        }
        for (auto it = seen.cbegin(); it != seen.cend(); ++it)
            EXPECT_EQ(it.value(), 1) << window->objectName().toStdString() << ": " << it.key().toStdString();
    }
    // The acquisition panel's A4 model, not the emission panel's card picture.
    EXPECT_EQ(MainForm->findChild<QWidget*>("ImageCartela"), MainForm->PanelAd->ImageCartela);
}
