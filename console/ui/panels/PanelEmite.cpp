/*
 * Builds the card-emission panel and keeps its settings in TablePre's current record: the digit
 * colour, the background colour and where the two chance boxes stand. Colours travel as integers
 * with red in the low byte, converted by colourFromBgr and bgrFromColour, and show on the LabelCor
 * sample inside ShapeCor. loadColoursFromSettings reads them once the table is ready. Each colour
 * choice stores its field at once, while the box positions are stored only when the panel is left
 * through ButtonCancela. The chance boxes are dragged by the event filter, which feeds the three
 * mouse handlers with positions in the box's own coordinates.
 */
#include "panels/PanelEmite.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include "SystemState.h"
#include "panels/PanelHost.h"
#include "widgets/FontMap.h"
#include "widgets/Palette.h"
#include "widgets/Pictures.h"

namespace {

using qv::addText;

// Names and places a freshly made widget and hands it back with its own type, so each control is
// built, named and placed in one expression.
template <class T>
T* named(T* w, const char* name, const QRect& geometry) {
    w->setObjectName(name);
    w->setGeometry(geometry);
    return w;
}

// A whole number as typed, blanks around it allowed; false for anything else.
bool readWholeNumber(const QString& text, int* value) {
    // Blanks at either end are cut before reading in base 10: " 7 " gives 7 and true, while "7a",
    // an empty text or a number beyond int's range give false.
    bool ok = false;
    *value = text.trimmed().toInt(&ok, 10);
    return ok;
}

}  // namespace

ColourFrame::ColourFrame(QWidget* parent) : QWidget(parent) {}

void ColourFrame::setFill(const QColor& colour) {
    fill_ = colour;
    update();
}

// The 3-pixel pen is centred on the rectangle's edge, so the 1.5 inset keeps the whole stroke
// inside the widget: on the 65-wide ShapeCor the edge runs from 1.5 to 63.5 and the stroke covers
// 0 to 65. An invalid fill leaves the inside unpainted.
void ColourFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(Qt::black, 3));
    p.setBrush(fill_.isValid() ? QBrush(fill_) : QBrush(Qt::NoBrush));
    p.drawRect(QRectF(1.5, 1.5, width() - 3, height() - 3));
}

