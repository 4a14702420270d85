#include "panels/PanelGirar.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>

#include "Espera.h"
#include "SystemState.h"
#include "panels/PanelHost.h"
#include "widgets/DBGrid.h"
#include "widgets/FontMap.h"
#include "widgets/Palette.h"

namespace {

constexpr int kDigitTurns = 7;  // random digits shown before a digit settles
constexpr int kTurnMs = 80;     // pause before each of them
constexpr int kBoxWidth = 36;   // red boxes of the digit display
constexpr int kBoxHeight = 58;
constexpr int kBoxPitch = 45;
constexpr int kBoxLeft = 8;  // (231 - 4 * 45 - 36) / 2, rounded up
constexpr int kBoxTop = 8;   // (74 - 58) / 2

enum class Icon { Spin, Print, Leave, Clear };

// The small pictures beside the captions of the four buttons.
QIcon buttonIcon(Icon kind) {
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
        case Icon::Spin: {  // a prize wheel
            p.setPen(QPen(QColor(90, 60, 0), 1.5));
            const QColor slices[] = {QColor(220, 30, 30), QColor(250, 200, 0), QColor(30, 120, 220),
                                     QColor(40, 170, 60)};
            for (int i = 0; i < 8; ++i) {
                p.setBrush(slices[i % 4]);
                p.drawPie(QRectF(2, 2, 20, 20), i * 45 * 16, 45 * 16);
            }
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
            break;
        }
        case Icon::Print: {  // a printer with its sheet
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(6.5, 2.5, 11, 8));
            p.setBrush(QColor(110, 110, 110));
            p.drawRoundedRect(QRectF(2.5, 9.5, 19, 9), 2, 2);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(6.5, 15.5, 11, 6));
            p.setPen(QPen(QColor(0, 160, 0), 2));
            p.drawPoint(QPointF(18, 12));
            break;
        }
        case Icon::Leave: {  // a door with an arrow going out
            p.setPen(QPen(QColor(90, 50, 10), 1));
            p.setBrush(QColor(170, 110, 50));
            p.drawRect(QRectF(3.5, 2.5, 10, 19));
            p.setPen(QPen(QColor(0, 110, 0), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawLine(QPointF(10, 12), QPointF(21, 12));
            p.drawLine(QPointF(17, 8), QPointF(21, 12));
            p.drawLine(QPointF(17, 16), QPointF(21, 12));
            break;
        }
        case Icon::Clear: {  // a red cross over a list
            p.setPen(QPen(Qt::black, 1));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(3.5, 2.5, 14, 19));
            for (int y = 7; y <= 17; y += 4) p.drawLine(QPointF(6, y), QPointF(15, y));
            p.setPen(QPen(QColor(210, 0, 0), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(11, 11), QPointF(21, 21));
            p.drawLine(QPointF(21, 11), QPointF(11, 21));
            break;
        }
    }
    return QIcon(pm);
}

// The digit display's background: a black strip with five dark red boxes.
QPixmap digitStripPicture() {
    QPixmap pm(231, 74);
    pm.fill(Qt::black);
    QPainter p(&pm);
    for (int i = 0; i < 5; ++i)
        p.fillRect(kBoxLeft + i * kBoxPitch, kBoxTop, kBoxWidth, kBoxHeight, QColor(136, 0, 21));
    return pm;
}

QString fiveDigits(int number) { return QString("%1").arg(number, 5, 10, QChar('0')); }

}  // namespace

