/*
 * Builds the A5 card layout in its constructor: one 209 mm detail band per source row, the card at
 * the top and the stub below a cutting line. Like the four-per-sheet layout, it reads the card
 * number through a lambda on the source's Numero field each time a band is laid out, and keeps
 * pointers to the elements other code changes. The two layouts have the same kinds of element but
 * name the Mes/Ano labels the other way round.
 */
#include "reports/UnitRelCarA5.h"

#include "reports/CardPrint.h"
#include "widgets/FontMap.h"

using qv::fontPx;
using namespace qv::report;

TFormCarA5::TFormCarA5() : QuickRep1(QStringLiteral("Cartela A5")) {
    QuickRep1.page = PageSetup::a5(0);
    QuickRep1.previewMode = PreviewMode::Limited;

    // A band of 209 mm fills one A5 sheet, so each row starts a new sheet.
    Band& band = QuickRep1.detail(209.0);
    band.name = QStringLiteral("DetailBand1");
    band.widthMm = 147.9;

    const QFont small = fontPx("Arial", 13);
    const QFont number = fontPx("Arial", 16);
    auto numero = [this] {
        // Returns empty text when no source has been set, since a null value gives no number text.
        return qv::cardprint::cardNumberText(QuickRep1.source.field ? QuickRep1.source.field("Numero")
                                                                    : QVariant());
    };

    // Card.
    Imagem = &band.addPicture("Imagem", QRectF(0.5, 4.2, 146.3, 177.3), PictureFit::Stretch);
    band.addLabel("QRLabelChanceA", 23.8, 18.5, "Chance A", fontPx("Arial", 16, true))
        .box(27.3, 7.4, Qt::AlignCenter);
    band.addLabel("QRLabelChanceB", 73.8, 18.5, "Chance B", fontPx("Arial", 16, true))
        .box(27.3, 7.4, Qt::AlignCenter);
    // The band's font, Arial 19 px bold red, is the number cells' font.
    const QFont cells = fontPx("Arial", 19, true);
    const QColor red(255, 0, 0);
    // Headings use a bold 16 px font while the red cells use bold 19 px, unlike the four-per-sheet
    // layout where both are the same.
    qv::cardprint::addChanceGrid(band, "N", QRectF(17.5, 27.8, 39.4, 47.6), fontPx("Arial", 16, true), cells,
                                 red);
    qv::cardprint::addChanceGrid(band, "M", QRectF(68.0, 27.8, 39.4, 47.6), fontPx("Arial", 16, true), cells,
                                 red);
    band.addLabel("QRLabelCartela1", 3.7, 175.4, "Cartela:", small);
    band.addValue("QRDBNumero1", 17.5, 175.4, numero, number).box(14.0, 0, Qt::AlignRight);
    LabelMesAno2 = &band.addLabel("LabelMesAno2", 34.7, 175.7, "Mes/Ano", small);

    // The cutting line runs the full band width of 147.9 mm.
    band.addHLine("QRShapeCorte", 0, 181.8, 147.9, 1, Qt::DashDotDotLine);

    // Stub.
    qv::cardprint::addStubCopy(band, "N", QRectF(3.4, 185.2, 19.9, 18.0), fontPx("Arial", 9));
    qv::cardprint::addStubCopy(band, "M", QRectF(25.9, 185.2, 19.9, 18.0), fontPx("Arial", 9));
    band.addLabel("QRLabelNome", 48.4, 183.9, "Nome:_______________________________", small);
    band.addLabel("QRLabelEndereco", 48.4, 189.4, "Endereço:____________________________", small);
    band.addLabel("QRLabelTelefone", 48.4, 195.0, "Telefone:_____________________________", small);
    band.addLabel("QRLabelVendedor", 48.4, 200.3, "Vendedor:____________________________", small);
    band.addLabel("QRLabelCartela2", 120.1, 184.2, "Cartela:", small);
    // This element uses the larger 16 px font and has no box, unlike QRDBNumero1.
    band.addValue("QRDBNumero2", 132.3, 184.2, numero, number);
    LabelMesAno1 = &band.addLabel("LabelMesAno1", 125.7, 188.9, "Mes/Ano", small);
    // Centre fit keeps the bar code centred in its 25.1 × 10.1 mm box.
    ImB1 = &band.addPicture("ImB1", QRectF(116.9, 194.7, 25.1, 10.1), PictureFit::Centre);
}
