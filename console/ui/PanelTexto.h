#pragma once
#include <QFrame>

class TMainForm;

// Text-export panel (no command shows it).
class TextExportPanel : public QFrame {
    Q_OBJECT
public:
    explicit TextExportPanel(TMainForm* main, QWidget* parent);

private:
    TMainForm* main_;
};
