#include "windows/UnitFormVenc.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

#include "BaseCartelas.h"
#include "SystemState.h"
#include "desktop/WindowActivation.h"
#include "reports/UnitSantinho.h"
#include "widgets/DBGrid.h"
#include "widgets/FontMap.h"
#include "widgets/Palette.h"

TFormVenc* FormVenc = nullptr;

namespace {

using qv::kGreen;
using qv::kLight;
using qv::kNavy;
using qv::kPurple;
using qv::kRed;
using qv::kSilver;

using qv::setBackground;

// A small report page with a magnifier: the picture of "Relatório do sorteio".
QPixmap reportPicture() {
    QPixmap pm(28, 28);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(64, 64, 64), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 1.5, 17, 23));
    p.setPen(QPen(QColor(0, 0, 128), 1.5));
    for (int y = 6; y <= 18; y += 4) p.drawLine(QPointF(6.5, y), QPointF(17.5, y));
    p.setPen(QPen(QColor(128, 0, 128), 2.5));
    p.setBrush(QColor(255, 255, 255, 160));
    p.drawEllipse(QPointF(18, 17), 5, 5);
    p.drawLine(QPointF(21.5, 20.5), QPointF(26, 25));
    return pm;
}

GridColumn gridColumn(const QString& field, const QString& title, Qt::Alignment align, int width,
                      bool visible = true) {
    GridColumn c;
    c.field = field;
    c.title = title;
    c.alignment = align;
    c.width = width;
    c.visible = visible;
    return c;
}

}  // namespace

