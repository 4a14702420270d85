/*
 * Lays out the card check sheet once in the constructor: a framed band with both chances' grids,
 * each made of a frame, headings, rules, 25 number places and 25 red marks. Afterwards the sheet
 * is changed only by finding elements by name, so the naming helpers, setNumber and the
 * constructor must keep to the same n/M and x/Y names. The caller fills the card line and all 50
 * positions, then calls preview.
 */
#include "reports/UnitRelConf.h"

#include <QLabel>

#include "SystemState.h"
#include "widgets/FontMap.h"

TFormRelConf* FormRelConf = nullptr;

namespace {

// Chance A is built with 0 and chance B with 1 times this shift; frames and the horizontal rules
// use kGridLefts instead.
constexpr qreal kChanceBShift = 67.7;  // chance B's titles, rules and places repeat chance A's this far right
constexpr qreal kGridLefts[2] = {3.4, 71.2};  // the frames and the "Chance" lines
constexpr qreal kGridTop = 20.4;
constexpr qreal kGridWidth = 50.5;
constexpr qreal kGridHeight = 60.6;
constexpr qreal kTitleLefts[5] = {5.6, 15.6, 25.4, 35.2, 45.2};
constexpr qreal kColumnRules[4] = {13.5, 23.5, 33.6, 43.7};
constexpr qreal kRowRules[4] = {39.7, 50.0, 59.8, 70.1};
// Place positions are indexed by column and by row; numbers run down the columns.
constexpr qreal kPlaceLefts[5] = {5.3, 15.9, 25.9, 34.9, 45.5};
constexpr qreal kPlaceTops[5] = {31.5, 41.0, 51.3, 61.4, 71.4};

}  // namespace

QString TFormRelConf::placeName(int i) {
    // Positions 26..50 restart at 1: 30 gives "M5". Only 1..50 match elements the constructor
    // makes.
    return i <= 25 ? QString("n%1").arg(i) : QString("M%1").arg(i - 25);
}

QString TFormRelConf::markName(int i) { return i <= 25 ? QString("x%1").arg(i) : QString("Y%1").arg(i - 25); }

TFormRelConf::TFormRelConf(qv::SystemState& state, QObject* parent) : QObject(parent), state_(state) {
    setObjectName("FormRelConf");
    using namespace qv::report;
    QuickRep1.page = PageSetup::custom(169.6, 120.9, 10);
    QuickRep1.previewMode = PreviewMode::Standard;
    QuickRep1.dialogs = state.services.dialogs;

    Band& band = QuickRep1.detail(100.3);
    band.name = "DetailBand1";
    band.widthMm = 149.5;
    band.frame = true;

    band.addLabel("LabelCart", 3.4, 3.7, "Cartela:", qv::fontPt("Arial", 14, true));
    for (int chance = 0; chance < 2; ++chance) {
        const qreal dx = chance * kChanceBShift;
        const QString suffix = chance == 0 ? "A" : "B";
        const qreal gridLeft = kGridLefts[chance];
        band.addLabel("LabelChance" + suffix, gridLeft, 14.8, "Chance " + suffix,
                      qv::fontPt("Arial", 12, true));
        // Frame drawn 3 wide; it spans 20.4 to 81.0 mm down the band.
        band.addRect("ShapeGrid" + suffix, QRectF(gridLeft, kGridTop, kGridWidth, kGridHeight), 3);
        for (int c = 0; c < 5; ++c)
            band.addLabel(QString("LabelC%1%2").arg(c + 1).arg(suffix), kTitleLefts[c] + dx, 21.7,
                          QString("C%1").arg(c + 1), qv::fontPt("Arial", 16, true))
                .box(7.7, 0, Qt::AlignHCenter);
        // The thick rule under the headings separates the C1..C5 titles from the number places.
        band.addHLine("ShapeTitles" + suffix, gridLeft, 29.9, kGridWidth, 3);
        for (int k = 0; k < 4; ++k) {
            // The column rules start below the heading rule at 30.2 mm and are 50.3 mm long.
            band.addVLine(QString("ShapeCol%1%2").arg(k + 1).arg(suffix), kColumnRules[k] + dx, 30.2, 50.3,
                          2);
            band.addHLine(QString("ShapeRow%1%2").arg(k + 1).arg(suffix), gridLeft, kRowRules[k], kGridWidth,
                          2);
        }
        // Places first, marks after them: a mark is painted over its number.
        for (int i = 1; i <= 25; ++i) {
            // Position 7: column 1, row 1, so its place is drawn at 15.9 mm across and 41.0 mm
            // down, plus the shift for chance B.
            const int col = (i - 1) / 5, row = (i - 1) % 5;
            // "88" is the layout's own text, shown until setNumber replaces it.
            band.addLabel(placeName(i + chance * 25), kPlaceLefts[col] + dx, kPlaceTops[row], "88",
                          qv::fontPt("Arial", 18));
        }
        for (int i = 1; i <= 25; ++i) {
            const int col = (i - 1) / 5, row = (i - 1) % 5;
            // Each mark sits 1.0 mm right of and 0.5 mm above its place.
            band.addLabel(markName(i + chance * 25), kPlaceLefts[col] + dx + 1.0, kPlaceTops[row] - 0.5, "X",
                          qv::fontPt("Arial", 20))
                .inColour(QColor(255, 0, 0));
        }
    }
    // The period in use, read when the sheet is laid out, as the main screen shows it.
    band.addValue(
        "LabelNome", 3.4, 90.5, [this] { return "Usando a base de dados de " + state_.period; },
        qv::fontPt("Arial", 12));
}

void TFormRelConf::setCardLine(const QString& typed) {
    // The element must exist; the constructor made it.
    QuickRep1.element("LabelCart")->text = "Cartela: " + typed;
}

qv::report::Element* TFormRelConf::place(int i) { return QuickRep1.element(placeName(i)); }
qv::report::Element* TFormRelConf::mark(int i) { return QuickRep1.element(markName(i)); }

void TFormRelConf::setNumber(int i, const QString& number, bool drawn) {
    place(i)->text = number;
    // An empty text on undrawn numbers clears any mark left from the previous card.
    mark(i)->text = drawn ? "X" : QString();
}

void TFormRelConf::preview() { QuickRep1.preview(); }
