#pragma once
// What a panel asks of the window that composes it: hiding and showing the main menu while the
// panel is up, selecting the card base of a period, checking a card, and showing the card
// background panel. The main window implements it; a panel never reaches the window itself.
// Every panel is made with it and with the shared state.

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

protected:
    ~PanelHost() = default;
};
