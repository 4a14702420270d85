#pragma once
#include <QFrame>

class TMainForm;

// Card-background panel, opened from the emission panel.
class BackgroundPanel : public QFrame {
    Q_OBJECT
public:
    explicit BackgroundPanel(TMainForm* main, QWidget* parent);
    // Last step of the main window's activation: loads CFundo into ImageFundo silently.
    void ActivationLoadBackground();

private:
    TMainForm* main_;
};
