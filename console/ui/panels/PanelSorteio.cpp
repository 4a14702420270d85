/*
 * Builds and runs the draw screen: a grid of clickable ball labels, ten per row, and a last-ten
 * strip with a draw-order text that can be laid over it. It also holds the counters, the
 * prize-type boxes and the winners list. Every way of marking a ball, a click on its label or the
 * random draw, ends in P1Click. P1Click toggles the ball in the shared draw state, writes or
 * removes its history row, refreshes the counters, strip and order text, may show the ball's
 * picture and play its sound, and then runs ConfereGanhadoras. The winner check reads the prize
 * boxes, records winners through the tables and may rewrite the boxes. ButtonOKTSorClick opens the
 * panel and resets the draw before any ball is marked.
 */
#include "panels/PanelSorteio.h"

#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>

#include "DrawRecords.h"
#include "SystemState.h"
#include "desktop/Keyboard.h"
#include "panels/DrawWidgets.h"
#include "panels/PanelHost.h"
#include "widgets/FontMap.h"
#include "widgets/Palette.h"
#include "widgets/WinnersList.h"

namespace {

using qv::kFuchsia;
using qv::kMemoYellow;
using qv::kNavy;
using qv::kRed;
using qv::kSkyBlue;
using qv::kTeal;
using qv::kYellow;

// Prefix of the draw-order text: clearDisplays resets LabelOrdem to it, and P1Click appends each
// caption directly after it with no space between.
const char* const kOrderStart = "Ordem do sorteio:";
// Text of a disabled box: greyer than black, still about 6:1 against the sky blue.
const QColor kDisabledText(64, 64, 64);
// The pause before an enlarged picture: 6 millionths of a day.
constexpr int kPicturePauseMs = 518;

// Asked before a restart; answering No leaves the draw untouched.
const char* const kRestartQuestion = "Reiniciar o sorteio deleta as cartelas ganhadoras até agora. Confirma?";
const char* const kRestartCaption = "Reiniciar o sorteio";
// Offered when the picture box is ticked and the probe picture is missing; Yes opens the picture
// archive in the browser.
const char* const kPicturesQuestion =
    "Não detectamos os 50 arquivos de imagens das pedras. Veja se já não baixou o  Imagens50.zip. Se não, "
    "clique em Sim para baixar. Depois descompacte o os arquivos de imagem im01.jpg a im50.jpg na pasta onde "
    "está o programa";
const char* const kPicturesCaption = "Baixar arquivos de imagens das pedras";
const char* const kSoundsQuestion =
    "Não detectamos os 50 arquivos de som das pedras. Veja se já não baixou o Sons50.zip. Se não clique em "
    "Sim para baixar.  Depois descompacte o os arquivos de som sp01.wav a sp50.wav na pasta onde está o "
    "programa";
const char* const kSoundsCaption = "Baixar arquivos de sons das pedras";

using qv::setTextColour;

// Looks the name up in the working folder, not the process's current directory; a directory with
// that name counts as missing.
bool fileExists(const QString& name) { return QFileInfo(qv::workingFilePath(name)).isFile(); }

// Why a picture could not be read, in the operator's words (Qt's own text is English).
QString pictureProblem(const QImageReader& reader) {
    // Both open failures share one text; UnknownError, like any code not listed, falls through to
    // the generic sentence after the switch.
    switch (reader.error()) {
        case QImageReader::FileNotFoundError:
        case QImageReader::DeviceError:
            return "o arquivo não pode ser aberto";
        case QImageReader::UnsupportedFormatError:
            return "o arquivo não está num formato de imagem reconhecido";
        case QImageReader::InvalidDataError:
            return "os dados da imagem estão danificados ou incompletos";
        case QImageReader::UnknownError:
            break;
    }
    return "o arquivo não contém uma imagem legível";
}

// Diameter and font height of the last-ten circles, latest first.
constexpr int kCircle[10][2] = {{120, 100}, {90, 67}, {75, 56}, {65, 48}, {58, 41},
                                {50, 40},   {48, 37}, {46, 35}, {43, 33}, {40, 29}};

}  // namespace

