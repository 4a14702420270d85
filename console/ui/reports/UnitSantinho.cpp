/*
 * Builds the winners' report in the constructor: a page header with a title, a result date and
 * column titles, one framed detail line per winning card, and a summary with the count and a
 * wrapped memo. Its rows are set by takeRows and read by preview through rowsSource; each move
 * records the row and fills LabelLote with its batch line. takeRows must be called before each
 * preview, since preview clears the rows once the preview closes.
 */
#include "reports/UnitSantinho.h"

#include "SystemState.h"
#include "reports/BatchLine.h"
#include "widgets/FontMap.h"

TFormSantinho* FormSantinho = nullptr;

TFormSantinho::TFormSantinho(qv::SystemState& state, QObject* parent) : QObject(parent), state_(state) {
    setObjectName("FormSantinho");
    using namespace qv::report;
    QuickRep1.page = PageSetup::letter(10);
    QuickRep1.previewMode = PreviewMode::Limited;
    // rowsSource reads rows_ through this member, so rows set later by takeRows are the ones laid
    // out.
    QuickRep1.source = rowsSource(rows_, [this](int row) {
        current_ = row;
        TableGanhaAfterScroll();
    });
    // The date printed is the operator's today, from the system's clock.
    QuickRep1.today = [this] { return state_.services.clock->now().date(); };

    Band& head = QuickRep1.pageHeader(30.2);
    head.name = "PageHeaderBand1";
    // The title starts empty; LabelTitulo is kept so it can be set before preview.
    LabelTitulo = &head.addLabel("LabelTitulo", 2.4, 3.4, QString(), qv::fontPt("Arial", 20, true));
    head.addDate("QRSysData1", 122.5, 10.1, qv::fontPt("Arial", 14), "Resultado de ");
    head.addLabel("QRLabel1", 1.1, 22.5, "Pedras", qv::fontPt("Arial", 12, true));
    head.addLabel("QRLabel2", 20.6, 22.5, "Cartela", qv::fontPt("Arial", 12, true));
    head.addLabel("QRLabel3", 41.8, 22.2, "Tipo da batida", qv::fontPt("Arial", 12, true));

    Band& detail = QuickRep1.detail(7.9);
    detail.name = "DetailBand1";
    detail.frame = true;
    detail.addField("QRDBText1", 2.9, 1.1, "Pedras", qv::fontPt("Arial", 12)).box(10.1, 0, Qt::AlignRight);
    detail.addField("QRDBText2", 18.8, 1.1, "Numero", qv::fontPt("Arial", 12)).box(16.4, 0, Qt::AlignRight);
    detail.addField("QRDBText3", 41.3, 1.1, "Tipo", qv::fontPt("Arial", 12)).box(44.7, 0, Qt::AlignLeft);
    LabelLote = &detail.addLabel("LabelLote", 87.8, 1.1, QString(), qv::fontPt("Arial", 12));

    Band& summary = QuickRep1.summary(31.0);
    summary.name = "SummaryBand1";
    summary.addLabel("QRLabel4", 2.9, 1.6, "Cartelas premiadas:", qv::fontPt("Arial", 12, true));
    // Counts the detail rows laid out, giving the number of winning cards.
    summary.addCount("QRExpr1", 43.9, 2.1, qv::fontPt("Arial", 10));
    summary
        .addLabel("LabelPedras", 42.9, 11.4,
                  " ************************  PEDRAS SORTEADAS ************************",
                  qv::fontPt("Arial", 10))
        .box(104.5, 0, Qt::AlignHCenter);
    // Wrapped within 192.9 mm, so a long text runs onto several lines in its 11.1 mm box.
    QRMemo1 = &summary.addLabel("QRMemo1", 1.3, 16.7, QString(), qv::fontPt("Arial", 10))
                   .box(192.9, 11.1)
                   .wrapped();
}

void TFormSantinho::takeRows(qv::Table& table) {
    // The rows are taken before the check, so while a preview is open they are thrown away and the
    // open preview keeps the rows it is laying out.
    qv::report::TableRows rows = qv::report::TableRows::takenFrom(table);
    if (QuickRep1.isPreviewing()) return;
    rows_ = std::move(rows);
    // -1 is no row, so the batch line stays empty until the first move.
    current_ = -1;
}

void TFormSantinho::preview() {
    QuickRep1.preview();
    if (QuickRep1.isPreviewing()) return;  // the open preview came to the front
    // Dropping the rows means a later preview shows nothing new until takeRows is called again.
    rows_ = qv::report::TableRows();
    current_ = -1;
}

// Relies on the constructor having set LabelLote; -1 or a missing row gives an empty line.
void TFormSantinho::TableGanhaAfterScroll() { LabelLote->text = batchLine(rows_, current_); }