TFormVenc::TFormVenc(qv::SystemState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName("FormVenc");
    qv::followWindowActivation();
    setWindowTitle("Cartelas ganhadoras");
    setWindowFlags(Qt::Window);
    resize(728, 367);
    move(618, 278);

    qv::Table& ganha = state_.tables.TableGanha;

    DBGrid1 = new DBGrid(&ganha, this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setGeometry(8, 3, 433, 356);
    const QFont cellFont = qv::fontPt("MS Sans Serif", 12);
    DBGrid1->setFont(cellFont);
    DBGrid1->gridModel()->setBaseFont(cellFont);
    DBGrid1->horizontalHeader()->setFont(qv::fontPt("MS Sans Serif", 10));
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    const auto centre = Qt::AlignHCenter | Qt::AlignVCenter;
    GridColumn pedras = gridColumn("Pedras", "Pedras", centre, 52);
    pedras.bold = true;
    pedras.background = kSilver;
    DBGrid1->setColumns({
        pedras,
        gridColumn("Numero", "Cartela", right, 53),
        gridColumn("Chance", "Chance", centre, 53),
        gridColumn("Tipo", "Prêmio", Qt::AlignLeft | Qt::AlignVCenter, 106),
        // Batch columns: hidden until some validated card has a Lote.
        gridColumn("Lote", "Lote", right, 47, false),
        gridColumn("Lan", "Lan", right, 34, false),
        gridColumn("Regional", "Reg", right, 34, false),
    });
    // A double click on a row comes after the table moved to it; one on the empty part of the
    // grid (an empty list) asks all the same.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, &TFormVenc::DBGrid1DblClick);
    DBGrid1->viewport()->installEventFilter(this);

    PanelConf = new QFrame(this);
    PanelConf->setObjectName("PanelConf");
    PanelConf->setGeometry(450, 8, 226, 265);
    PanelConf->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PanelConf->setAutoFillBackground(true);
    setBackground(PanelConf, Qt::white);

    LabelCart = new QLabel(PanelConf);
    LabelCart->setObjectName("LabelCart");
    LabelCart->setFont(qv::fontPt("MS Sans Serif", 12, true));
    LabelCart->setGeometry(8, 6, 212, 22);
    qv::setTextColour(LabelCart, Qt::black);

    Panel1 = new QFrame(PanelConf);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(10, 32, 198, 30);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setAutoFillBackground(true);
    setBackground(Panel1, kLight);
    const char* const stripNames[5] = {"LB1", "LI1", "LN1", "LG1", "LO1"};
    for (int c = 0; c < 5; ++c) {
        auto* l = new QLabel(QString("C%1").arg(c + 1), Panel1);
        l->setObjectName(stripNames[c]);
        l->setFont(qv::fontPx("MS Sans Serif", 19, true));
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(c * 40, 0, 37, 30);
        qv::setTextColour(l, Qt::black);
    }

    for (int i = 1; i <= 25; ++i) {
        auto* c = new QLabel(PanelConf);
        c->setObjectName(QString("C%1").arg(i));
        c->setGeometry(10 + ((i - 1) / 5) * 40, 66 + ((i - 1) % 5) * 37, 37, 34);
        c->setFont(qv::fontPt("Arial", 18, true));
        c->setAlignment(Qt::AlignCenter);
        c->setFrameStyle(QFrame::Panel | QFrame::Raised);
        c->setAutoFillBackground(true);
        cells_[i - 1] = c;
    }

    Label2 = new QLabel("Cartelas premiadas:", this);
    Label2->setObjectName("Label2");
    Label2->setFont(qv::fontPt("MS Sans Serif", 10, true));
    Label2->adjustSize();
    Label2->move(450, 279);
    LabelColuna = new QLabel(this);
    LabelColuna->setObjectName("LabelColuna");
    LabelColuna->setFont(qv::fontPt("MS Sans Serif", 10, true));
    LabelColuna->setGeometry(595, 279, 80, Label2->height());
    qv::setTextColour(LabelColuna, QColor(0, 0, 255));

    ButtonRel = new QPushButton("Relatório do sorteio", this);
    ButtonRel->setObjectName("ButtonRel");
    ButtonRel->setFont(qv::fontPt("MS Sans Serif", 12, true));
    ButtonRel->setGeometry(447, 315, 229, 44);
    ButtonRel->setIcon(QIcon(reportPicture()));
    ButtonRel->setIconSize(QSize(28, 28));
    connect(ButtonRel, &QPushButton::clicked, this, &TFormVenc::ButtonRelClick);

    clearCardDisplay();

    // The winners table lives as long as the main window; its events drive the display.
    connect(&ganha, &qv::Table::afterScroll, this, &TFormVenc::TableGanhaAfterScroll);
    connect(&ganha, &qv::Table::afterPost, this, &TFormVenc::TableGanhaAfterPost);
    connect(&ganha, &qv::Table::afterClose, this, &TFormVenc::TableGanhaAfterClose);
}

QLabel* TFormVenc::cell(int i) const { return i >= 1 && i <= 25 ? cells_[i - 1] : nullptr; }

void TFormVenc::showBatchColumns() {
    DBGrid1->setFieldWidth("Lote", 47);
    DBGrid1->setFieldWidth("Lan", 34);
    DBGrid1->setFieldWidth("Regional", 34);
    DBGrid1->setColumnVisible("Lote", true);
    DBGrid1->setColumnVisible("Lan", true);
    DBGrid1->setColumnVisible("Regional", true);
}

void TFormVenc::clearWinnersCount() { LabelColuna->clear(); }

void TFormVenc::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A switch from another window of the program; not a return from a message box or another program.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && qv::activatedFromOtherWindow(this))
        FormActivate();
}

