/*
 * Builds a hidden panel where the operator picks a JPEG file for the card background, previews it
 * stretched into ImageFundo and writes its path to CFundo of the current TablePre row. A choice is
 * checked in order: path length first, then whether the file decodes as a picture, and only a path
 * passing both is stored. Clearing stores "Nenhum" and empties the preview.
 * ActivationLoadBackground reads CFundo back at start-up and loads it with no messages, through
 * the same loadPicture as the file button.
 */
#include "panels/PanelFundo.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>

#include "SystemState.h"
#include "panels/PanelHost.h"
#include "widgets/FontMap.h"
#include "widgets/Palette.h"

namespace {

using qv::addText;

// The folder the picture dialog opens on.
QString pictureFolder() {
    // writableLocation returns an empty string when the platform has no pictures folder, so the
    // home folder is used instead.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return folder.isEmpty() ? QDir::homePath() : folder;
}

}  // namespace

BackgroundPanel::BackgroundPanel(qv::SystemState& state, PanelHost& host, QWidget* parent)
    : QFrame(parent), state_(state), host_(host) {
    qv::setupPanel(this, "PanelFundo", {440, 590}, qv::kSilver, true);
    setFont(qv::fontPx("MS Sans Serif", 13));

    auto* title = addText(this, "Carregar a imagem do fundo da cartela", 16, 10, true);
    title->setFont(qv::fontPx("Arial", 17, true));
    title->adjustSize();
    addText(this, "Este procedimento carrega a imagem  que fica no fundo das cartelas.", 16, 40);
    auto* hint = addText(
        this, "Procure colocar uma imagem com dimensões apropriadas ao seu modelo de cartela.", 16, 58);
    hint->setWordWrap(true);
    hint->setGeometry(16, 58, 408, 34);

    ButtonFilesFundo = new QPushButton("Selecionar arquivo de imagem", this);
    ButtonFilesFundo->setObjectName("ButtonFilesFundo");
    ButtonFilesFundo->setGeometry(16, 96, 220, 30);
    ButtonLimpaFundo = new QPushButton("Limpar imagem", this);
    ButtonLimpaFundo->setObjectName("ButtonLimpaFundo");
    ButtonLimpaFundo->setGeometry(16, 134, 220, 30);
    ButtonSaiFundo = new QPushButton("Sai", this);
    ButtonSaiFundo->setObjectName("ButtonSaiFundo");
    ButtonSaiFundo->setGeometry(324, 96, 96, 30);

    EditImagemFundo = new QLineEdit(this);
    EditImagemFundo->setObjectName("EditImagemFundo");
    EditImagemFundo->setGeometry(16, 160, 400, 22);
    // The edit only carries the path of the picture shown; the operator never sees or types in it.
    EditImagemFundo->setEnabled(false);
    EditImagemFundo->hide();

    ImageFundo = new QLabel(this);
    ImageFundo->setObjectName("ImageFundo");
    ImageFundo->setGeometry(71, 174, 298, 405);
    // Any picture is stretched to the 298 x 405 label, so its aspect ratio is not kept.
    ImageFundo->setScaledContents(true);

    connect(ButtonFilesFundo, &QPushButton::clicked, this, &BackgroundPanel::ButtonFilesFundoClick);
    connect(ButtonLimpaFundo, &QPushButton::clicked, this, &BackgroundPanel::ButtonLimpaFundoClick);
    connect(ButtonSaiFundo, &QPushButton::clicked, this, &BackgroundPanel::ButtonSaiFundoClick);
    hide();
}

bool BackgroundPanel::loadPicture(const QString& path) {
    // Only a regular file: opening a FIFO waits for a writer, a device may never end.
    if (path.isEmpty() || !QFileInfo(path).isFile()) return false;
    QImageReader reader(path);
    // The file's contents, not its extension, pick the decoder, so a PNG renamed to .jpg still
    // loads.
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    // On failure the picture already on the label is left as it was.
    if (image.isNull()) return false;
    ImageFundo->setPixmap(QPixmap::fromImage(image));
    return true;
}

void BackgroundPanel::storeBackground(const QString& path) {
    qv::Table& pre = state_.tables.TablePre;
    // With the table closed or empty, nothing is written and no message is given, though the
    // preview has already changed.
    if (!pre.isOpen() || pre.recordCount() == 0) return;
    // The row must be in edit state before setValue, and post writes it back.
    pre.edit();
    pre.setValue("CFundo", path);
    pre.post();
}

void BackgroundPanel::ButtonFilesFundoClick() {
    dialogFileName_ = state_.services.dialogs->openFileName("Selecionar arquivo de imagem", pictureFolder(),
                                                            "Arquivos JPEG|*.jpg", dialogFileName_);
    EditImagemFundo->setText(dialogFileName_);
    // A longer path would be cut short in the settings row and point nowhere at the next start.
    if (dialogFileName_.size() > kMaxPathLength) {
        state_.services.dialogs->information(
            QString("O caminho do arquivo de imagem tem mais de %1 caracteres. Coloque a imagem numa "
                    "pasta de caminho mais curto.")
                .arg(kMaxPathLength),
            "Imagem inválida");
        return;
    }
    if (!loadPicture(dialogFileName_)) {
        state_.services.dialogs->information("O arquivo de imagem não é compatível com o sistema.",
                                             "Imagem inválida");
        return;
    }
    storeBackground(dialogFileName_);
}

void BackgroundPanel::ButtonLimpaFundoClick() {
    EditImagemFundo->setText("Nenhum");
    ImageFundo->clear();
    // CFundo then holds "Nenhum" rather than an empty string.
    storeBackground("Nenhum");
}

void BackgroundPanel::ButtonSaiFundoClick() { hide(); }

void BackgroundPanel::ActivationLoadBackground() {
    qv::Table& pre = state_.tables.TablePre;
    // A closed or empty table gives an empty path, which loadPicture refuses at once.
    const QString path = pre.isOpen() && pre.recordCount() > 0 ? pre.asString("CFundo") : QString();
    EditImagemFundo->setText(path);
    // "Nenhum", a missing file or one that is not a picture: an empty picture, no message.
    if (!loadPicture(path)) ImageFundo->clear();
}