SpinPanel::SpinPanel(qv::SystemState& state, PanelHost& host, QWidget* parent)
    : QFrame(parent), state_(state), host_(host) {
    qv::setupPanel(this, "PanelGirar", {674, 557}, qv::kSilver, false);

    Label29 = new QLabel("Giro da sorte", this);
    Label29->setObjectName("Label29");
    Label29->setFont(qv::fontPx("Tahoma", 40, true));
    Label29->move(16, 8);
    Label29->adjustSize();

    auto button = [this](const char* name, const QString& caption, Icon icon, int y) {
        auto* b = new QPushButton(buttonIcon(icon), caption, this);
        b->setObjectName(name);
        b->setFont(qv::fontPx("Tahoma", 19));
        b->setIconSize(QSize(24, 24));
        b->setGeometry(16, y, 160, 44);
        return b;
    };
    ButtonGS = button("ButtonGS", "Sorteia", Icon::Spin, 92);
    ButtonImpGS = button("ButtonImpGS", "Imprime", Icon::Print, 148);
    ButtonSaiGirar = button("ButtonSaiGirar", "Sai", Icon::Leave, 276);
    ButtonLimpaGS = button("ButtonLimpaGS", "Limpa", Icon::Clear, 492);

    // The frame around the displays and the list: white with a 10-px olive border.
    Shape8 = new QFrame(this);
    Shape8->setObjectName("Shape8");
    Shape8->setGeometry(198, 66, 462, 476);
    Shape8->setStyleSheet("QFrame#Shape8 { background: white; border: 10px solid rgb(128, 128, 0); }");

    ButtonNo = new QPushButton(this);
    ButtonNo->setObjectName("ButtonNo");
    ButtonNo->setGeometry(222, 88, 106, 76);
    ButtonNo->setFont(qv::fontPx("Tahoma", 48, true));
    ButtonNo->setFocusPolicy(Qt::NoFocus);

    const QPoint strip(412, 89);
    ImagemGiro = new QLabel(this);
    ImagemGiro->setObjectName("ImagemGiro");
    ImagemGiro->setGeometry(strip.x(), strip.y(), 231, 74);
    ImagemGiro->setPixmap(digitStripPicture());
    for (int i = 0; i < 5; ++i) {
        QLabel* l = new QLabel(this);
        l->setObjectName(QString("LabelS%1").arg(i + 1));
        l->setGeometry(strip.x() + kBoxLeft + i * kBoxPitch - 4, strip.y(), kBoxWidth + 8, 74);
        l->setAlignment(Qt::AlignCenter);
        l->setFont(qv::fontPx("Arial", 56, true));
        QPalette lp = l->palette();
        lp.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(lp);
        l->setAutoFillBackground(false);
        LabelS[i] = l;
    }

    qv::Table& rod = state_.tables.TableRod;
    DBGrid2 = new DBGrid(&rod, this);
    DBGrid2->setObjectName("DBGrid2");
    DBGrid2->setGeometry(236, 190, 386, 314);
    DBGrid2->setFont(qv::fontPx("Tahoma", 16));
    auto col = [](const char* field, const QString& title, int width, Qt::Alignment align, bool visible) {
        GridColumn c;
        c.field = field;
        c.title = title;
        c.width = width;
        c.alignment = align | Qt::AlignVCenter;
        c.visible = visible;
        return c;
    };
    // The batch columns stay hidden until some validated card carries a Lote.
    DBGrid2->setColumns(
        {col("PremioRod", "No.", 37, Qt::AlignHCenter, true),
         col("Numero", "Cartela", 77, Qt::AlignRight, true), col("Lote", "Lote", 64, Qt::AlignRight, false),
         col("Lan", "Lan", 64, Qt::AlignRight, false), col("Regional", "Reg", 64, Qt::AlignRight, false)});

    connect(ButtonSaiGirar, &QPushButton::clicked, this, &SpinPanel::ButtonSaiGirarClick);
    connect(ButtonGS, &QPushButton::clicked, this, &SpinPanel::ButtonGSClick);
    connect(ButtonLimpaGS, &QPushButton::clicked, this, &SpinPanel::ButtonLimpaGSClick);
    connect(ButtonImpGS, &QPushButton::clicked, this, &SpinPanel::ButtonImpGSClick);
    connect(DBGrid2, &DBGrid::cellClicked, this, &SpinPanel::DBGrid2CellClick);
    // Closing the main window while the digits turn waits for the spin's end (see eventFilter).
    window()->installEventFilter(this);
    hide();
}

void SpinPanel::showBatchColumns() {
    for (const char* f : {"Lote", "Lan", "Regional"}) {
        DBGrid2->setFieldWidth(f, 64);
        DBGrid2->setColumnVisible(f, true);
    }
}

void SpinPanel::MenuPremiosClick() {
    host_.EscondeMenus();
    show();
    raise();
    // The focus may have stayed on a control of the main screen, now under the panel.
    ButtonGS->setFocus();
}

void SpinPanel::ButtonSaiGirarClick() {
    if (spinning_) return;
    host_.MostraMenus();
    hide();
}

void SpinPanel::setSpinning(bool on) {
    spinning_ = on;
    // A disabled control hands the focus on to the next one, which may lie under the panel: the
    // panel keeps it while the digits turn, and "Sorteia" takes it back for the next spin.
    const QWidget* focus = window()->focusWidget();
    const bool focusHere = focus && (focus == this || isAncestorOf(focus));
    if (on && focusHere) setFocus();
    for (QWidget* w : {static_cast<QWidget*>(ButtonGS), static_cast<QWidget*>(ButtonImpGS),
                       static_cast<QWidget*>(ButtonSaiGirar), static_cast<QWidget*>(ButtonLimpaGS),
                       static_cast<QWidget*>(DBGrid2)})
        w->setEnabled(!on);
    if (!on && focusHere) ButtonGS->setFocus();
}

