#pragma once
// The main window: main screen, main menu, the panels it composes, start-up and leaving.

#include <QMainWindow>

#include "SystemState.h"
#include "panels/PanelHost.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class ValidationPanel;
class DrawPanel;
class SpinPanel;
class AcquisitionPanel;
class TextExportPanel;
class EmissionPanel;
class BackgroundPanel;

namespace qv {
// The tutorial videos, opened in the default browser.
inline const char* const kTutorialSystemUrl = "https://videos.quorvena.com.br/tutorial-quorvena";
inline const char* const kTutorialBatchUrl = "https://videos.quorvena.com.br/tutorial-validacao-por-lotes";
inline const char* const kTutorialAssistantUrl = "https://videos.quorvena.com.br/tutorial-auxiliar-validacao";
}  // namespace qv

class TMainForm : public QMainWindow, public PanelHost {
    Q_OBJECT
public:
    explicit TMainForm(const qv::Services& services, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Shared state of the system, handed to every panel and window.
    qv::SystemState state;
    bool baseSelected = false;  // the creation sequence selected the current period

    // Main screen.
    QWidget* client = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* LabelBaseMenu = nullptr;
    QPushButton* BitBtn2 = nullptr;

    // Main menu.
    QAction* MenuValidacao = nullptr;
    QAction* MenuSorteio = nullptr;
    QAction* MenuPremios = nullptr;
    QAction* MenuAd = nullptr;
    QAction* MenuBase = nullptr;
    QAction* MenuEmite = nullptr;
    QMenu* MenuTutoriaisMenu = nullptr;
    QAction* MenuTutoriais = nullptr;
    QAction* MenuSair = nullptr;
    QAction* MenuTutQuorvena = nullptr;
    QAction* MenuTutLote = nullptr;
    QAction* MenuTutAux = nullptr;

    // Panels, in the order the creation sequence places them.
    DrawPanel* PanelSorteio = nullptr;
    SpinPanel* PanelGirar = nullptr;
    AcquisitionPanel* PanelAd = nullptr;
    TextExportPanel* PanelTexto = nullptr;
    ValidationPanel* PanelValidacao = nullptr;
    EmissionPanel* PanelEmite = nullptr;
    BackgroundPanel* PanelFundo = nullptr;

    void EscondeMenus() override;
    void MostraMenus() override;
    // Selects the card base of a period and shows it in both period labels.
    bool SelecionaBase(int mes, int ano) override;
    void showBackgroundPanel() override;
    void showWinnersWindow() override;
    void clearWinnersCount() override;
    void previewSpinReport() override;
    // Each activation: the batch-column rule, then the card background.
    void FormActivate();
    // Leaving the system; returns true when the program is to end.
    bool FormClose();
    void MenuSairClick();
    void MenuBaseClick() {}
    void MenuEmiteClick() {}
    void MenuTutQuorvenaClick();
    void MenuTutLoteClick();
    void MenuTutAuxClick();
    // "Confere cartela" on the main screen and on the draw panel.
    void ButtonConfClick() override;

    // Batch columns, once shown, stay shown for the run.
    bool batchColumnsShown() const { return batchColumnsShown_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void buildMainScreen();
    void buildMenu();

    bool batchColumnsShown_ = false;
    bool leaving_ = false;
    bool firstShow_ = true;
    bool activatedOnce_ = false;
};

// The one main window, made first of all the windows.
extern TMainForm* MainForm;
