#include "mainwindow/UnitMenu.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "CardBaseSelection.h"
#include "desktop/Keyboard.h"
#include "desktop/WindowActivation.h"
#include "panels/PanelAd.h"
#include "panels/PanelEmite.h"
#include "panels/PanelFundo.h"
#include "panels/PanelGirar.h"
#include "panels/PanelSorteio.h"
#include "panels/PanelTexto.h"
#include "panels/PanelValidacao.h"
#include "reports/UnitRelGiro.h"
#include "widgets/Palette.h"
#include "widgets/Pictures.h"
#include "windows/UnitConf.h"
#include "windows/UnitFormVenc.h"

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(const qv::Services& s, QWidget* parent) : QMainWindow(parent), state(s) {
    MainForm = this;
    setObjectName("MainForm");
    qv::followWindowActivation();
    qv::installKeyboardRules();
    client = new QWidget(this);
    client->setObjectName("ClientArea");
    client->setFixedSize(968, 625);
    client->setAutoFillBackground(true);
    QPalette pal = client->palette();
    pal.setColor(QPalette::Window, Qt::white);
    client->setPalette(pal);
    setCentralWidget(client);

    buildMainScreen();
    buildMenu();

    // Panels lie over the main screen; all are hidden at start.
    PanelSorteio = new DrawPanel(state, *this, client);
    PanelGirar = new SpinPanel(state, *this, client);
    PanelAd = new AcquisitionPanel(state, *this, client);
    PanelTexto = new TextExportPanel(state, *this, client);
    PanelValidacao = new ValidationPanel(state, *this, client);
    PanelEmite = new EmissionPanel(state, *this, client);
    PanelFundo = new BackgroundPanel(state, *this, client);
    connect(MenuSorteio, &QAction::triggered, PanelSorteio, &DrawPanel::ButtonOKTSorClick);
    connect(MenuPremios, &QAction::triggered, PanelGirar, &SpinPanel::MenuPremiosClick);
    connect(MenuAd, &QAction::triggered, PanelAd, &AcquisitionPanel::MenuAdClick);
    connect(MenuValidacao, &QAction::triggered, PanelValidacao, &ValidationPanel::MenuDiretaClick);

    FormCreate();
}

TMainForm::~TMainForm() {
    if (MainForm == this) MainForm = nullptr;
}

void TMainForm::buildMainScreen() {
    Image1 = new QLabel(client);
    Image1->setObjectName("Image1");
    Image1->setGeometry(260, 50, 400, 400);
    Image1->setScaledContents(true);
    Image1->setPixmap(qv::emblemPicture());

    QFont bold("Arial");
    bold.setBold(true);
    bold.setPointSize(8);
    Label5 = new QLabel("Usando a base de dados de", client);
    Label5->setObjectName("Label5");
    Label5->setFont(bold);
    // Black on the white client area, whatever text colour the desktop's scheme gives labels.
    qv::setTextColour(Label5, Qt::black);
    Label5->move(354, 448);
    Label5->adjustSize();

    QFont big("Arial");
    big.setBold(true);
    big.setPixelSize(32);
    LabelBaseMenu = new QLabel("Indefinida", client);
    LabelBaseMenu->setObjectName("LabelBaseMenu");
    LabelBaseMenu->setFont(big);
    qv::setTextColour(LabelBaseMenu, Qt::black);
    LabelBaseMenu->setGeometry(408, 468, 200, 36);

    BitBtn2 = new QPushButton("Confere cartela", client);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn2->setGeometry(397, 505, 144, 33);
    connect(BitBtn2, &QPushButton::clicked, this, &TMainForm::ButtonConfClick);
}

void TMainForm::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    auto entry = [&](const char* name, const QString& caption) {
        QAction* a = bar->addAction(caption);
        a->setObjectName(name);
        return a;
    };
    MenuValidacao = entry("MenuValidacao", "Validação de cartelas");
    MenuSorteio = entry("MenuSorteio", "Sorteio");
    MenuPremios = entry("MenuPremios", "Giro da sorte");
    MenuAd = entry("MenuAd", "Aquisição de cartelas");
    MenuBase = entry("MenuBase", "Gera Base");
    MenuEmite = entry("MenuEmite", "Emite cartelas");
    MenuBase->setVisible(false);
    MenuEmite->setVisible(false);
    MenuTutoriaisMenu = new QMenu("Tutorias", bar);
    MenuTutoriaisMenu->setObjectName("MenuTutoriaisMenu");
    MenuTutoriais = bar->addMenu(MenuTutoriaisMenu);
    MenuTutoriais->setObjectName("MenuTutoriais");
    MenuTutQuorvena = MenuTutoriaisMenu->addAction("Tutorial do Quorvena");
    MenuTutQuorvena->setObjectName("MenuTutQuorvena");
    MenuTutLote = MenuTutoriaisMenu->addAction("Tutorial de validação por lotes");
    MenuTutLote->setObjectName("MenuTutLote");
    MenuTutAux = MenuTutoriaisMenu->addAction("Tutorial do auxiliar de validação");
    MenuTutAux->setObjectName("MenuTutAux");
    MenuSair = entry("MenuSair", "Sair");
    // The bar keeps its height while EscondeMenus hides every entry, so the screen and the
    // panel shown do not jump up by a bar's height (nor leave a strip at the bottom).
    bar->setMinimumHeight(bar->sizeHint().height());

    connect(MenuBase, &QAction::triggered, this, &TMainForm::MenuBaseClick);
    connect(MenuEmite, &QAction::triggered, this, &TMainForm::MenuEmiteClick);
    connect(MenuTutQuorvena, &QAction::triggered, this, &TMainForm::MenuTutQuorvenaClick);
    connect(MenuTutLote, &QAction::triggered, this, &TMainForm::MenuTutLoteClick);
    connect(MenuTutAux, &QAction::triggered, this, &TMainForm::MenuTutAuxClick);
    connect(MenuSair, &QAction::triggered, this, &TMainForm::MenuSairClick);
}