// Build order matters: buildFollowUp creates PanelAcompanha and ButtonSorteia, which
// buildPrizeBoxes and buildPicturePanel then use. The panel starts hidden until ButtonOKTSorClick
// shows it.
DrawPanel::DrawPanel(qv::SystemState& state, PanelHost& host, QWidget* parent)
    : QFrame(parent), state_(state), host_(host) {
    qv::setupPanel(this, "PanelSorteio", {954, 638}, qv::kSkyBlue, false);

    buildBalls();
    buildWinnersList();
    buildFollowUp();
    buildPrizeBoxes();
    buildPicturePanel();

    hide();
}

// Lays the balls out on a 66-pixel pitch. Ball 23 goes to column 22 % 10 = 2 and row 22 / 10 = 2,
// so it sits at (138, 138). Each label hands itself to P1Click, which finds the ball number by
// searching P.
void DrawPanel::buildBalls() {
    PanelPedras = new QFrame(this);
    PanelPedras->setObjectName("PanelPedras");
    PanelPedras->setGeometry(4, 4, 666, 336);
    qv::setBackground(PanelPedras, kTeal);
    const QFont font = qv::fontPx("Arial", 37, true);
    for (int b = 1; b <= qv::kBalls; ++b) {
        auto* p = new ClickLabel(qv::ballCaption(b), PanelPedras);
        p->setObjectName(QString("P%1").arg(b));
        p->setGeometry(6 + 66 * ((b - 1) % 10), 6 + 66 * ((b - 1) / 10), 60, 60);
        p->setAlignment(Qt::AlignCenter);
        p->setFrameStyle(QFrame::Panel | QFrame::Raised);
        p->setFont(font);
        qv::setBackground(p, kYellow);
        setTextColour(p, kNavy);
        p->setCursor(Qt::PointingHandCursor);
        connect(p, &ClickLabel::clicked, this, [this, p] { P1Click(p); });
        // Index 0 of P stays null; every loop over the balls runs from 1.
        P[size_t(b)] = p;
    }
}

void DrawPanel::buildWinnersList() {
    CheckCV = new QCheckBox("Apresenta cart. ganhadoras", this);
    CheckCV->setObjectName("CheckCV");
    CheckCV->setGeometry(678, 6, 270, 20);
    // Starts ticked, so by default a new winner opens the winners window (see ConfereGanhadoras).
    CheckCV->setChecked(true);
    connect(CheckCV, &QCheckBox::toggled, this, &DrawPanel::CheckCVClick);

    auto* heading = new QLabel("Cartelas sorteadas", this);
    heading->setObjectName("LabelCartelasSorteadas");
    heading->setFont(qv::fontPx("Arial", 16, true));
    heading->setGeometry(678, 28, 270, 20);

    // The operator reads the winners here: nothing is typed into it, and Tab moves on.
    Memo1 = new WinnersList(this);
    Memo1->setObjectName("Memo1");
    Memo1->setGeometry(678, 50, 270, 290);
    Memo1->setFont(qv::fontPx("Arial", 19));
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette pal = Memo1->palette();
    pal.setColor(QPalette::Base, kMemoYellow);
    pal.setColor(QPalette::Text, Qt::black);
    Memo1->setPalette(pal);
}

