#include "panels/PanelValidacao.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <optional>
#include <utility>

#include "SystemState.h"
#include "Validation.h"
#include "desktop/Keyboard.h"
#include "panels/PanelHost.h"
#include "widgets/DBGrid.h"
#include "widgets/FontMap.h"
#include "widgets/Palette.h"

namespace {

using qv::kSilver;
const QColor& kGridBackground = qv::kMemoYellow;

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QFont& font, QRect geometry,
                  QColor color = Qt::black) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(font);
    l->setGeometry(geometry);
    qv::setTextColour(l, color);
    return l;
}

}  // namespace

ValidationPanel::ValidationPanel(qv::SystemState& state, PanelHost& host, QWidget* parent)
    : QFrame(parent), state_(state), host_(host) {
    qv::setupPanel(this, "PanelValidacao", {624, 439}, qv::kSilver, true);

    const QFont plain = qv::fontPx("Arial", 13);
    const QFont bold = qv::fontPx("Arial", 13, true);
    const QFont count = qv::fontPx("Arial", 16, true);

    Label45 =
        makeLabel(this, "Label45", "Validação de cartelas", qv::fontPx("Arial", 24, true), {16, 12, 330, 32});
    LabelCarVal = makeLabel(this, "LabelCarVal", "Cartelas validadas", plain, {16, 64, 130, 20});
    LabelValidadas = makeLabel(this, "LabelValidadas", QString(), count, {150, 62, 120, 22}, Qt::red);
    LabelUltVali = makeLabel(this, "LabelUltVali", "Última validada", plain, {16, 92, 130, 20});
    LabelUltval = makeLabel(this, "LabelUltval", QString(), count, {150, 90, 120, 22}, Qt::red);

    LabelValidar = makeLabel(this, "LabelValidar", "Validar:", bold, {16, 138, 60, 20});
    EditVal = new QLineEdit(this);
    EditVal->setObjectName("EditVal");
    EditVal->setFont(plain);
    EditVal->setGeometry(80, 134, 250, 26);
    EditVal->setMaxLength(32767);  // the field has no length limit of its own
    // Not consumed: the field's own key handling follows.
    qv::onFieldKey(EditVal, [this](QChar key) { SaiEnter(key.unicode()); });

    Label46 =
        makeLabel(this, "Label46",
                  "(Para validar uma cartela digite seu número e tecle ENTER. Para validar um intervalo de "
                  "cartelas, digite o número da cartela inicial, um hifen, e o número da cartela final. Ex. "
                  "para validar as cartelas de 1 a 10 digite 1-10 e tecle ENTER)",
                  plain, {16, 176, 314, 110});
    Label46->setWordWrap(true);
    Label46->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    ButtonInival = new QPushButton("Zera as cartelas validadas", this);
    ButtonInival->setObjectName("ButtonInival");
    ButtonInival->setFont(plain);
    ButtonInival->setGeometry(16, 330, 200, 33);
    ButtonSaiVal = new QPushButton("Sai da validação", this);
    ButtonSaiVal->setObjectName("ButtonSaiVal");
    ButtonSaiVal->setFont(plain);
    ButtonSaiVal->setGeometry(16, 384, 200, 33);

    DBGrid1 = new DBGrid(nullptr, this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setGeometry(356, 16, 252, 405);
    DBGrid1->setFont(plain);
    QPalette gridPal = DBGrid1->palette();
    gridPal.setColor(QPalette::Base, kGridBackground);
    DBGrid1->setPalette(gridPal);
    auto column = [](const char* field, int width, bool visible) {
        GridColumn c;
        c.field = field;
        c.alignment = Qt::AlignRight | Qt::AlignVCenter;
        c.width = width;
        c.visible = visible;
        c.bold = true;
        c.foreground = Qt::blue;
        return c;
    };
    // The batch columns stay hidden until some validated card carries a Lote.
    DBGrid1->bind(&state_.tables.TableVali, {column("Numero", 59, true), column("Lote", 64, false),
                                             column("Lan", 64, false), column("Regional", 64, false)});

    connect(ButtonInival, &QPushButton::clicked, this, &ValidationPanel::ButtonInivalClick);
    connect(ButtonSaiVal, &QPushButton::clicked, this, &ValidationPanel::ButtonSaiValClick);
    hide();
}

void ValidationPanel::showBatchColumns() {
    for (const auto& [field, width] :
         {std::pair{"Numero", 59}, {"Lote", 46}, {"Lan", 33}, {"Regional", 64}}) {
        DBGrid1->setColumnVisible(field, true);
        DBGrid1->setFieldWidth(field, width);
    }
}

void ValidationPanel::showCount() {
    LabelValidadas->setText(QString::number(state_.tables.TableVali.recordCount()));
}

void ValidationPanel::MenuDiretaClick() {
    host_.EscondeMenus();
    show();
    raise();
    EditVal->setFocus();
    state_.tables.TableVali.last();
    showCount();
}

void ValidationPanel::SaiEnter(char16_t key) {
    // Keys never come while the cards wait for their file: the wait holds them back until it is over.
    if (key == u'\r') enter(EditVal->text());
}

void ValidationPanel::enter(const QString& text) {
    // A folder made again is joined before the entry: the entry's cards are written there.
    state_.tables.rejoinWorkingFolder();
    qv::Table& vali = state_.tables.TableVali;
    std::optional<qv::ValidationEntry> entry = qv::parseValidationEntry(text);
    qv::ValidationOutcome out;
    if (entry && !entry->single()) {
        // A range may add up to 99,999 rows: the grid lets go of the table meanwhile and takes
        // it up again once, instead of following every insertion. A range asks nothing, so
        // nothing else runs while the grid is away.
        const QVector<GridColumn> columns = DBGrid1->gridModel()->columns();
        DBGrid1->bind(nullptr, columns);
        out = qv::applyValidationEntry(vali, *state_.services.dialogs, text);
        DBGrid1->bind(&vali, columns);
    } else {
        out = qv::applyValidationEntry(vali, *state_.services.dialogs, text);
    }
    if (!out.handled) return;
    // The validated cards reach the disk at once: a crash never loses an acknowledged entry.
    if (out.changed()) state_.tables.saveValidated();
    LabelUltval->setText(QString::number(out.lastAdded));
    vali.last();
    showCount();
    EditVal->clear();
}

void ValidationPanel::ButtonInivalClick() {
    if (state_.tables.synchronising()) {
        state_.tables.whenSettled(this, [this] { ButtonInivalClick(); });
        return;
    }
    if (!state_.services.dialogs->question(
            "Quer mesmo cancelar todas as validacões existentes e iniciar o processo?", "Inicia validação",
            false))
        return;
    state_.tables.rejoinWorkingFolder();
    state_.tables.clearValidated();
    LabelValidadas->setText("0");
    LabelUltval->clear();
}

void ValidationPanel::ButtonSaiValClick() {
    host_.MostraMenus();
    hide();
}