void TMainForm::FormCreate() {
    state.tables.prepareWorkingFolder();
    state.tables.prepareDezRes();  // 1
    // 2: the frame's corner, title bar included. The size is settled first: on X11 a window
    // that takes its size only when first shown is placed by its client area instead.
    adjustSize();
    move(0, 0);
    PanelSorteio->move(4, 4);  // 3
    PanelGirar->move(60, 12);
    PanelAd->move(4, 4);
    PanelTexto->move(162, 156);
    PanelValidacao->move(131, 48);
    PanelEmite->move(91, 42);
    PanelFundo->move(256, 3);
    setWindowTitle("Quorvena - Versão 1.02");  // 4
    state.tables.preparePre();                 // 5
    PanelEmite->loadColoursFromSettings();
    state.tables.prepareSor();                         // 6
    state.tables.prepareVali();                        // 7
    state.tables.prepareRod();                         // 8
    QDate today = state.services.clock->now().date();  // 9
    baseSelected = SelecionaBase(today.month(), today.year());
}

bool TMainForm::SelecionaBase(int mes, int ano) {
    QString period;
    if (!qv::selecionaBase(mes, ano, *state.services.dialogs, &period)) return false;
    state.period = period;
    LabelBaseMenu->setText(period);
    PanelSorteio->LabelBaseSorteio->setText(period);
    return true;
}

void TMainForm::showBackgroundPanel() {
    PanelFundo->show();
    PanelFundo->raise();
}

void TMainForm::EscondeMenus() {
    for (QAction* a : {MenuSorteio, MenuValidacao, MenuAd, MenuSair, MenuPremios, MenuTutoriais})
        a->setVisible(false);
}

void TMainForm::MostraMenus() {
    for (QAction* a : {MenuSorteio, MenuValidacao, MenuAd, MenuSair, MenuPremios, MenuTutoriais})
        a->setVisible(true);
}

void TMainForm::FormActivate() {
    if (leaving_) return;
    if (state.tables.synchronising()) {
        // A switch back while the cards wait for their file to settle: taken once that is over.
        state.tables.whenSettled(this, [this] { FormActivate(); });
        return;
    }
    state.tables.rejoinWorkingFolder();
    int withBatch = state.tables.activationBatchCount();
    if (withBatch > 0 && !batchColumnsShown_) {
        batchColumnsShown_ = true;
        PanelValidacao->showBatchColumns();
        PanelGirar->showBatchColumns();
        if (FormVenc) FormVenc->showBatchColumns();
    }
    PanelFundo->ActivationLoadBackground();
}

bool TMainForm::FormClose() {
    if (FormVenc) FormVenc->hide();
    if (!state.services.dialogs->question("Quer mesmo sair do sistema?", "Sair do sistema", true))
        return false;
    leaving_ = true;
    state.tables.rejoinWorkingFolder();
    if (!state.tables.leaving()) {
        leaving_ = false;
        return false;
    }
    return true;
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (state.tables.synchronising()) {
        // Asked while the cards wait for their file to settle (leaving itself included): asked
        // again once that is over, unless the program is leaving by then.
        event->ignore();
        if (!leaving_)
            state.tables.whenSettled(this, [this] {
                if (!leaving_ && isVisible()) close();
            });
        return;
    }
    if (FormClose()) {
        event->accept();
        QCoreApplication::quit();
    } else {
        event->ignore();
    }
}

void TMainForm::MenuSairClick() { close(); }

void TMainForm::MenuTutQuorvenaClick() { state.services.browser->open(qv::kTutorialSystemUrl); }
void TMainForm::MenuTutLoteClick() { state.services.browser->open(qv::kTutorialBatchUrl); }
void TMainForm::MenuTutAuxClick() { state.services.browser->open(qv::kTutorialAssistantUrl); }

void TMainForm::ButtonConfClick() {
    if (FormConf) FormConf->ButtonConfClick();
}

void TMainForm::showWinnersWindow() {
    if (FormVenc) qv::bringToFront(FormVenc);
}

void TMainForm::clearWinnersCount() {
    if (FormVenc) FormVenc->clearWinnersCount();
}

void TMainForm::previewSpinReport() {
    if (FormRelGiro) FormRelGiro->preview();
}

void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The first activation, then a switch from another window of the program; a return from a
    // message box or from another program is none (it would reopen TableVali on its first row).
    if (event->type() == QEvent::ActivationChange && isActiveWindow() &&
        (!activatedOnce_ || qv::activatedFromOtherWindow(this))) {
        activatedOnce_ = true;
        FormActivate();
    }
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (firstShow_) {
        firstShow_ = false;
        // Without a window manager nothing activates a new window: the first activation
        // (which writes "Validadas.cds" and shows the batch columns) must not depend on one.
        activateWindow();
    }
}