// Builds the lower frame: the last-ten strip and its overlay, the counters, the draw button, the
// restart, end and card-check buttons, the media boxes and the base-period label.
void DrawPanel::buildFollowUp() {
    PanelAcompanha = new QFrame(this);
    PanelAcompanha->setObjectName("PanelAcompanha");
    PanelAcompanha->setGeometry(4, 344, 946, 274);
    PanelAcompanha->setFrameStyle(QFrame::Panel | QFrame::Raised);

    // The last-ten strip, the latest ball at the left in the largest circle.
    Panel54 = new QFrame(PanelAcompanha);
    Panel54->setObjectName("Panel54");
    Panel54->setGeometry(4, 4, 651, 128);
    qv::setBackground(Panel54, kTeal);
    static const char* const names[10] = {"LabelUltima", "LabelA", "LabelB", "LabelC", "LabelD",
                                          "LabelE",      "LabelF", "LabelG", "LabelH", "LabelI"};
    // Circles sit side by side with a one-pixel gap and are centred vertically in the 128-pixel
    // strip. The first (d = 120) is at x = 4, y = 4; the second (d = 90) is at x = 125, y = 19.
    // The tenth starts at x = 608 and ends at 647, inside the 651-wide strip.
    int x = 4;
    for (int i = 0; i < 10; ++i) {
        const int d = kCircle[i][0];
        auto* c = new BallCircle(d, kCircle[i][1], Panel54);
        c->setObjectName(names[i]);
        c->move(x, (128 - d) / 2);
        x += d + 1;
        // Circle 0 shows the latest ball. Circles 1 to 9 go to LabelsAI[0..8], which
        // refreshLastTen fills with the 2nd to the 10th latest.
        if (i == 0)
            LabelUltima = c;
        else
            LabelsAI[size_t(i - 1)] = c;
    }
    // The link sits in the strip's lower right corner. A click on it or on the order text runs the
    // same toggle of the overlay.
    LabelMostraOrdem = new ClickLabel("Mostrar todas ...", Panel54);
    LabelMostraOrdem->setObjectName("LabelMostraOrdem");
    LabelMostraOrdem->setToolTip("Mostra todas ");
    LabelMostraOrdem->setFont(qv::fontPx("Arial", 13, true));
    setTextColour(LabelMostraOrdem, kYellow);
    LabelMostraOrdem->setCursor(Qt::PointingHandCursor);
    LabelMostraOrdem->setGeometry(540, 106, 107, 18);
    LabelMostraOrdem->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(LabelMostraOrdem, &ClickLabel::clicked, this, &DrawPanel::LabelMostraOrdemClick);

    // The draw-order text lies exactly over the strip.
    PanelOrdem = new QFrame(PanelAcompanha);
    PanelOrdem->setObjectName("PanelOrdem");
    PanelOrdem->setGeometry(Panel54->geometry());
    qv::setBackground(PanelOrdem, kFuchsia);
    LabelOrdem = new ClickLabel(kOrderStart, PanelOrdem);
    LabelOrdem->setObjectName("LabelOrdem");
    LabelOrdem->setGeometry(5, 5, 641, 113);
    qv::setBackground(LabelOrdem, kYellow);
    LabelOrdem->setFont(qv::fontPx("Arial", 19));
    LabelOrdem->setWordWrap(true);
    LabelOrdem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(LabelOrdem, &ClickLabel::clicked, this, &DrawPanel::LabelMostraOrdemClick);
    // Hidden at first; LabelMostraOrdemClick flips its visibility.
    PanelOrdem->hide();

    // Counters and the random draw, right of the strip.
    auto caption = [this](const char* name, const QString& text, int x, int y) {
        auto* l = new QLabel(text, PanelAcompanha);
        l->setObjectName(name);
        l->setFont(qv::fontPx("Arial", 16, true));
        l->setGeometry(x, y, 130, 20);
        return l;
    };
    auto counter = [this](const char* name, const QString& text, int x, int y) {
        auto* l = new QLabel(text, PanelAcompanha);
        l->setObjectName(name);
        l->setFont(qv::fontPx("Arial", 32, true));
        setTextColour(l, kNavy);
        l->setGeometry(x, y, 130, 38);
        return l;
    };
    // The counters start at 0 drawn and 50 left; refreshCounters later rewrites both from
    // QtdeSorteadas.
    LabelSor = caption("LabelSor", "Sorteadas", 666, 6);
    LabelSorteadas = counter("LabelSorteadas", "0", 666, 26);
    LabelRes = caption("LabelRes", "Restam", 806, 6);
    LabelRestam = counter("LabelRestam", "50", 806, 26);
    ButtonSorteia = new QPushButton("Sortear pedra", PanelAcompanha);
    ButtonSorteia->setObjectName("ButtonSorteia");
    ButtonSorteia->setGeometry(666, 72, 272, 58);
    ButtonSorteia->setFont(qv::fontPx("Arial", 21, true));
    connect(ButtonSorteia, &QPushButton::clicked, this, &DrawPanel::ButtonSorteiaClick);

    // Restart, end, card check and the media boxes.
    auto button = [this](const char* name, const QString& text, int y) {
        auto* b = new QPushButton(text, PanelAcompanha);
        b->setObjectName(name);
        b->setGeometry(486, y, 170, 30);
        return b;
    };
    ButtonRei = button("ButtonRei", "Reinicia o sorteio", 138);
    ButtonFim = button("ButtonFim", "Encerra o sorteio", 172);
    ButtonConf = button("ButtonConf", "Confere cartela", 206);
    connect(ButtonRei, &QPushButton::clicked, this, &DrawPanel::ButtonReiClick);
    connect(ButtonFim, &QPushButton::clicked, this, &DrawPanel::ButtonFimClick);
    // The card check belongs to the host, not to this panel.
    connect(ButtonConf, &QPushButton::clicked, this, [this] { host_.ButtonConfClick(); });

    CheckSom = new QCheckBox("Som", PanelAcompanha);
    CheckSom->setObjectName("CheckSom");
    CheckSom->setGeometry(488, 242, 70, 22);
    CheckImagem = new QCheckBox("Imagem", PanelAcompanha);
    CheckImagem->setObjectName("CheckImagem");
    CheckImagem->setGeometry(566, 242, 90, 22);
    // Ticking either media box looks for its files and may offer a download; unticking does
    // nothing, because both handlers return at once when their box is clear.
    connect(CheckSom, &QCheckBox::toggled, this, &DrawPanel::ButtonBaixaSonsClick);
    connect(CheckImagem, &QCheckBox::toggled, this, &DrawPanel::ButtonBaixaImagensClick);

    // The period of the card base.
    auto* using_ = new QLabel("Usando a base de dados de", PanelAcompanha);
    using_->setObjectName("LabelUsandoBase");
    using_->setFont(qv::fontPx("Arial", 13, true));
    using_->setGeometry(666, 146, 270, 18);
    LabelBaseSorteio = new QLabel("Indefinida", PanelAcompanha);
    LabelBaseSorteio->setObjectName("LabelBaseSorteio");
    LabelBaseSorteio->setFont(qv::fontPx("Arial", 32, true));
    LabelBaseSorteio->setGeometry(666, 166, 270, 40);
}

