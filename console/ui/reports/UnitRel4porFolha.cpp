/*
 * Builds the four-per-sheet card layout in its constructor: an A4 report with one 72.2 mm detail
 * band per source row, the stub on the left of a divider at 50 mm and the card on the right. Card
 * numbers come from a lambda that reads the source's Numero field each time a band is laid out, so
 * setSource must come before preview. Pointers to the bar code, background and Mes/Ano elements
 * are kept so other code can change them.
 */
#include "reports/UnitRel4porFolha.h"

#include "reports/CardPrint.h"
#include "widgets/FontMap.h"

using qv::fontPx;
using namespace qv::report;

TForm4porFolha::TForm4porFolha() : QuickRep1(QStringLiteral("Cartelas - 4 por folha")) {
    QuickRep1.page = PageSetup::a4(0);
    QuickRep1.previewMode = PreviewMode::Limited;

    // Four bands of 72.2 mm take 288.8 mm of the page.
    Band& band = QuickRep1.detail(72.2);
    band.name = QStringLiteral("DetailBand1");
    band.widthMm = 210.0;
    band.topLine = Qt::DotLine;

    const QFont small = fontPx("Arial", 13);
    // Until a source is set, field is empty and the number prints as empty text.
    auto numero = [this] {
        return qv::cardprint::cardNumberText(QuickRep1.source.field ? QuickRep1.source.field("Numero")
                                                                    : QVariant());
    };

    // Stub: lines for writing, sized to end before the dividing line at 50 mm.
    band.addLabel("QRLabelNome", 5.0, 2.1, "Nome" + QString(17, '_'), small);
    band.addLabel("QRLabelNome2", 5.0, 7.9, QString(22, '_'), small);
    band.addLabel("QRLabelFone", 5.0, 14.6, "Fone" + QString(18, '_'), small);
    band.addLabel("QRLabelEndereco", 5.0, 20.9, "Endereço" + QString(15, '_'), small);
    band.addLabel("QRLabelEndereco2", 5.0, 27.0, QString(22, '_'), small);
    band.addLabel("QRLabelVendedor", 5.0, 33.1, "Vendedor" + QString(15, '_'), small);
    band.addLabel("QRLabelCartela2", 4.8, 38.4, "Cartela:", small);
    // The same lambda feeds both number elements, so stub and card always show the same number.
    band.addValue("QRDBNumero2", 16.1, 38.4, numero, small).box(14.0, 0, Qt::AlignRight);
    LabelMesAno2 = &band.addLabel("LabelMesAno2", 34.9, 38.4, "Mes/Ano", small);
    // Stub copies of chance A (prefix N) and chance B (prefix M), each split into 5 × 5 cells of
    // about 4.0 × 3.6 mm.
    qv::cardprint::addStubCopy(band, "N", QRectF(5.0, 43.9, 19.9, 18.0), fontPx("Arial", 9));
    qv::cardprint::addStubCopy(band, "M", QRectF(27.5, 43.9, 19.9, 18.0), fontPx("Arial", 9));
    // TableCartAfterScroll writes the bar code into this element; TopLeft places the 63 px wide
    // image in the top-left corner of its box.
    ImBarra = &band.addPicture("ImBarra", QRectF(14.6, 62.4, 26.2, 7.9), PictureFit::TopLeft);
    // The divider spans the whole band height, so it splits the stub from the card on every band.
    band.addVLine("QRShapeDivisa", 50.0, 0, 72.2);

    // Card.
    Imagem = &band.addPicture("Imagem", QRectF(51.3, 1.3, 158.8, 70.1), PictureFit::Stretch);
    band.addLabel("QRLabelChanceA", 61.4, 6.3, "Chance A", fontPx("Arial", 19))
        .box(29.6, 6.6, Qt::AlignCenter);
    // Here headings and cells share the same bold 21 px font, and the cells are black.
    qv::cardprint::addChanceGrid(band, "N", QRectF(54.0, 14.6, 43.4, 46.6), fontPx("Arial", 21, true),
                                 fontPx("Arial", 21, true), Qt::black);
    band.addLabel("QRLabelChanceB", 109.5, 6.6, "Chance B", fontPx("Arial", 19))
        .box(29.6, 6.6, Qt::AlignCenter);
    qv::cardprint::addChanceGrid(band, "M", QRectF(102.7, 14.8, 43.4, 46.6), fontPx("Arial", 21, true),
                                 fontPx("Arial", 21, true), Qt::black);
    LabelMesAno1 = &band.addLabel("LabelMesAno1", 54.0, 61.6, "Mes/Ano", small);
    band.addLabel("QRLabelCartela1", 102.1, 61.4, "Cartela:", small);
    band.addValue("QRDBNumero1", 114.3, 61.4, numero, small).box(14.0, 0, Qt::AlignRight);
}