void SpinPanel::clearDisplays() {
    for (QLabel* l : LabelS) l->clear();
    ButtonNo->setText(QString());
}

void SpinPanel::ButtonGSClick() {
    // One spin at a time: the digits, the card and the prize number belong to this spin only.
    if (spinning_) return;
    qv::Table& vali = state_.tables.TableVali;
    qv::Table& rod = state_.tables.TableRod;
    qv::DialogService& dialogs = *state_.services.dialogs;
    const int n = vali.isOpen() ? vali.recordCount() : 0;
    if (n == 0) {
        dialogs.information("Não há cartelas validadas para sortear.", "Valide cartelas");
        return;
    }
    QString card;
    int lote = 0, lan = 0, regional = 0;
    for (;;) {
        // Only the counts are compared: a list as long as the validated cards ends the spins.
        if (rod.recordCount() >= n) return;
        const int p = state_.services.random->uniform(1, n);
        vali.first();
        vali.moveBy(p - 1);
        card = fiveDigits(vali.asInteger("Numero"));
        lote = vali.asInteger("Lote");
        lan = vali.asInteger("Lan");
        regional = vali.asInteger("Regional");
        // A card already drawn is drawn again: the result stays uniform over the others.
        if (!rod.locate("Numero", card)) break;
    }
    digits_ = card;

    QPointer<SpinPanel> alive(this);
    setSpinning(true);
    const bool finished = GiraCartela();
    if (!alive) return;
    setSpinning(false);
    if (!finished) {
        answerCloseRequest();
        return;
    }

    int prize = 1;
    if (rod.recordCount() > 0) {
        rod.last();
        prize = rod.asInteger("PremioRod") + 1;
    }
    rod.insert();
    rod.setValue("PremioRod", prize);
    rod.setValue("Numero", card);
    rod.setValue("Lote", lote);
    rod.setValue("Lan", lan);
    rod.setValue("Regional", regional);
    for (int i = 0; i < 5; ++i) rod.setValue(QString("S%1").arg(i + 1), QString(digits_[i]));
    rod.post();
    ButtonNo->setText(QString::number(prize) + QChar(0x00B0));

    if (!vali.isOpen() || vali.recordCount() == 0)
        dialogs.information("Não há cartelas validadas para sortear.", "Valide cartelas");

    answerCloseRequest();
}

void SpinPanel::answerCloseRequest() {
    // The row is written: a close asked for while the digits turned is answered now.
    if (!closeRequested_) return;
    closeRequested_ = false;
    window()->close();
}

bool SpinPanel::GiraCartela() {
    clearDisplays();
    for (int d = 5; d >= 1; --d)
        if (!GiraDigito(d)) return false;
    return true;
}

bool SpinPanel::GiraDigito(int d) {
    QPointer<SpinPanel> alive(this);
    state_.services.sound->play("cem.wav");
    auto* label = window()->findChild<QLabel*>(QString("LabelS%1").arg(d));
    for (int turn = 0; turn < kDigitTurns; ++turn) {
        qv::Espera(*state_.services.clock, kTurnMs);
        // Other windows' handlers run during the wait; this panel may be gone after it.
        if (!alive) return false;
        label->setText(QString::number(state_.services.random->uniform(0, 9)));
    }
    label->setText(QString(digits_[d - 1]));
    return true;
}

void SpinPanel::DBGrid2CellClick() {
    if (spinning_) return;
    qv::Table& rod = state_.tables.TableRod;
    if (!rod.isOpen() || rod.recordCount() == 0 || rod.recNo() == 0) return;
    ButtonNo->setText(QString::number(rod.asInteger("PremioRod")) + QChar(0x00B0));
    for (int i = 0; i < 5; ++i) LabelS[i]->setText(rod.asString(QString("S%1").arg(i + 1)));
}

void SpinPanel::ButtonLimpaGSClick() {
    if (spinning_) return;
    if (!state_.services.dialogs->question("Limpa mesmo o arquivo de cartelas sorteadas no giro da sorte?",
                                           "Giro da sorte", false))
        return;
    state_.tables.TableRod.deleteAll();
    clearDisplays();
}

void SpinPanel::ButtonImpGSClick() {
    if (spinning_) return;
    host_.previewSpinReport();
}

bool SpinPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window() && event->type() == QEvent::Close && spinning_) {
        // The spin writes its row when the digits settle; leaving under it would lose it. The
        // request is kept and the leaving question asked once the spin has ended.
        closeRequested_ = true;
        event->ignore();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