// Builds the prize-type frame: one box per column, an any-column box, a button that clears both,
// the two-to-four-column boxes and the fixed full-card box.
void DrawPanel::buildPrizeBoxes() {
    // The heading stands left of the prize panel, on two lines so that both fit beside the
    // restart and end buttons.
    auto* heading = new QLabel("Tipos de sorteio ", PanelAcompanha);
    heading->setObjectName("LabelTiposSorteio");
    heading->setFont(qv::fontPx("Arial", 16, true));
    heading->setWordWrap(true);
    heading->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    heading->setGeometry(8, 140, 82, 44);

    PanelCols = new QFrame(PanelAcompanha);
    PanelCols->setObjectName("PanelCols");
    PanelCols->setGeometry(94, 138, 384, 120);
    PanelCols->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    auto box = [this](const QString& name, const QString& text, int x, int y, int w) {
        auto* b = new QCheckBox(text, PanelCols);
        b->setObjectName(name);
        b->setGeometry(x, y, w, 22);
        return b;
    };
    // Five column boxes on a 22-pixel pitch. Each is ticked before its signal is connected, so
    // construction runs no box rule.
    for (int c = 1; c <= 5; ++c) {
        QCheckBox* b =
            box(QString("CBColuna%1").arg(c), QString("Coluna %1").arg(c), 6, 6 + 22 * (c - 1), 92);
        b->setChecked(true);
        connect(b, &QCheckBox::toggled, this, [this, c] { CBColunaClick(c); });
        CBColuna[size_t(c)] = b;
    }
    CBQualquer = box("CBQualquer", "Qualquer coluna", 104, 6, 145);
    connect(CBQualquer, &QCheckBox::toggled, this, &DrawPanel::CBQualquerClick);
    BitBtn3 = new QPushButton("Não sorteia coluna", PanelCols);
    BitBtn3->setObjectName("BitBtn3");
    BitBtn3->setGeometry(104, 34, 145, 28);
    connect(BitBtn3, &QPushButton::clicked, this, &DrawPanel::BitBtn3Click);

    auto* line = new QFrame(PanelCols);
    line->setObjectName("LinhaCols");
    line->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    line->setGeometry(256, 6, 4, 108);

    // CBColunas uses indexes 2 to 4 only. Those boxes start unticked and have no rule of their
    // own.
    for (int n = 2; n <= 4; ++n) {
        CBColunas[size_t(n)] =
            box(QString("CB%1Colunas").arg(n), QString("%1 colunas").arg(n), 268, 6 + 22 * (n - 2), 110);
    }
    CheckBox1 = box("CheckBox1", "Cartela cheia", 268, 72, 110);
    CheckBox1->setChecked(true);
    // prizeBoxes never reads this box; it only shows that the full card always counts.
    CheckBox1->setEnabled(false);
    // Disabled, but its text stays readable on the sky blue (the style's grey nearly vanishes).
    QPalette cheia = CheckBox1->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        cheia.setColor(QPalette::Disabled, role, kDisabledText);
    CheckBox1->setPalette(cheia);
}

