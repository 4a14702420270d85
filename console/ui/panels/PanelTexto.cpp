/*
 * Builds a hidden, fixed-size form: a title, six lines describing the file layout, month, year and
 * cards-per-record fields, and Gera and Sai buttons; Sai only hides the panel.
 */
#include "panels/PanelTexto.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "SystemState.h"
#include "panels/PanelHost.h"
#include "widgets/FontMap.h"
#include "widgets/Palette.h"

TextExportPanel::TextExportPanel(qv::SystemState& state, PanelHost& host, QWidget* parent)
    : QFrame(parent), state_(state), host_(host) {
    qv::setupPanel(this, "PanelTexto", {479, 304}, qv::kSilver, false);
    setFont(qv::fontPx("MS Sans Serif", 13));

    auto* title = new QLabel("Geração de arquivo texto das cartelas para gráfica", this);
    title->setFont(qv::fontPx("Arial", 16, true));
    title->move(16, 10);
    title->adjustSize();
    const char* const lines[] = {
        "Este procedimento gera o arquivo CARTGRAF.CSV para abrir no Excell",
        "Número da cartela: 6 caracteres.",
        "Digito de consistência da Cartela: 1 caractere",
        "As 25 dezenas da cartela: 50 caracteres",
        "Senha de autenticação: 5 caracteres.",
        "Totalizando uma linha de 62 caracteres",
    };
    // The description lines stack 20 pixels apart from y = 40, so the sixth sits at y = 140, above
    // the field row at 174.
    int y = 40;
    for (const char* text : lines) {
        auto* l = new QLabel(text, this);
        l->move(16, y);
        l->adjustSize();
        y += 20;
    }

    // Each field puts its caption at x, 4 pixels lower than the edit, and the edit labelWidth
    // pixels to the right of x.
    auto field = [this](const QString& caption, const char* name, int x, int labelWidth, int width) {
        auto* l = new QLabel(caption, this);
        l->move(x, 178);
        l->adjustSize();
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setGeometry(x + labelWidth, 174, width, 23);
        return e;
    };
    EditMesBase = field("Mes", "EditMesBase", 16, 32, 36);
    EditAnoBase = field("Ano", "EditAnoBase", 100, 32, 56);
    EditCRG = field("Cartelas por registro(1 a 10)", "EditCRG", 204, 190, 36);
    // Cards per record starts at 1.
    EditCRG->setText("1");

    ButtonGera = new QPushButton("Gera", this);
    ButtonGera->setObjectName("ButtonGera");
    ButtonGera->setGeometry(16, 240, 100, 34);
    ButtonSaiG = new QPushButton("Sai", this);
    ButtonSaiG->setObjectName("ButtonSaiG");
    ButtonSaiG->setGeometry(360, 240, 100, 34);

    connect(ButtonGera, &QPushButton::clicked, this, &TextExportPanel::ButtonGeraClick);
    connect(ButtonSaiG, &QPushButton::clicked, this, &TextExportPanel::ButtonSaiGClick);
    hide();
}

void TextExportPanel::ButtonSaiGClick() { hide(); }