EmissionPanel::EmissionPanel(qv::SystemState& state, PanelHost& host, QWidget* parent)
    : QFrame(parent), state_(state), host_(host) {
    qv::setupPanel(this, "PanelEmite", {742, 540}, qv::kSilver, true);
    setFont(qv::fontPx("MS Sans Serif", 13));

    // Left column.
    auto* title = addText(this, "Emissão de cartelas ", 16, 10, true);
    title->setFont(qv::fontPx("Arial", 19, true));
    title->adjustSize();
    addText(this, "Número da cartela Inicial", 16, 52);
    EditCI = named(new QLineEdit(this), "EditCI", {200, 48, 100, 23});
    addText(this, "Quantidade de cartelas", 16, 84);
    EditQT = named(new QLineEdit(this), "EditQT", {200, 80, 100, 23});
    addText(this, "Usando a base de dados de", 16, 120);
    LabelBaseEmite = named(new QLabel("mes/ano", this), "LabelBaseEmite", {200, 116, 120, 22});
    LabelBaseEmite->setFont(qv::fontPx("Arial", 16, true));
    addText(this, "Mês do sorteio", 16, 154);
    EditMes = named(new QLineEdit(this), "EditMes", {112, 150, 40, 23});
    addText(this, "Ano", 166, 154);
    EditAno = named(new QLineEdit(this), "EditAno", {194, 150, 60, 23});
    ButtonAltera = named(new QPushButton("Alterar", this), "ButtonAltera", {270, 148, 84, 27});
    ButtonFundo =
        named(new QPushButton("Imagem de fundo da cartela", this), "ButtonFundo", {16, 192, 250, 30});

    PanelCor = named(new QGroupBox("Cores das cartelas", this), "PanelCor", {16, 234, 338, 112});
    ButtonCorDezena =
        named(new QPushButton("Cor das dezenas", PanelCor), "ButtonCorDezena", {12, 28, 150, 30});
    ButtonCorFundo = named(new QPushButton("Cor de fundo", PanelCor), "ButtonCorFundo", {12, 68, 150, 30});
    ShapeCor = named(new ColourFrame(PanelCor), "ShapeCor", {196, 30, 65, 64});
    LabelCor = named(new QLabel("88", ShapeCor), "LabelCor", {3, 3, 59, 58});
    LabelCor->setFont(qv::fontPx("Arial", 37, true));
    LabelCor->setAlignment(Qt::AlignCenter);
    // The choice of background lies over the two buttons while it is shown.
    PanelTans = named(new QFrame(PanelCor), "PanelTans", {8, 22, 164, 82});
    PanelTans->setFrameStyle(QFrame::Panel | QFrame::Raised);
    PanelTans->setAutoFillBackground(true);
    addText(PanelTans, "Cor de fundo", 8, 6, true);
    RBTrans = named(new QRadioButton("Transparente", PanelTans), "RBTrans", {8, 26, 150, 22});
    RBDefCor = named(new QRadioButton("Definir cor", PanelTans), "RBDefCor", {8, 52, 150, 22});
    PanelTans->hide();

    RB4porfolha =
        named(new QRadioButton("Emite 4 cartelas por folha A4", this), "RB4porfolha", {16, 360, 300, 22});
    RB2porfolha =
        named(new QRadioButton("Emite 2 Cartelas por folha A4", this), "RB2porfolha", {16, 388, 300, 22});
    // Checked before its toggled signal is connected, so RB4porfolhaClick does not run here and
    // the panel keeps its setupPanel width until the first change.
    RB4porfolha->setChecked(true);
    ButtonOK = named(new QPushButton("OK", this), "ButtonOK", {16, 488, 100, 34});
    ButtonOK->setVisible(false);
    ButtonCancela = named(new QPushButton("Sai", this), "ButtonCancela", {254, 488, 100, 34});

    // Right column: the card preview with its two draggable chance boxes, and the sheet.
    addText(this, "Arraste os quadoros para a posição desejada", 404, 12);
    Panel1 = named(new QFrame(this), "Panel1", {404, 34, 280, 400});
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);
    // Named apart from the acquisition panel's ImageCartela: a name finds one control only.
    ImageCartelaEmite = named(new QLabel(Panel1), "ImageCartelaEmite", {0, 0, 280, 400});
    ImageCartelaEmite->setScaledContents(true);
    ImageCartelaEmite->setPixmap(qv::cardPreviewPicture());
    BQuadro1 = named(new QPushButton("Chance A", Panel1), "BQuadro1", {13, 16, 80, 102});
    BQuadro2 = named(new QPushButton("Chance B", Panel1), "BQuadro2", {102, 16, 80, 102});
    // The boxes take no focus, and the filter consumes their presses, moves and releases, so they
    // are dragged and never clicked.
    for (QPushButton* b : {BQuadro1, BQuadro2}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->installEventFilter(this);
    }
    GroupFolha = named(new QGroupBox("Folha para emissâo", this), "GroupFolha", {404, 444, 280, 80});
    RB2A4 =
        named(new QRadioButton("2 cartelas em folha A4 paisagem", GroupFolha), "RB2A4", {12, 24, 260, 22});
    RB1A5 = named(new QRadioButton("1 cartela em folha A5 retrato", GroupFolha), "RB1A5", {12, 50, 260, 22});
    RB2A4->setChecked(true);

    connect(RB4porfolha, &QRadioButton::toggled, this, &EmissionPanel::RB4porfolhaClick);
    connect(ButtonCorDezena, &QPushButton::clicked, this, &EmissionPanel::ButtonCorDezenaClick);
    connect(ButtonCorFundo, &QPushButton::clicked, this, &EmissionPanel::ButtonCorFundoClick);
    // A radio button's click rule runs when it becomes checked, by a click or by code.
    connect(RBTrans, &QRadioButton::toggled, this, [this](bool on) {
        if (on) RBTransClick();
    });
    connect(RBDefCor, &QRadioButton::toggled, this, [this](bool on) {
        if (on) RBDefCorClick();
    });
    connect(ButtonCancela, &QPushButton::clicked, this, &EmissionPanel::ButtonCancelaClick);
    connect(ButtonAltera, &QPushButton::clicked, this, &EmissionPanel::ButtonAlteraClick);
    connect(ButtonFundo, &QPushButton::clicked, this, &EmissionPanel::ButtonFundoClick);
    connect(ButtonOK, &QPushButton::clicked, this, &EmissionPanel::ButtonOKClick);
    hide();
}

