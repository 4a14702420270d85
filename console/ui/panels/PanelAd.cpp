#include "panels/PanelAd.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "SystemState.h"
#include "desktop/Keyboard.h"
#include "panels/PanelHost.h"
#include "widgets/Palette.h"
#include "widgets/Pictures.h"

namespace {
const char* const kAcquisitionText =
    "     Este programa é gratuito, mas não emite cartelas: as cartelas são adquiridas de um "
    "fornecedor autorizado.\n\n"
    "     As cartelas são adquiridas para o mês e o ano em que o sorteio será realizado; o sistema "
    "não as aceita em outros períodos.\n\n"
    "Fornecedor: Central de Cartelas Quorvena — atendimento@quorvena.com.br — (11) 4000-0000";

// The client area is 968 wide; the acquisition panel stands at 4 and the models panel at 4 in it.
constexpr int kSeenWidth = 968 - 4 - 4;
constexpr int kMargin = 8;
constexpr QSize kA4Size(610, 193);  // the pictures' own sizes
constexpr QSize kA5Size(391, 521);
}  // namespace

AcquisitionPanel::AcquisitionPanel(qv::SystemState& state, PanelHost& host, QWidget* parent)
    : QFrame(parent), state_(state), host_(host) {
    qv::setupPanel(this, "PanelAd", {1052, 555}, QColor(Qt::white), true);
    QPalette pal = palette();

    MemoAd = new QPlainTextEdit(this);
    MemoAd->setObjectName("MemoAd");
    MemoAd->setGeometry(140, 107, 489, 228);
    MemoAd->setPlainText(kAcquisitionText);
    // A fixed text to read: nothing typed into it would be kept, and Tab moves on.
    MemoAd->setReadOnly(true);
    MemoAd->setTabChangesFocus(true);

    ButtonModelo = new QPushButton("Modelos da cartela", this);
    ButtonModelo->setObjectName("ButtonModelo");
    ButtonModelo->setGeometry(650, 107, 160, 33);
    ButtonSaiAD = new QPushButton("Sair", this);
    ButtonSaiAD->setObjectName("ButtonSaiAD");
    ButtonSaiAD->setGeometry(650, 302, 160, 33);

    PanelImagemCartela = new QFrame(this);
    PanelImagemCartela->setObjectName("PanelImagemCartela");
    PanelImagemCartela->setGeometry(4, 2, 1035, 544);
    PanelImagemCartela->setAutoFillBackground(true);
    PanelImagemCartela->setPalette(pal);
    // The models panel is wider than the window: only its first kSeenWidth pixels lie inside the
    // client area. The A5 model keeps its size at the right edge of that part; the A4 model,
    // scaled to the room left of it, keeps its proportions.
    const int a5Left = kSeenWidth - kMargin - kA5Size.width();
    const int a4Width = a5Left - 2 * kMargin;
    const int a4Height = (a4Width * kA4Size.height() + kA4Size.width() / 2) / kA4Size.width();
    ImageCartela = new QLabel(PanelImagemCartela);
    ImageCartela->setObjectName("ImageCartela");
    ImageCartela->setGeometry(kMargin, kMargin, a4Width, a4Height);
    ImageCartela->setScaledContents(true);
    ImageCartela->setPixmap(qv::cardModelA4Picture());
    auto* l1 = new QLabel("Modelo 4 cartelas por folha A4", PanelImagemCartela);
    l1->setGeometry(kMargin, kMargin + a4Height + 5, 400, 20);
    ImageCartela2 = new QLabel(PanelImagemCartela);
    ImageCartela2->setObjectName("ImageCartela2");
    ImageCartela2->setGeometry(a5Left, kMargin, kA5Size.width(), kA5Size.height());
    ImageCartela2->setScaledContents(true);
    ImageCartela2->setPixmap(qv::cardModelA5Picture());
    auto* l2 = new QLabel("Modelo 2 cartelas tamanho A5 por folha A4", PanelImagemCartela);
    l2->setGeometry(a5Left - kMargin - 310, 300, 310, 20);
    l2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QWidget* w : {static_cast<QWidget*>(PanelImagemCartela), static_cast<QWidget*>(ImageCartela),
                       static_cast<QWidget*>(ImageCartela2)})
        w->installEventFilter(this);
    qv::closesOnKeys(PanelImagemCartela, [this] { ImageCartelaClick(); });
    PanelImagemCartela->hide();

    connect(ButtonSaiAD, &QPushButton::clicked, this, &AcquisitionPanel::ButtonSaiADClick);
    connect(ButtonModelo, &QPushButton::clicked, this, &AcquisitionPanel::ButtonModeloClick);
    hide();
}

void AcquisitionPanel::MenuAdClick() {
    host_.EscondeMenus();
    show();
    raise();
    // The focus may have stayed on a control of the main screen, now under the panel.
    ButtonModelo->setFocus();
}

void AcquisitionPanel::ButtonSaiADClick() {
    host_.MostraMenus();
    hide();
}

void AcquisitionPanel::ButtonModeloClick() {
    PanelImagemCartela->show();
    PanelImagemCartela->raise();
}

void AcquisitionPanel::ImageCartelaClick() { PanelImagemCartela->hide(); }

bool AcquisitionPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        ImageCartelaClick();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
