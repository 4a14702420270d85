#pragma once
// The draw panel: the 50 ball panels, the last-ten strip, the draw-order text, the counters,
// the random draw, restart and end, ball pictures and sounds, the prize boxes and the winner
// check with its list.

#include <QFrame>
#include <array>

#include "WinnerCheck.h"
#include "panels/PanelHost.h"

namespace qv {
// The download archives of the ball pictures and sounds, opened in the default browser.
inline const char* const kPicturesArchiveUrl = "https://downloads.quorvena.com.br/Imagens50.zip";
inline const char* const kSoundsArchiveUrl = "https://downloads.quorvena.com.br/Sons50.zip";
}  // namespace qv

class QCheckBox;
class QLabel;
class QPushButton;
class ClickLabel;
class BallCircle;
class WinnersList;

class DrawPanel : public QFrame {
    Q_OBJECT
public:
    DrawPanel(qv::SystemState& state, PanelHost& host, QWidget* parent);

    QLabel* LabelBaseSorteio = nullptr;  // period of the card base

    // Balls: P[1]..P[50] ("P1".."P50"); index 0 unused.
    QFrame* PanelPedras = nullptr;
    std::array<ClickLabel*, 51> P{};

    QFrame* PanelAcompanha = nullptr;
    QFrame* Panel54 = nullptr;
    BallCircle* LabelUltima = nullptr;
    // LabelA..LabelI: the 2nd to the 10th latest ball.
    std::array<BallCircle*, 9> LabelsAI{};
    ClickLabel* LabelMostraOrdem = nullptr;
    QFrame* PanelOrdem = nullptr;
    ClickLabel* LabelOrdem = nullptr;
    QLabel* LabelSor = nullptr;
    QLabel* LabelSorteadas = nullptr;
    QLabel* LabelRes = nullptr;
    QLabel* LabelRestam = nullptr;
    QPushButton* ButtonSorteia = nullptr;
    QPushButton* ButtonRei = nullptr;
    QPushButton* ButtonFim = nullptr;
    QPushButton* ButtonConf = nullptr;
    QCheckBox* CheckSom = nullptr;
    QCheckBox* CheckImagem = nullptr;
    QCheckBox* CheckCV = nullptr;
    WinnersList* Memo1 = nullptr;

    // Prize boxes.
    QFrame* PanelCols = nullptr;
    std::array<QCheckBox*, 6> CBColuna{};  // 1..5
    QCheckBox* CBQualquer = nullptr;
    QPushButton* BitBtn3 = nullptr;
    std::array<QCheckBox*, 5> CBColunas{};  // 2..4: CB2Colunas..CB4Colunas
    QCheckBox* CheckBox1 = nullptr;         // "Cartela cheia": ticked, disabled

    // The enlarged ball picture, on the main window's client area.
    QFrame* PanelImagem = nullptr;
    QLabel* Imagem = nullptr;

    // Handlers.
    void ButtonOKTSorClick();
    void ButtonManualClick();
    // Toggles the ball of `sender` when it is a ball panel, else ball PedraEscolhida.
    void P1Click(QObject* sender);
    void ButtonSorteiaClick();
    void ButtonReiClick();
    void ButtonFimClick();
    void LabelMostraOrdemClick();
    void ImagemClick();
    void ButtonBaixaImagensClick();
    void ButtonBaixaSonsClick();
    void CBColunaClick(int c);
    void CBQualquerClick();
    void BitBtn3Click();
    void CheckCVClick();
    void ConfereGanhadoras();

    // The prize boxes as they stand, and set from a state (each change runs its rule).
    qv::PrizeBoxes prizeBoxes() const;
    void setPrizeBoxes(const qv::PrizeBoxes& boxes);

private:
    void buildBalls();
    void buildFollowUp();
    void buildPrizeBoxes();
    void buildWinnersList();
    void buildPicturePanel();
    void setPrizeDefaults();
    void clearDisplays();
    void refreshCounters();
    void refreshLastTen();
    void paintBall(int ball);

    qv::SystemState& state_;
    PanelHost& host_;
    qv::CheckOutcome outcome_;  // reused between checks
};