// The picture frame is a child of the panel's parent, not of the panel, so it can cover the whole
// area above the draw panel. It relies on the constructor having been given a parent.
void DrawPanel::buildPicturePanel() {
    PanelImagem = new QFrame(parentWidget());
    PanelImagem->setObjectName("PanelImagem");
    PanelImagem->setGeometry(4, 4, 958, 611);
    qv::setBackground(PanelImagem, Qt::black);
    auto* picture = new ClickLabel(PanelImagem);
    picture->setObjectName("Imagem");
    picture->setGeometry(0, 0, 958, 611);
    // Scaled contents stretch every picture to 958 by 611, whatever its own proportions.
    picture->setScaledContents(true);
    connect(picture, &ClickLabel::clicked, this, &DrawPanel::ImagemClick);
    Imagem = picture;
    // The closing keys run ImagemClick, the same hide that a click on the picture does.
    qv::closesOnKeys(PanelImagem, [this] { ImagemClick(); });
    PanelImagem->hide();
    // The picture stays until the next ball, which a press of "Sortear pedra" draws: from the
    // keyboard too, while the picture covers it.
    qv::keysReachUnder(ButtonSorteia, PanelImagem);
}

// ---- opening, restart, end

void DrawPanel::ButtonOKTSorClick() {
    // Opening order: hide the host's menus, show and raise the panel, then reset the draw, zero
    // the host's winner count and restore the default prize boxes.
    host_.EscondeMenus();
    show();
    raise();
    // The focus may have stayed on a control of the main screen, now under the panel.
    ButtonSorteia->setFocus();
    ButtonManualClick();
    host_.clearWinnersCount();
    setPrizeDefaults();
}

// Rebuilds the draw records from the validated cards, then clears every drawn mark and repaints
// all balls navy. Cards that buildDrawRecords reports as left out are listed in one message, after
// the tables are opened for the draw.
void DrawPanel::ButtonManualClick() {
    qv::DrawState& st = state_.draw;
    const std::vector<qv::ValidatedCard> leftOut =
        qv::buildDrawRecords(qv::readValidatedCards(state_.tables.TableVali), st);
    // Zeroed before clearDisplays so the counters read 0 and 50.
    st.QtdeSorteadas = 0;
    clearDisplays();
    for (int b = 1; b <= qv::kBalls; ++b) st.PedraSorteada[size_t(b)] = false;
    for (int b = 1; b <= qv::kBalls; ++b) paintBall(b);
    state_.tables.drawOpening();
    if (!leftOut.empty())
        state_.services.dialogs->information(qv::leftOutMessage(leftOut), qv::kLeftOutCaption);
}

