#pragma once
// Card-emission settings panel: the colours, background picture and chance-box places of a
// printed card, the sheet layout and a change of the card base period. No command shows it;
// its controls work all the same and keep the settings in the one row of TablePre.

#include <QFrame>
#include <QPoint>

#include "panels/PanelHost.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QPushButton;
class QRadioButton;

// Colours kept in the settings row use the 0x00BBGGRR layout; this value means "no colour".
inline constexpr int kNoColour = 0x1FFFFFFF;

// The square frame of the colour sample: a 3-px black outline filled with a colour, or not
// filled at all (no colour).
class ColourFrame : public QWidget {
    Q_OBJECT
public:
    explicit ColourFrame(QWidget* parent);
    void setFill(const QColor& colour);  // an invalid colour: not filled
    QColor fill() const { return fill_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor fill_;
};

class EmissionPanel : public QFrame {
    Q_OBJECT
public:
    EmissionPanel(qv::SystemState& state, PanelHost& host, QWidget* parent);
    // Sets the colour sample from the settings row (start-up).
    void loadColoursFromSettings();

    void RB4porfolhaClick();
    void ButtonCorDezenaClick();
    void ButtonCorFundoClick();
    void RBTransClick();
    void RBDefCorClick();
    void ButtonCancelaClick();
    void ButtonAlteraClick();
    void ButtonFundoClick();
    void ButtonOKClick() {}
    // Dragging a chance box: shared by "Chance A" and "Chance B"; x, y in the box's pixels.
    void BQuadro1MouseDown(QPushButton* sender, Qt::MouseButton button, int x, int y);
    void BQuadro1MouseMove(QPushButton* sender, int x, int y);
    void BQuadro1MouseUp(QPushButton* sender, Qt::MouseButton button, int x, int y);

    // 0x00BBGGRR <-> QColor; kNoColour gives an invalid QColor and back.
    static QColor colourFromBgr(int bgr);
    static int bgrFromColour(const QColor& colour);

    QLabel* LabelBaseEmite = nullptr;
    QLineEdit* EditCI = nullptr;
    QLineEdit* EditQT = nullptr;
    QLineEdit* EditMes = nullptr;
    QLineEdit* EditAno = nullptr;
    QPushButton* ButtonAltera = nullptr;
    QPushButton* ButtonFundo = nullptr;
    QGroupBox* PanelCor = nullptr;
    QPushButton* ButtonCorDezena = nullptr;
    QPushButton* ButtonCorFundo = nullptr;
    ColourFrame* ShapeCor = nullptr;
    QLabel* LabelCor = nullptr;
    QFrame* PanelTans = nullptr;
    QRadioButton* RBTrans = nullptr;
    QRadioButton* RBDefCor = nullptr;
    QRadioButton* RB4porfolha = nullptr;
    QRadioButton* RB2porfolha = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancela = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* ImageCartelaEmite = nullptr;  // the card preview's picture
    QPushButton* BQuadro1 = nullptr;
    QPushButton* BQuadro2 = nullptr;
    QGroupBox* GroupFolha = nullptr;
    QRadioButton* RB2A4 = nullptr;
    QRadioButton* RB1A5 = nullptr;

    // Drag state.
    QPoint MouseDownSpot;
    bool Capturing = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Puts the settings row in edit state, sets one field and posts it.
    void storeSetting(const QString& field, const QVariant& value);
    void setSampleFontColour(int bgr);
    void setSampleBackground(int bgr);
    void moveDragged(int x, int y);

    qv::SystemState& state_;
    PanelHost& host_;
    QPushButton* dragged_ = nullptr;
    int fontColour_ = 255;
    int fillColour_ = 0xFFFFFF;
};
