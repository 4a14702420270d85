#pragma once
// Helpers for the draw tests: known cards in the card base, validated cards, ball clicks.

#include <QAction>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <cstring>
#include <ostream>

#include "BaseCartelas.h"
#include "SystemFixture.h"
#include "panels/DrawWidgets.h"
#include "panels/PanelSorteio.h"
#include "widgets/WinnersList.h"

// Readable failures for texts and lists of texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '{' << l.join(" | ").toStdString() << '}';
}

namespace drawtest {

// Cards whose numbers are known: two digits per number, chance A first.
inline QByteArray digitsOf(const std::vector<int>& numbers) {
    QByteArray out;
    for (int n : numbers) out += QByteArray::number(n + 100).right(2);
    return out;
}
// 01..50 in order: chance A columns {1-5}..{21-25}, chance B columns {26-30}..{46-50}.
inline QByteArray straightCard() {
    std::vector<int> v;
    for (int i = 1; i <= 50; ++i) v.push_back(i);
    return digitsOf(v);
}
// Chances swapped: chance A holds 26..50, chance B holds 1..25.
inline QByteArray swappedCard() {
    std::vector<int> v;
    for (int i = 26; i <= 50; ++i) v.push_back(i);
    for (int i = 1; i <= 25; ++i) v.push_back(i);
    return digitsOf(v);
}
// Chance A columns {1-5}, {6-10}, {26-30}, {31-35}, {36-40}; chance B the rest.
inline QByteArray mixedCard() {
    std::vector<int> v;
    for (int first : {1, 6, 26, 31, 36, 11, 16, 21, 41, 46})
        for (int i = 0; i < 5; ++i) v.push_back(first + i);
    return digitsOf(v);
}

// The winners list as the text box it replaced drew it: same font, colours, margins and lines.
inline QPlainTextEdit* textBoxLike(QWidget* list, const QString& text) {
    auto* box = new QPlainTextEdit(list->parentWidget());
    box->setGeometry(list->geometry());
    box->setFont(list->font());
    box->setPalette(list->palette());
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    box->setReadOnly(true);
    box->setPlainText(text);
    box->show();
    return box;
}

// The whole system with the draw panel at hand.
struct Draw {
    qvtest::System sys;
    DrawPanel* panel = MainForm->PanelSorteio;

    // Puts known numbers into the card base row of card `n` (after start-up selected the period).
    void setCard(int n, const QByteArray& digits) {
        ASSERT_EQ(digits.size(), 100);
        std::memcpy(BaseCartelas[n].text, digits.constData(), 100);
        BaseCartelas[n].len = 100;
    }
    void validate(int n, int lote = 0, int lan = 0, int regional = 0) {
        qv::Table& t = sys.tables().TableVali;
        t.insert();
        t.setValue("Numero", n);
        t.setValue("Lote", lote);
        t.setValue("Lan", lan);
        t.setValue("Regional", regional);
        ASSERT_TRUE(t.post().ok);
    }
    void open() { MainForm->MenuSorteio->trigger(); }
    void ball(int b) { panel->P[size_t(b)]->click(); }
    void balls(std::initializer_list<int> bs) {
        for (int b : bs) ball(b);
    }
    void ballRange(int from, int to) {
        for (int b = from; b <= to; ++b) ball(b);
    }
    QString memo() const { return panel->Memo1->toPlainText(); }
    qv::DrawState& state() { return MainForm->state.draw; }
    qv::Table& ganha() { return sys.tables().TableGanha; }
    // Winners rows as "Numero Chance Tipo Pedras", in the table's order.
    QStringList winners() {
        QStringList out;
        qv::Table& g = ganha();
        for (int r = 1; r <= g.recordCount(); ++r) {
            auto v = [&](const char* f) { return g.valueAt(r, g.fieldIndex(f)).toString(); };
            out << QString("%1 %2 %3 %4").arg(v("Numero"), v("Chance"), v("Tipo"), v("Pedras"));
        }
        return out;
    }
};

}  // namespace drawtest
