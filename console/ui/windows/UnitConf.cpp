/*
 * Runs the card check window: a white panel with a card-number field, a validation line, two
 * five-by-five grids of number cells (chance A and chance B) and a print button. Each activation
 * from another window of the program resets the panel through FormActivate. Enter in the field
 * runs checkCard, which reads the card's fifty numbers from BaseCartelas, checks the card against
 * TableVali, paints drawn numbers red and copies the same line and numbers into FormRelConf. The
 * print button then previews that report.
 */
#include "windows/UnitConf.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "BaseCartelas.h"
#include "SystemState.h"
#include "desktop/Keyboard.h"
#include "desktop/WindowActivation.h"
#include "reports/UnitRelConf.h"
#include "widgets/FontMap.h"
#include "widgets/Palette.h"

// Null until the window is created; the rest of the program reaches the window through this
// pointer.
TFormConf* FormConf = nullptr;

namespace {

using qv::kLight;
using qv::kNavy;
using qv::kRed;

// The background colour only shows on widgets that fill their background, as every cell does.
void setCellLook(QLabel* cell, const QColor& font, const QColor& background) {
    QPalette p = cell->palette();
    p.setColor(QPalette::WindowText, font);
    p.setColor(QPalette::Window, background);
    cell->setPalette(p);
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, const QFont& font, int x,
                  int y) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(font);
    l->adjustSize();
    l->move(x, y);
    return l;
}

// "C1".."C5" over the five columns of one grid.
QFrame* makeStrip(QWidget* parent, const QString& name, int x, int y) {
    // Five 37-pixel labels at 40-pixel steps end at 4*40+37 = 197, the strip's width; label names
    // join the strip name and column, e.g. "PanelTitAC3".
    auto* strip = new QFrame(parent);
    strip->setObjectName(name);
    strip->setGeometry(x, y, 197, 28);
    strip->setAutoFillBackground(true);
    QPalette p = strip->palette();
    p.setColor(QPalette::Window, kLight);
    strip->setPalette(p);
    for (int c = 0; c < 5; ++c) {
        auto* l = new QLabel(QString("C%1").arg(c + 1), strip);
        l->setObjectName(QString("%1C%2").arg(name).arg(c + 1));
        l->setFont(qv::fontPt("MS Sans Serif", 12, true));
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(c * 40, 0, 37, 28);
    }
    return strip;
}

// Trimmed of blanks and control characters at both ends.
QString trimmedCardText(const QString& text) {
    // Any code unit at or below 0x20 counts as blank, so " 12\r\n" gives "12" and an all-blank
    // text gives an empty string.
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 0x20) ++b;
    while (e > b && text[e - 1].unicode() <= 0x20) --e;
    return text.mid(b, e - b);
}

}  // namespace

