#pragma once
// What a panel asks of the window that composes it: hiding and showing the main menu while the
// panel is up, selecting the card base of a period, checking a card, showing the card background
// panel, and what it asks of the other windows (the winners window, the lucky-spin report). The
// main window implements it; a panel never reaches a window itself. Every panel is made with it
// and with the shared state.

namespace qv {
struct SystemState;
}

class PanelHost {
public:
    virtual void EscondeMenus() = 0;
    virtual void MostraMenus() = 0;
    // Selects the card base of a period and shows it; false when it could not be selected.
    virtual bool SelecionaBase(int mes, int ano) = 0;
    // "Confere cartela".
    virtual void ButtonConfClick() = 0;
    virtual void showBackgroundPanel() = 0;
    // The winners window brought to the front, and its count of winners emptied.
    virtual void showWinnersWindow() = 0;
    virtual void clearWinnersCount() = 0;
    // The preview of the lucky-spin report.
    virtual void previewSpinReport() = 0;

protected:
    ~PanelHost() = default;
};