bool TFormVenc::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGrid1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!DBGrid1->indexAt(mouse->position().toPoint()).isValid()) {
            DBGrid1DblClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormVenc::clearCardDisplay() {
    LabelCart->clear();
    for (QLabel* c : cells_) {
        c->clear();
        qv::setTextColour(c, kNavy);
        setBackground(c, kLight);
    }
}

void TFormVenc::FormActivate() {
    clearCardDisplay();
    qv::Table& ganha = state_.tables.TableGanha;
    if (!ganha.isOpen()) return;
    ganha.first();
    ganha.last();
}

void TFormVenc::TableGanhaAfterScroll() {
    qv::Table& ganha = state_.tables.TableGanha;
    qv::Table& vali = state_.tables.TableVali;
    // A winner is shown only while its card is validated; otherwise the display stays as it was
    // (also for the empty row of an insertion, which has no card number yet).
    if (!ganha.isOpen() || ganha.recordCount() == 0 || ganha.isNull("Numero") || !vali.isOpen()) return;
    if (!vali.locate("Numero", ganha.asInteger("Numero"))) return;
    const int n = vali.asInteger("Numero");
    if (n < 1 || n > kCardCount) return;

    const QString chance = ganha.asString("Chance");
    const int offset = chance == "A" ? 0 : 25;
    LabelCart->setText("Cartela " + QString::number(n) + " Chance " + chance);

    const QString last = state_.lastBall();
    const RegistroCartela& record = BaseCartelas[n];
    for (int i = 1; i <= 25; ++i) {
        const QString t = QString::fromLatin1(record.text + 2 * (offset + i - 1), 2);
        QLabel* c = cells_[i - 1];
        c->setText(t);
        if (!state_.draw.drawn(t.toInt())) {
            qv::setTextColour(c, kNavy);
            setBackground(c, kLight);
        } else if (t == last) {
            qv::setTextColour(c, Qt::white);
            setBackground(c, kPurple);
        } else {
            qv::setTextColour(c, kRed);
            setBackground(c, Qt::black);
        }
    }
    markCompleteColumns();
}

void TFormVenc::markCompleteColumns() {
    for (int col = 0; col < 5; ++col) {
        bool complete = true;
        for (int r = 0; r < 5; ++r) complete = complete && qv::textColour(cells_[col * 5 + r]) != kNavy;
        if (!complete) continue;
        for (int r = 0; r < 5; ++r) setBackground(cells_[col * 5 + r], kGreen);
    }
}

void TFormVenc::TableGanhaAfterPost() {
    LabelColuna->setText(QString::number(state_.tables.TableGanha.recordCount()));
}

void TFormVenc::TableGanhaAfterClose() { clearCardDisplay(); }

void TFormVenc::DBGrid1DblClick() {
    qv::DialogService* dialogs = state_.services.dialogs;
    if (!dialogs->question("Deleta esta cartelas lista das ganhadoras?", "Deleção de cartela ganhadora",
                           false))
        return;
    const qv::FileResult r = state_.tables.TableGanha.deleteCurrent();
    if (!r) dialogs->information(r.error, "Quorvena");
}

void TFormVenc::ButtonRelClick() {
    qv::LocalTables& tables = state_.tables;
    // Writes the winners file and reopens the window's table, then opens the report's table on
    // that file; false when it could not (the operator has been told).
    if (!tables.reportOpen()) {
        tables.reportClose();
        return;
    }
    // The report's table is closed before the preview shows: closed later, after a new draw deleted
    // the winners file, it would write this draw's winners into the new draw's file.
    FormSantinho->takeRows(tables.TableGanhaRel);
    tables.reportClose();
    if (FormSantinho->QuickRep1.isPreviewing()) {
        // The open preview lays its pages out as they come into view: what it shows stays as it was.
        FormSantinho->preview();
        return;
    }
    FormSantinho->LabelTitulo->text = "Quorvena";

    // The balls drawn, in the order of the draw history.
    QString drawn;
    const qv::Table& ord = tables.TableOrd;
    if (ord.isOpen()) {
        const int dezena = ord.fieldIndex("Dezena");
        for (int row = 1; row <= ord.recordCount(); ++row)
            drawn += ord.valueAt(row, dezena).toString() + "  ";
    }
    FormSantinho->QRMemo1->text = drawn;

    FormSantinho->preview();  // returns when the preview is closed
}