// Unlike opening, a restart does not rebuild the draw records. It clears the balls through
// clearBalls, then resets the boxes, the displays, the ball colours and the host's winner count.
void DrawPanel::ButtonReiClick() {
    if (!state_.services.dialogs->question(kRestartQuestion, kRestartCaption, false)) return;
    qv::DrawState& st = state_.draw;
    qv::clearBalls(st);
    setPrizeDefaults();
    clearDisplays();
    for (int b = 1; b <= qv::kBalls; ++b) paintBall(b);
    state_.tables.drawRestart();
    host_.clearWinnersCount();
}

// Closes the draw in the tables before hiding. The order label is hidden too, and the next
// clearDisplays shows it again.
void DrawPanel::ButtonFimClick() {
    state_.tables.drawEnd();
    hide();
    LabelOrdem->hide();
    host_.MostraMenus();
}

// The defaults are all five columns, no any-column prize and no multi-column prizes. Each
// setChecked emits toggled, so the box rules run as well. Clearing CBQualquer first means its rule
// returns at once rather than clearing the columns.
void DrawPanel::setPrizeDefaults() {
    CBQualquer->setChecked(false);
    for (int c = 1; c <= 5; ++c) CBColuna[size_t(c)]->setChecked(true);
    for (int n = 2; n <= 4; ++n) CBColunas[size_t(n)]->setChecked(false);
}

// Counters to "0" and "50", the strip, the list and the order text emptied.
void DrawPanel::clearDisplays() {
    // refreshCounters reads QtdeSorteadas, so every caller zeroes or clears the draw state first.
    refreshCounters();
    LabelUltima->clear();
    for (BallCircle* l : LabelsAI) l->clear();
    Memo1->clear();
    LabelOrdem->setText(kOrderStart);
    // Shown again in case ButtonFimClick hid it.
    LabelOrdem->show();
}

// ---- the ball toggle

void DrawPanel::paintBall(int ball) {
    // Drawn balls get red text and undrawn ones navy; the yellow background never changes.
    setTextColour(P[size_t(ball)], state_.draw.drawn(ball) ? kRed : kNavy);
}

void DrawPanel::refreshCounters() {
    LabelSorteadas->setText(QString::number(state_.draw.QtdeSorteadas));
    LabelRestam->setText(QString::number(qv::kBalls - state_.draw.QtdeSorteadas));
}

void DrawPanel::refreshLastTen() {
    const QStringList latest = qv::latestBalls(state_.tables.TableOrd, 10);
    // QStringList::value gives a blank past the end, so with three balls drawn the last seven
    // circles are cleared.
    LabelUltima->setText(latest.value(0));
    for (int i = 0; i < 9; ++i) LabelsAI[size_t(i)]->setText(latest.value(i + 1));
}

