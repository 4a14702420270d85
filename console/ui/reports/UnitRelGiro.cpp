/*
 * Builds the lucky-spin report in the constructor: a page header with the title, issue date and
 * column titles, and a framed detail band per row. The rows come from rows_, a TableRows copy of
 * TableRod made when preview opens; each move calls back with the row index, and
 * TableRodAfterScroll fills the batch label for that row. The copy is dropped once the preview
 * closes.
 */
#include "reports/UnitRelGiro.h"

#include "SystemState.h"
#include "reports/BatchLine.h"
#include "widgets/FontMap.h"

TFormRelGiro* FormRelGiro = nullptr;

TFormRelGiro::TFormRelGiro(qv::SystemState& state, QObject* parent) : QObject(parent), state_(state) {
    setObjectName("FormRelGiro");
    using namespace qv::report;
    QuickRep1.page = PageSetup::letter(10);
    QuickRep1.previewMode = PreviewMode::Standard;
    QuickRep1.dialogs = state.services.dialogs;
    // The header date comes from the system's clock at layout time.
    QuickRep1.today = [this] { return state_.services.clock->now().date(); };

    const QFont listFont = qv::fontPt("Consolas", 18, true);
    Band& head = QuickRep1.pageHeader(32.0);
    head.name = "ColumnHeaderBand1";
    head.widthMm = 195.8;
    head.addRect("QRShape1", QRectF(0.3, 0.3, 195.3, 30.2));
    head.addLabel("LabelNome", 4.5, 6.1, "Giro da Sorte", qv::fontPt("Arial", 24, true)).box(80.7, 0);
    head.addDate("QRSysData1", 158.2, 16.7, qv::fontPt("Arial", 10), "Emissão:");
    head.addRect("QRShape2", QRectF(0.3, 22.8, 195.3, 9.3)).filled(QColor(192, 192, 192));
    head.addLabel("QRLabel1", 3.2, 23.5, "No.", listFont);
    head.addLabel("QRLabel2", 23.0, 23.5, "Cartela", listFont);

    Band& detail = QuickRep1.detail(12.2);
    detail.name = "DetailBand1";
    detail.widthMm = 195.8;
    detail.frame = true;
    detail.addField("QRDBText1", 1.6, 1.6, "PremioRod", listFont).box(11.6, 0, Qt::AlignRight);
    detail.addField("QRDBText6", 22.0, 1.6, "Numero", listFont).box(28.0, 0, Qt::AlignLeft);
    // The text is empty here; it is filled for each row by TableRodAfterScroll.
    detail.addLabel("LabelLote", 53.7, 1.6, QString(), listFont);

    // Registered once; rowsSource reads rows_ through this member, so later changes to rows_ are
    // seen.
    QuickRep1.source = qv::report::rowsSource(rows_, [this](int row) {
        current_ = row;
        TableRodAfterScroll();
    });
}

void TFormRelGiro::TableRodAfterScroll() {
    QuickRep1.element("LabelLote")->text = batchLine(rows_, current_);
}

void TFormRelGiro::preview() {
    // While a preview is open, its copy is kept, so its pages stay consistent.
    if (!QuickRep1.isPreviewing()) {
        // The pages are laid out as they come into view: they read a copy, which later spins leave alone.
        rows_ = qv::report::TableRows::copiedFrom(state_.tables.TableRod);
        // -1 is no row, so batchLine gives empty text until the first move.
        current_ = -1;
    }
    QuickRep1.preview();
    // Still open means preview returned without the preview closing; the rows it reads must stay.
    if (QuickRep1.isPreviewing()) return;
    // Clearing here means each preview takes a new copy of TableRod.
    rows_ = qv::report::TableRows();
    current_ = -1;
}