// Red comes from the low byte and blue from the third: 0x0000FF gives pure red, 0xFF0000 pure
// blue. kNoColour gives an invalid QColor, which the sample setters read as no colour.
QColor EmissionPanel::colourFromBgr(int bgr) {
    if (bgr == kNoColour) return QColor();
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// The inverse of colourFromBgr; an invalid colour gives kNoColour.
int EmissionPanel::bgrFromColour(const QColor& c) {
    if (!c.isValid()) return kNoColour;
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// With TablePre closed or empty the sample keeps the look it was built with; otherwise it takes
// both stored colours.
void EmissionPanel::loadColoursFromSettings() {
    qv::Table& pre = state_.tables.TablePre;
    if (!pre.isOpen() || pre.recordCount() == 0) return;
    setSampleFontColour(pre.asInteger("CorDezena"));
    setSampleBackground(pre.asInteger("CorFundo"));
}

// The integer is kept in fontColour_ so the next colour dialog opens on it; no colour shows the
// digits in black.
void EmissionPanel::setSampleFontColour(int bgr) {
    fontColour_ = bgr;
    QPalette p = LabelCor->palette();
    QColor c = colourFromBgr(bgr);
    p.setColor(QPalette::WindowText, c.isValid() ? c : QColor(Qt::black));
    LabelCor->setPalette(p);
}

// With no colour the frame is left unfilled and the label paints no background, so nothing is
// painted inside the frame.
void EmissionPanel::setSampleBackground(int bgr) {
    fillColour_ = bgr;
    QColor c = colourFromBgr(bgr);
    ShapeCor->setFill(c);
    QPalette p = LabelCor->palette();
    if (c.isValid()) p.setColor(QPalette::Window, c);
    LabelCor->setPalette(p);
    LabelCor->setAutoFillBackground(c.isValid());
}

// Writes one field of TablePre's current record through edit, setValue and post; with the table
// closed or empty the choice shows on the sample but is not kept.
void EmissionPanel::storeSetting(const QString& field, const QVariant& value) {
    qv::Table& pre = state_.tables.TablePre;
    if (!pre.isOpen() || pre.recordCount() == 0) return;
    pre.edit();
    pre.setValue(field, value);
    pre.post();
}

// The right column begins at x 404, so 374 cuts it off for four cards per sheet and 732 shows the
// preview and sheet choice. It runs on both toggles of RB4porfolha, so ticking RB2porfolha, which
// unticks it, also resizes.
void EmissionPanel::RB4porfolhaClick() { resize(RB4porfolha->isChecked() ? 374 : 732, height()); }

void EmissionPanel::ButtonCorDezenaClick() {
    // The dialog opens on the current colour, so a Cancel stores that same colour again.
    int chosen = int(state_.services.dialogs->chooseColor(quint32(fontColour_)));
    setSampleFontColour(chosen);
    storeSetting("CorDezena", chosen);
}

void EmissionPanel::ButtonCorFundoClick() {
    // Neither choice is ticked when the panel appears, so either one runs its rule.
    for (QRadioButton* r : {RBTrans, RBDefCor}) {
        // An exclusive radio button cannot be unticked by setChecked(false); exclusivity is lifted
        // for the moment so both end unticked.
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
    }
    PanelTans->show();
    PanelTans->raise();
}

// The choice is hidden after storing, uncovering the two colour buttons again.
void EmissionPanel::RBTransClick() {
    setSampleBackground(kNoColour);
    storeSetting("CorFundo", kNoColour);
    PanelTans->hide();
}

// Like the digit colour, whatever the dialog returns is shown and stored at once.
void EmissionPanel::RBDefCorClick() {
    int chosen = int(state_.services.dialogs->chooseColor(quint32(fillColour_)));
    setSampleBackground(chosen);
    storeSetting("CorFundo", chosen);
    PanelTans->hide();
}

// The two chance boxes' places are stored in Panel1's coordinates. The panel is hidden first, and
// with TablePre closed or empty nothing is stored.
void EmissionPanel::ButtonCancelaClick() {
    hide();
    qv::Table& pre = state_.tables.TablePre;
    if (!pre.isOpen() || pre.recordCount() == 0) return;
    pre.edit();
    pre.setValue("ChanceALeft", BQuadro1->x());
    pre.setValue("ChanceATop", BQuadro1->y());
    pre.setValue("ChanceBLeft", BQuadro2->x());
    pre.setValue("ChanceBTop", BQuadro2->y());
    pre.post();
}

// Both texts must read as whole numbers before any base is selected; the first that fails is
// quoted in the message and nothing else changes.
void EmissionPanel::ButtonAlteraClick() {
    qv::DialogService& dialogs = *state_.services.dialogs;
    int month = 0;
    int year = 0;
    for (auto [edit, value] : {std::pair{EditMes, &month}, std::pair{EditAno, &year}}) {
        if (!readWholeNumber(edit->text(), value)) {
            dialogs.information(QString("'%1' não é um número inteiro válido.").arg(edit->text()), "Erro");
            return;
        }
    }
    // With the main window as host, state_.period changes only when the selection succeeds, so
    // after a failure the edits return to the period still in use.
    if (!host_.SelecionaBase(month, year))
        dialogs.information("O Sistema não conseguiu carregar a base de dados.", "Ops!");
    const QString period = state_.period;
    // The month is taken as the period text's first two characters and the year as four characters
    // from the fourth.
    EditMes->setText(period.mid(0, 2));
    EditAno->setText(period.mid(3, 4));
}

void EmissionPanel::ButtonFundoClick() { host_.showBackgroundPanel(); }

// The grasped point is kept in MouseDownSpot. The mouse grab keeps moves and the release coming to
// this box even once the pointer leaves it. raise puts the box above the other box and the
// picture.
void EmissionPanel::BQuadro1MouseDown(QPushButton* sender, Qt::MouseButton, int x, int y) {
    // Any mouse button starts a drag.
    dragged_ = sender;
    sender->raise();
    sender->grabMouse();
    Capturing = true;
    MouseDownSpot = QPoint(x, y);
}

// Shifting the box by the pointer's distance from the grasped point brings that point back under
// it: grasped at (10, 20) and seen at (15, 22), the box moves 5 right and 2 down.
void EmissionPanel::moveDragged(int x, int y) {
    // The point grasped stays under the mouse; the box may leave the preview.
    dragged_->move(dragged_->x() + x - MouseDownSpot.x(), dragged_->y() + y - MouseDownSpot.y());
}

void EmissionPanel::BQuadro1MouseMove(QPushButton*, int x, int y) {
    if (!Capturing || !dragged_) return;
    moveDragged(x, y);
}

// The release ends the grab and places the box once more at the release point, where
// ButtonCancelaClick later reads it.
void EmissionPanel::BQuadro1MouseUp(QPushButton*, Qt::MouseButton, int x, int y) {
    if (!Capturing || !dragged_) return;
    dragged_->releaseMouse();
    Capturing = false;
    moveDragged(x, y);
}

bool EmissionPanel::eventFilter(QObject* watched, QEvent* event) {
    // Only the two chance boxes are handled. Consuming every mouse event of theirs keeps the push
    // button from ever seeing a press, and a double click starts a drag just as a press does.
    auto* box = qobject_cast<QPushButton*>(watched);
    if (box && (box == BQuadro1 || box == BQuadro2)) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick: {
                auto* m = static_cast<QMouseEvent*>(event);
                QPoint at = m->position().toPoint();
                BQuadro1MouseDown(box, m->button(), at.x(), at.y());
                return true;
            }
            case QEvent::MouseMove: {
                QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
                BQuadro1MouseMove(box, at.x(), at.y());
                return true;
            }
            case QEvent::MouseButtonRelease: {
                auto* m = static_cast<QMouseEvent*>(event);
                QPoint at = m->position().toPoint();
                BQuadro1MouseUp(box, m->button(), at.x(), at.y());
                return true;
            }
            default:
                break;
        }
    }
    return QFrame::eventFilter(watched, event);
}
