#pragma once
#include <QFrame>

class TMainForm;

// Card-emission settings panel (no command shows it).
class EmissionPanel : public QFrame {
    Q_OBJECT
public:
    explicit EmissionPanel(TMainForm* main, QWidget* parent);
    // Sets the colour sample from the settings row (start-up).
    void loadColoursFromSettings();

private:
    TMainForm* main_;
};