// Finds the ball by comparing sender with each label. Any other sender, such as ButtonSorteia,
// falls back to PedraEscolhida. An out-of-range result returns with nothing changed.
void DrawPanel::P1Click(QObject* sender) {
    qv::DrawState& st = state_.draw;
    int ball = 0;
    for (int b = 1; b <= qv::kBalls && !ball; ++b)
        if (P[size_t(b)] == sender) ball = b;
    if (!ball) ball = st.PedraEscolhida;
    if (ball < 1 || ball > qv::kBalls) return;
    const QString caption = P[size_t(ball)]->text();

    // Any picture still shown is hidden first, even when the click unmarks a ball.
    PanelImagem->hide();
    // A click on an undrawn ball marks it. A click on a drawn ball unmarks it, with no picture or
    // sound, and puts a "-" before its caption in the order text.
    const bool marking = !st.drawn(ball);
    bool showPicture = false;
    if (marking) {
        const QString picture = "im" + caption + ".jpg";
        // The picture is read only when its box is ticked and the file exists; a missing file just
        // skips the picture.
        if (CheckImagem->isChecked() && fileExists(picture)) {
            QImageReader reader(qv::workingFilePath(picture));
            const QImage image = reader.read();
            if (image.isNull()) {
                // The ball stays as it was: no sound, no check.
                state_.services.dialogs->information(
                    QString("A imagem \"%1\" não pode ser lida: %2.").arg(picture, pictureProblem(reader)),
                    "Imagem da pedra");
                return;
            }
            Imagem->setPixmap(QPixmap::fromImage(image));
            showPicture = true;
        }
        if (CheckSom->isChecked()) {
            const QString own = "sp" + caption + ".wav";
            // Plays the ball's own sound if it exists, else the shared sompedra.wav, and does so
            // before the mark is set.
            state_.services.sound->play(fileExists(own) ? own : QString("sompedra.wav"));
        }
    }

    qv::toggleBall(st, ball);
    paintBall(ball);
    // Marking appends a history row stamped with the clock's time; unmarking removes that ball's
    // row. refreshLastTen reads TableOrd, so an unmarked ball leaves the strip.
    if (marking)
        qv::addHistoryRow(state_.tables.TableOrd, caption, state_.services.clock->now());
    else
        qv::removeHistoryRow(state_.tables.TableOrd, caption);
    refreshCounters();
    refreshLastTen();
    // The order text only ever grows. With caption A marked, then B, then B unmarked, it reads
    // "Ordem do sorteio:A B -B ".
    LabelOrdem->setText(LabelOrdem->text() + (marking ? "" : "-") + caption + " ");

    // The panel is raised and the pause runs before the frame is placed and shown. The geometry is
    // set again on every show.
    if (showPicture) {
        PanelImagem->raise();
        state_.services.clock->pauseWithoutDispatch(kPicturePauseMs);
        PanelImagem->setGeometry(4, 4, 958, 611);
        PanelImagem->show();
    }
    // The winner check runs after every toggle, whether it marks or unmarks.
    ConfereGanhadoras();
}

void DrawPanel::ButtonSorteiaClick() {
    qv::DrawState& st = state_.draw;
    // With every ball drawn there is nothing left to pick.
    if (st.QtdeSorteadas >= qv::kBalls) return;
    state_.services.random->reseedFromClock();
    // Picks a rank among the undrawn balls and takes the ball of that rank. With 47 of 50 drawn,
    // the call is uniform(1, 3).
    const int k = state_.services.random->uniform(1, qv::kBalls - st.QtdeSorteadas);
    const int ball = qv::kthUndrawnBall(st, k);
    // A zero from kthUndrawnBall ends the draw with nothing changed.
    if (!ball) return;
    st.PedraEscolhida = ball;
    // ButtonSorteia is no ball label, so P1Click takes the ball from PedraEscolhida.
    P1Click(ButtonSorteia);
}

void DrawPanel::LabelMostraOrdemClick() {
    // Raised first so the overlay lies above the strip once visible; each call flips its
    // visibility.
    PanelOrdem->raise();
    PanelOrdem->setVisible(PanelOrdem->isHidden());
}

void DrawPanel::ImagemClick() { PanelImagem->hide(); }

void DrawPanel::ButtonBaixaImagensClick() {
    // Only im10.jpg is checked for the picture set. When it is present, nothing is asked.
    if (!CheckImagem->isChecked() || fileExists("im10.jpg")) return;
    if (state_.services.dialogs->question(kPicturesQuestion, kPicturesCaption, false))
        state_.services.browser->open(qv::kPicturesArchiveUrl);
}

void DrawPanel::ButtonBaixaSonsClick() {
    // Same check for the sounds, with sp10.wav as the single file looked for.
    if (!CheckSom->isChecked() || fileExists("sp10.wav")) return;
    if (state_.services.dialogs->question(kSoundsQuestion, kSoundsCaption, false))
        state_.services.browser->open(qv::kSoundsArchiveUrl);
}