TFormConf::TFormConf(qv::SystemState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName("FormConf");
    qv::closesOnEsc(this);  // as the previews and pictures close on Esc
    qv::followWindowActivation();
    setWindowTitle("Confere cartela");
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(464, 353);

    PanelConf = new QFrame(this);
    PanelConf->setObjectName("PanelConf");
    PanelConf->setGeometry(0, 0, 464, 353);
    PanelConf->setAutoFillBackground(true);
    QPalette white = PanelConf->palette();
    white.setColor(QPalette::Window, Qt::white);
    PanelConf->setPalette(white);
    PanelConf->hide();  // until the first activation

    Label1 = makeLabel(PanelConf, "Label1", "Cartela", qv::fontPt("MS Sans Serif", 12, true), 12, 14);
    EditConf = new QLineEdit(PanelConf);
    EditConf->setObjectName("EditConf");
    EditConf->setFont(qv::fontPt("MS Sans Serif", 12, true));
    EditConf->setGeometry(88, 10, 72, 26);
    // Never consumed: the field still handles the key.
    qv::onFieldKey(EditConf, [this](QChar key) { EditConfKeyPress(key); });
    LabelVal = new QLabel(PanelConf);
    LabelVal->setObjectName("LabelVal");
    LabelVal->setFont(qv::fontPt("MS Sans Serif", 12, true));
    LabelVal->setGeometry(172, 10, 280, 26);

    Label2 = makeLabel(PanelConf, "Label2", "Chance A", qv::fontPt("MS Sans Serif", 12, true), 12, 50);
    Label8 = makeLabel(PanelConf, "Label8", "Chance B", qv::fontPt("MS Sans Serif", 12, true), 244, 50);

    const int gridLeft[2] = {12, 244};
    makeStrip(PanelConf, "PanelTitA", gridLeft[0], 72);
    makeStrip(PanelConf, "PanelTitB", gridLeft[1], 72);
    for (int i = 1; i <= 50; ++i) {
        // Numbers run down the columns: for i = 32, chance is 1 and k is 6, giving cell "D7" at x
        // = 244+40 = 284, y = 104+37 = 141 (second column, second row of chance B).
        const int chance = (i - 1) / 25, k = (i - 1) % 25;
        auto* c = new QLabel(PanelConf);
        c->setObjectName(QString("%1%2").arg(chance == 0 ? "C" : "D").arg(k + 1));
        c->setGeometry(gridLeft[chance] + (k / 5) * 40, 104 + (k % 5) * 37, 37, 34);
        c->setFont(qv::fontPx("Arial", 24, true));
        c->setAlignment(Qt::AlignCenter);
        c->setFrameStyle(QFrame::Panel | QFrame::Raised);
        c->setAutoFillBackground(true);
        setCellLook(c, kNavy, kLight);
        cells_[i - 1] = c;
    }

    BitBtn1 = new QPushButton("Imprime", PanelConf);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setFont(qv::fontPt("MS Sans Serif", 10, true));
    BitBtn1->setGeometry(352, 308, 100, 34);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormConf::BitBtn1Click);
}

// Any index outside 1..50 gives nullptr.
QLabel* TFormConf::cell(int i) const { return i >= 1 && i <= 50 ? cells_[i - 1] : nullptr; }

void TFormConf::ButtonConfClick() {
    // Only the cell texts are emptied here; the colours, the field and the validation line are
    // reset by FormActivate when the window is activated.
    for (QLabel* c : cells_) c->clear();
    qv::bringToFront(this);
    EditConf->setFocus();
}

void TFormConf::FormActivate() {
    EditConf->clear();
    LabelVal->clear();
    for (QLabel* c : cells_) {
        c->clear();
        setCellLook(c, kNavy, kLight);
    }
    PanelConf->show();
    EditConf->setFocus();
}

void TFormConf::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A switch from another window of the program; not a return from a message box or another program.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && qv::activatedFromOtherWindow(this))
        FormActivate();
}

void TFormConf::EditConfKeyPress(QChar key) {
    // Every key first empties the validation line, so it only ever describes the last Enter.
    LabelVal->clear();
    if (key != QChar(13)) return;
    checkCard();
}

void TFormConf::checkCard() {
    const QString typed = trimmedCardText(EditConf->text());
    bool ok = false;
    const int n = typed.toInt(&ok, 10);
    // Text that is not a whole number, or falls outside 1..kCardCount, returns here without
    // changing the cells or the report.
    if (!ok || n < 1 || n > kCardCount) return;

    const RegistroCartela& record = BaseCartelas[n];
    qv::Table& vali = state_.tables.TableVali;
    const bool validated = vali.isOpen() && vali.locate("Numero", n);
    LabelVal->setText(validated ? "Cartela concorrendo" : "Cartela NÃO validada");

    // The report is filled in step with the display, so "Imprime" prints the card shown last.
    FormRelConf->setCardLine(typed);
    for (int i = 1; i <= 50; ++i) {
        // The record holds two characters per number, chance A first: i = 26 reads characters 50
        // and 51, the first number of chance B, and "07" becomes 7 for the draw check.
        const QString s = QString::fromLatin1(record.text + 2 * (i - 1), 2);
        const bool drawn = state_.draw.drawn(s.toInt());
        QLabel* c = cells_[i - 1];
        c->setText(s);
        QPalette p = c->palette();
        // Only the text colour changes; the background stays as FormActivate set it.
        p.setColor(QPalette::WindowText, drawn ? kRed : kNavy);
        c->setPalette(p);
        FormRelConf->setNumber(i, s, drawn);
    }
}

// Previews whatever the last successful check put into FormRelConf.
void TFormConf::BitBtn1Click() { FormRelConf->preview(); }