// ---- prize boxes

void DrawPanel::CBColunaClick(int c) {
    // Ticking a column clears the any-column box; unticking a column changes nothing.
    if (CBColuna[size_t(c)]->isChecked()) CBQualquer->setChecked(false);
}

void DrawPanel::CBQualquerClick() {
    // Ticking it clears all five columns. Each of those emits toggled, but a cleared column leaves
    // CBQualquer alone, so the two rules do not loop.
    if (!CBQualquer->isChecked()) return;
    for (int c = 1; c <= 5; ++c) CBColuna[size_t(c)]->setChecked(false);
}

void DrawPanel::BitBtn3Click() {
    // Clears every column and the any-column box; the multi-column boxes keep their state.
    for (int c = 1; c <= 5; ++c) CBColuna[size_t(c)]->setChecked(false);
    CBQualquer->setChecked(false);
}

void DrawPanel::CheckCVClick() {
    // Only a tick reacts. It moves TableGanha to its last row and asks the host for the winners
    // window; a table that is not open does nothing.
    if (!CheckCV->isChecked()) return;
    // Any failure ends the handler silently.
    try {
        qv::Table& ganha = state_.tables.TableGanha;
        if (!ganha.isOpen()) return;
        ganha.last();
        host_.showWinnersWindow();
    } catch (...) {
    }
}

// Reads indexes 1 to 5 and 2 to 4; CheckBox1 is not part of the result.
qv::PrizeBoxes DrawPanel::prizeBoxes() const {
    qv::PrizeBoxes b;
    for (int c = 1; c <= 5; ++c) b.coluna[size_t(c)] = CBColuna[size_t(c)]->isChecked();
    b.qualquer = CBQualquer->isChecked();
    for (int n = 2; n <= 4; ++n) b.colunas[size_t(n)] = CBColunas[size_t(n)]->isChecked();
    return b;
}

// Boxes are set in this order, and their rules run as they go, so a later box can clear an earlier
// one. Setting column 1 and any-column both ticked ends with column 1 cleared.
void DrawPanel::setPrizeBoxes(const qv::PrizeBoxes& b) {
    for (int c = 1; c <= 5; ++c) CBColuna[size_t(c)]->setChecked(b.coluna[size_t(c)]);
    CBQualquer->setChecked(b.qualquer);
    for (int n = 2; n <= 4; ++n) CBColunas[size_t(n)]->setChecked(b.colunas[size_t(n)]);
}

// ---- the winner check

void DrawPanel::ConfereGanhadoras() {
    qv::DrawState& st = state_.draw;
    // The new-winner flag and the list colour are reset on every call.
    st.NovaGanhadora = false;
    QPalette pal = Memo1->palette();
    pal.setColor(QPalette::Base, kMemoYellow);
    Memo1->setPalette(pal);
    // With fewer than five balls drawn, the check is skipped and the list only emptied.
    if (st.QtdeSorteadas < 5) {
        Memo1->clear();
        return;
    }
    state_.tables.winnerCheckRecreateSor();

    const qv::PrizeBoxes boxes = prizeBoxes();
    // outcome_ is reused from check to check; collectWinners refills it here.
    qv::collectWinners(st, boxes, outcome_);
    state_.tables.winners.record(st, outcome_.winners);
    const qv::PrizeBoxes after = qv::boxesAfterCheck(boxes, outcome_);
    // Written back only when the outcome changed the boxes, since each write runs the box rules.
    if (!(after == boxes)) setPrizeBoxes(after);

    // The list takes the winners over: its lines are made only as they are shown.
    Memo1->setWinners(st, std::move(outcome_.winners));

    // NovaGanhadora is set during the check, so the window opens only for a new winner while
    // CheckCV is ticked.
    if (st.NovaGanhadora && CheckCV->isChecked()) host_.showWinnersWindow();
}
