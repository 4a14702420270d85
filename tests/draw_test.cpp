// The draw: opening, the ball toggle, history and displays, random draw, restart and end,
// ball pictures and sounds, download offers, and the draw records.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPushButton>

#include "DrawFixture.h"
#include "DrawRecords.h"
#include "Table.h"
#include "TestFiles.h"
#include "windows/UnitFormVenc.h"

using drawtest::Draw;
using qvtest::DialogCall;

namespace {

// Reads the widget's WindowText colour: navy (0,0,128) is an unmarked ball and red (255,0,0) a
// marked one, as the toggle tests expect. Any other colour is returned as its #rrggbb name, so a
// failing comparison shows the colour actually set.
QString navyOrRed(QWidget* w) {
    QColor c = w->palette().color(QPalette::WindowText);
    return c == QColor(0, 0, 128) ? "navy" : c == QColor(255, 0, 0) ? "red" : c.name();
}

// Latest ball first, then the LabelsAI labels in their order; the tests compare against ten
// entries, with an empty string where a slot holds no ball.
QStringList lastTen(DrawPanel* p) {
    QStringList out{p->LabelUltima->text()};
    for (auto* l : p->LabelsAI) out << l->text();
    return out;
}

using qvtest::writeFile;

// Writes a tiny red JPEG under the given name in the current folder. A failed save is a fatal
// gtest failure, which inside a void helper returns from the helper only, so the calling test goes
// on.
void writeJpeg(const QString& name) {
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(name, "JPG"));
}

}  // namespace

TEST(DrawOpening, WithoutValidatedCardsStartsAnEmptyDrawThatStillTakesBalls) {
    Draw d;
    d.open();
    DrawPanel* p = d.panel;
    EXPECT_FALSE(p->isHidden());
    // The Sorteio menu stays hidden while a draw is open and comes back when the draw ends.
    EXPECT_FALSE(MainForm->MenuSorteio->isVisible());
    EXPECT_EQ(d.state().QtdeCartelas, 0);
    EXPECT_EQ(p->LabelSorteadas->text(), "0");
    EXPECT_EQ(p->LabelRestam->text(), "50");
    EXPECT_EQ(p->LabelOrdem->text(), "Ordem do sorteio:");
    EXPECT_TRUE(d.sys.tables().TableOrd.isOpen());
    EXPECT_TRUE(d.ganha().isOpen());
    // Default prizes: the five columns, nothing else.
    qv::PrizeBoxes defaults;
    // Prize columns are indexed 1 to 5, so index 0 is left false in the expected defaults.
    for (int c = 1; c <= 5; ++c) defaults.coluna[size_t(c)] = true;
    EXPECT_EQ(p->prizeBoxes(), defaults);
    EXPECT_TRUE(p->CheckBox1->isChecked());
    EXPECT_FALSE(p->CheckBox1->isEnabled());

    // With no cards in the draw, six balls produce no winners record, nothing in the memo and no
    // dialog of any kind.
    d.ballRange(1, 6);
    EXPECT_EQ(p->LabelSorteadas->text(), "6");
    EXPECT_EQ(d.ganha().recordCount(), 0);
    EXPECT_TRUE(d.memo().isEmpty());
    EXPECT_TRUE(d.sys.fakes.dialogs.calls.empty());
}

TEST(DrawOpening, BuildsOneRecordPerValidatedCardWithItsBatchNumbers) {
    Draw d;
    d.setCard(7, drawtest::straightCard());
    d.validate(9);
    // The arguments after the card number are Lote, Lan and Regional, in the order the rejection
    // message prints them.
    d.validate(7, 25, 3, 7);
    d.open();
    ASSERT_EQ(d.state().QtdeCartelas, 2);
    // Ascending card number, whatever the order of validation.
    const QByteArray first(d.state().CartelasSorteio[0].text, qv::kRecordLength);
    // The record is the 100 digits of the card, then the card number in 5 digits, Lote in 4, Lan
    // in 3 and Regional in 3: 25, 3, 7 become 0025, 003, 007.
    EXPECT_EQ(first, drawtest::straightCard() + "00007" + "0025003007");
    const QByteArray second(d.state().CartelasSorteio[1].text, qv::kRecordLength);
    // Card 9's digits come from BaseCartelas; validated with no batch values, its tail is the card
    // number followed by ten zeros.
    EXPECT_EQ(second.mid(0, 100), QByteArray(BaseCartelas[9].text, 100));
    EXPECT_EQ(second.mid(100),
              "00009"
              "0000000000");
}

TEST(DrawOpening, CardsOutsideTheRecordLayoutAreLeftOutWithOneMessage) {
    Draw d;
    d.validate(3);
    // 10000 needs five digits where Lote has four; 1000 for Lan and a negative Regional break the
    // layout in the same way.
    d.validate(4, 10000);
    d.validate(5, 0, 1000);
    d.validate(6, 0, 0, -1);
    d.open();
    EXPECT_EQ(d.state().QtdeCartelas, 1);
    EXPECT_EQ(QByteArray(d.state().CartelasSorteio[0].text + 100, 5), "00003");
    // All three rejected cards are listed together in one Information message, not one message
    // each.
    ASSERT_EQ(d.sys.fakes.dialogs.count(DialogCall::Information), 1);
    const QString text = d.sys.fakes.dialogs.last()->text;
    for (const char* card : {"4 (Lote 10000", "5 (Lote 0, Lan 1000", "6 (Lote 0, Lan 0, Regional -1)"})
        EXPECT_TRUE(text.contains(card)) << text.toStdString();
    // The leading newline ties the check to a line that starts with card 3, so card 3 is proven
    // absent from the list.
    EXPECT_FALSE(text.contains("\n3 ("));
}

TEST(DrawOpening, CardsWithoutBaseNumbersAreLeftOutNamingTheBaseAsTheReason) {
    Draw d;
    // A base length of zero means the card has no digits to copy into its record.
    BaseCartelas[8].len = 0;  // as before any period is selected
    d.validate(8);
    d.open();
    EXPECT_EQ(d.state().QtdeCartelas, 0);
    ASSERT_EQ(d.sys.fakes.dialogs.count(DialogCall::Information), 1);
    const QString text = d.sys.fakes.dialogs.last()->text;
    EXPECT_TRUE(text.contains("a base de dados de cartelas não foi carregada")) << text.toStdString();
    // The message gives the missing base as the reason instead of the range text used for
    // out-of-layout batch values, and it still names the card with its batch.
    EXPECT_FALSE(text.contains("deve estar entre")) << text.toStdString();
    EXPECT_TRUE(text.contains("8 (Lote 0")) << text.toStdString();
}

TEST(DrawOpening, OpeningAgainAfterTheEndStartsAFreshDraw) {
    Draw d;
    d.setCard(1, drawtest::straightCard());
    d.validate(1);
    d.open();
    d.ballRange(1, 6);
    ASSERT_EQ(d.ganha().recordCount(), 1);
    // Ending the draw hides the panel and the order label and brings the Sorteio menu back.
    qvtest::click(d.panel, "ButtonFim");
    EXPECT_TRUE(d.panel->isHidden());
    EXPECT_TRUE(d.panel->LabelOrdem->isHidden());
    EXPECT_TRUE(MainForm->MenuSorteio->isVisible());
    // The ended draw stays in memory for the card check and winners windows.
    EXPECT_EQ(d.state().QtdeSorteadas, 6);

    // Opening again clears balls, colours, winners, history and the last-ten strip. Unlike a
    // restart, it asks no question.
    d.open();
    EXPECT_EQ(d.state().QtdeSorteadas, 0);
    EXPECT_EQ(navyOrRed(d.panel->P[1]), "navy");
    EXPECT_EQ(d.ganha().recordCount(), 0);
    EXPECT_EQ(d.sys.tables().TableOrd.recordCount(), 0);
    EXPECT_FALSE(d.panel->LabelOrdem->isHidden());
    EXPECT_TRUE(lastTen(d.panel).join("").isEmpty());
    EXPECT_EQ(d.sys.fakes.dialogs.count(DialogCall::Question), 0);
}

TEST(DrawToggle, MarkingAndUnmarkingFollowEverywhere) {
    Draw d;
    d.open();
    DrawPanel* p = d.panel;
    d.ball(7);
    EXPECT_EQ(navyOrRed(p->P[7]), "red");
    EXPECT_TRUE(d.state().PedraSorteada[7]);
    EXPECT_EQ(p->LabelSorteadas->text(), "1");
    EXPECT_EQ(p->LabelRestam->text(), "49");
    EXPECT_EQ(p->LabelUltima->text(), "07");
    qv::Table& ord = d.sys.tables().TableOrd;
    ASSERT_EQ(ord.recordCount(), 1);
    // Hora takes the fake clock's time, written as the default locale writes a time.
    EXPECT_EQ(ord.valueAt(1, ord.fieldIndex("Dezena")).toString(), "07");
    EXPECT_EQ(ord.valueAt(1, ord.fieldIndex("Hora")).toString(), "14:03:25");

    d.ball(7);
    EXPECT_EQ(navyOrRed(p->P[7]), "navy");
    EXPECT_FALSE(d.state().PedraSorteada[7]);
    EXPECT_EQ(p->LabelSorteadas->text(), "0");
    EXPECT_EQ(p->LabelRestam->text(), "50");
    EXPECT_EQ(p->LabelUltima->text(), "");
    EXPECT_EQ(ord.recordCount(), 0);
    // The order label keeps every action: marking added "07 " and unmarking appended "-07 ", while
    // TableOrd lost its record.
    EXPECT_EQ(p->LabelOrdem->text(), "Ordem do sorteio:07 -07 ");
}

TEST(DrawToggle, LastTenStripShowsTheTenLatestAndMovesUpOnUnmark) {
    Draw d;
    d.open();
    const int order[] = {5, 12, 33, 1, 50, 27, 8, 19, 44, 30, 2};
    for (int b : order) d.ball(b);
    // Eleven balls are marked, so the first, 05, has fallen off the ten-slot strip.
    EXPECT_EQ(lastTen(d.panel), QStringList({"02", "30", "44", "19", "08", "27", "50", "01", "33", "12"}));
    EXPECT_EQ(d.panel->LabelSorteadas->text().toInt() + d.panel->LabelRestam->text().toInt(), 50);

    d.ball(2);  // unmarking the latest brings the one before it back to the front
    // 05 reappears at the tail because it is still marked. The strip is rebuilt from what remains
    // of the history, not just shifted.
    EXPECT_EQ(lastTen(d.panel), QStringList({"30", "44", "19", "08", "27", "50", "01", "33", "12", "05"}));
    d.ball(19);  // an earlier ball leaves the strip; the ones behind it move up
    EXPECT_EQ(lastTen(d.panel), QStringList({"30", "44", "08", "27", "50", "01", "33", "12", "05", ""}));
}

TEST(DrawToggle, HistoryKeepsMarkingOrderAcrossMidnight) {
    Draw d;
    // Two seconds before midnight, so the next ball is marked on the following day.
    d.sys.fakes.clock.current = QDateTime(QDate(2026, 12, 13), QTime(23, 59, 58));
    d.open();
    d.ball(30);
    d.sys.fakes.clock.advance(3000);  // 00:00:01 of the next day
    d.ball(20);
    d.ball(10);
    qv::Table& ord = d.sys.tables().TableOrd;
    // History follows marking order, not the text of Hora, in which "00:00:01" would sort before
    // "23:59:58".
    EXPECT_EQ(qv::historyBalls(ord), QStringList({"30", "20", "10"}));
    // Records are numbered from 1; record 2 is ball 20, marked after midnight.
    EXPECT_EQ(ord.valueAt(2, ord.fieldIndex("Hora")).toString(), "00:00:01");
    EXPECT_EQ(d.panel->LabelUltima->text(), "10");
    // Unmarking the latest makes 20 the last ball even though 30 carries the later clock text.
    d.ball(10);
    EXPECT_EQ(d.panel->LabelUltima->text(), "20");
}

TEST(DrawToggle, HoraIsWrittenAsTheOperatorsLocaleWritesATime) {
    const QLocale before;
    // The locale is changed only for this draw and restored before the table of cases. EXPECT
    // failures do not abort the test, so the restore always runs.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    {
        Draw d;
        d.open();
        d.ball(7);
        qv::Table& ord = d.sys.tables().TableOrd;
        EXPECT_EQ(ord.valueAt(1, ord.fieldIndex("Hora")).toString(), "2:03:25 PM");
    }
    QLocale::setDefault(before);

    // {locale, text}: the zone never; a form longer than the field falls back to hh:mm:ss.
    const std::pair<const char*, const char*> cases[] = {{"pt_BR", "14:03:25"},   {"de_DE", "14:03:25"},
                                                         {"en_US", "2:03:25 PM"}, {"zh_CN", "14:03:25"},
                                                         {"fr_CA", "14:03:25"},   {"fa_IR", "۱۴:۰۳:۲۵"}};
    // historyTime is called directly with each locale; fa_IR keeps its own digits.
    for (const auto& [name, text] : cases)
        EXPECT_EQ(qv::historyTime(QTime(14, 3, 25), QLocale(name)), QString::fromUtf8(text)) << name;
    // Every locale Qt knows must give a non-empty Hora that fits the field width.
    for (const QLocale& l :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        const QString t = qv::historyTime(QTime(23, 59, 59), l);
        EXPECT_FALSE(t.isEmpty()) << l.name().toStdString();
        EXPECT_LE(t.size(), qv::kHoraWidth) << l.name().toStdString() << " " << t.toStdString();
    }
}

TEST(DrawRandom, PicksTheKthUndrawnBall) {
    Draw d;
    d.open();
    auto& rnd = d.sys.fakes.random;
    // With 1, 2 and 4 drawn, 47 balls remain, so the random range asked for is 1 to 47.
    d.balls({1, 2, 4});
    rnd.values = {1};
    qvtest::click(d.panel, "ButtonSorteia");
    EXPECT_TRUE(d.state().PedraSorteada[3]);  // k = 1: the lowest undrawn ball
    ASSERT_EQ(rnd.calls.size(), 1u);
    EXPECT_EQ(rnd.calls[0], std::make_pair(1, 47));
    // The generator is reseeded once for the single click.
    EXPECT_EQ(rnd.reseeds, 1);
    EXPECT_EQ(d.state().PedraEscolhida, 3);
    EXPECT_EQ(d.panel->LabelUltima->text(), "03");

    rnd.values = {2};
    qvtest::click(d.panel, "ButtonSorteia");
    EXPECT_TRUE(d.state().PedraSorteada[6]);  // undrawn now: 5, 6, 7 ...
}

// Forty-nine balls are marked by hand, leaving only 37; the range shrinks to (1,1).
TEST(DrawRandom, WithFortyNineDrawnPicksTheLastAndThenDoesNothing) {
    Draw d;
    d.open();
    for (int b = 1; b <= 50; ++b)
        if (b != 37) d.ball(b);
    auto& rnd = d.sys.fakes.random;
    rnd.values = {1};
    qvtest::click(d.panel, "ButtonSorteia");
    EXPECT_TRUE(d.state().PedraSorteada[37]);
    EXPECT_EQ(rnd.calls.back(), std::make_pair(1, 1));
    EXPECT_EQ(d.state().QtdeSorteadas, 50);

    const size_t calls = rnd.calls.size();
    const QString order = d.panel->LabelOrdem->text();
    // With all 50 drawn, a click asks the generator for nothing and changes neither the count nor
    // the order label.
    qvtest::click(d.panel, "ButtonSorteia");
    EXPECT_EQ(rnd.calls.size(), calls);
    EXPECT_EQ(d.state().QtdeSorteadas, 50);
    EXPECT_EQ(d.panel->LabelOrdem->text(), order);
}

TEST(DrawRestart, NoChangesNothingYesClearsTheDrawButKeepsTheRecords) {
    Draw d;
    d.setCard(1, drawtest::straightCard());
    d.validate(1);
    d.open();
    d.ballRange(1, 6);
    ASSERT_EQ(d.ganha().recordCount(), 1);
    auto& dialogs = d.sys.fakes.dialogs;

    // Answering No leaves the balls and the winners record untouched; the question defaults to No.
    dialogs.setNextAnswer(false);
    qvtest::click(d.panel, "ButtonRei");
    ASSERT_EQ(dialogs.count(DialogCall::Question), 1);
    EXPECT_EQ(dialogs.last()->text, "Reiniciar o sorteio deleta as cartelas ganhadoras até agora. Confirma?");
    EXPECT_EQ(dialogs.last()->caption, "Reiniciar o sorteio");
    EXPECT_FALSE(dialogs.last()->defaultYes);
    EXPECT_EQ(d.state().QtdeSorteadas, 6);
    EXPECT_EQ(d.ganha().recordCount(), 1);

    // A prize box is ticked before the Yes so the test can show that a restart puts the prize
    // boxes back to their defaults.
    d.panel->CBQualquer->setChecked(true);
    dialogs.setNextAnswer(true);
    qvtest::click(d.panel, "ButtonRei");
    EXPECT_EQ(d.state().QtdeSorteadas, 0);
    EXPECT_EQ(d.panel->LabelSorteadas->text(), "0");
    EXPECT_EQ(d.panel->LabelRestam->text(), "50");
    EXPECT_EQ(navyOrRed(d.panel->P[3]), "navy");
    EXPECT_EQ(d.panel->LabelOrdem->text(), "Ordem do sorteio:");
    EXPECT_TRUE(d.memo().isEmpty());
    EXPECT_EQ(d.sys.tables().TableOrd.recordCount(), 0);
    EXPECT_TRUE(d.ganha().isOpen());
    EXPECT_EQ(d.ganha().recordCount(), 0);
    EXPECT_FALSE(d.panel->CBQualquer->isChecked());
    EXPECT_TRUE(d.panel->CBColuna[1]->isChecked());
    // Restart keeps the validated cards of the opening, unlike the ended-draw reopen, which
    // rebuilds them.
    EXPECT_EQ(d.state().QtdeCartelas, 1);

    // The cards of the opening still take part.
    d.ballRange(1, 5);
    // Balls 1 to 5 complete column 1 of the straight card, so card 1 wins again after the restart.
    EXPECT_EQ(d.winners(), QStringList({"1 A Coluna 1 5"}));
}

TEST(DrawMedia, PictureAndSoundComeOnlyWithTheMarking) {
    Draw d;
    // The picture and sound for ball 7 are written to the current folder, where the panel looks
    // for them by ball number.
    writeJpeg("im07.jpg");
    writeFile("sp07.wav", "RIFF");
    d.open();
    DrawPanel* p = d.panel;
    auto& sound = d.sys.fakes.sound.played;
    auto& pauses = d.sys.fakes.clock.pauses;

    d.ball(7);  // both boxes unticked
    EXPECT_TRUE(sound.isEmpty());
    EXPECT_TRUE(p->PanelImagem->isHidden());
    // Unmarked so that ball 7 can be marked again with both boxes ticked.
    d.ball(7);

    p->CheckImagem->setChecked(true);
    p->CheckSom->setChecked(true);
    d.ball(7);
    EXPECT_EQ(sound, QStringList({"sp07.wav"}));
    // A marking that shows a picture records exactly one pause on the fake clock.
    EXPECT_EQ(pauses, std::vector<int>({518}));
    EXPECT_FALSE(p->PanelImagem->isHidden());
    // The picture panel is moved onto the main window's client area at a fixed geometry, not kept
    // inside the draw panel.
    EXPECT_EQ(p->PanelImagem->parentWidget(), MainForm->client);
    EXPECT_EQ(p->PanelImagem->geometry(), QRect(4, 4, 958, 611));
    ASSERT_FALSE(p->Imagem->pixmap().isNull());

    d.ball(9);  // no picture, no own sound: the fallback sound, the picture panel hidden
    EXPECT_EQ(sound, QStringList({"sp07.wav", "sompedra.wav"}));
    EXPECT_TRUE(p->PanelImagem->isHidden());
    // No second pause: ball 9 has no picture, and the fallback sound comes without one.
    EXPECT_EQ(pauses.size(), 1u);

    d.ball(7);  // unmarking: nothing
    EXPECT_EQ(sound.size(), 2);
    EXPECT_EQ(pauses.size(), 1u);
    EXPECT_TRUE(p->PanelImagem->isHidden());

    d.ball(7);
    // Clicking the picture hides its panel.
    static_cast<ClickLabel*>(p->Imagem)->click();
    EXPECT_TRUE(p->PanelImagem->isHidden());
}

TEST(DrawMedia, PictureAndSoundFilesAreFoundWhateverTheirLetterCase) {
    Draw d;
    writeJpeg("IM12.JPG");
    writeFile("SP12.WAV", "RIFF");
    d.open();
    DrawPanel* p = d.panel;
    p->CheckImagem->setChecked(true);
    p->CheckSom->setChecked(true);
    d.ball(12);
    // The file on disk is upper case, yet the sound is reported under its lower-case name.
    EXPECT_EQ(d.sys.fakes.sound.played, QStringList({"sp12.wav"}));
    EXPECT_FALSE(p->PanelImagem->isHidden());
    EXPECT_FALSE(p->Imagem->pixmap().isNull());
}

TEST(DrawMedia, UnreadablePictureStopsTheToggle) {
    Draw d;
    writeFile("im08.jpg", "not a picture");
    d.open();
    d.ballRange(1, 5);
    DrawPanel* p = d.panel;
    p->CheckImagem->setChecked(true);
    p->CheckSom->setChecked(true);
    // Ticking the boxes may raise the download questions, so they are cleared to count only ball
    // 8's message.
    d.sys.fakes.dialogs.clear();
    const QString order = p->LabelOrdem->text();

    d.ball(8);
    ASSERT_EQ(d.sys.fakes.dialogs.count(DialogCall::Information), 1);
    EXPECT_TRUE(d.sys.fakes.dialogs.last()->text.contains("im08.jpg"));
    // The failed picture stops the whole toggle: the ball stays unmarked and navy, the count stays
    // 5, and no sound or pause follows.
    EXPECT_FALSE(d.state().PedraSorteada[8]);
    EXPECT_EQ(navyOrRed(p->P[8]), "navy");
    EXPECT_EQ(d.state().QtdeSorteadas, 5);
    EXPECT_EQ(p->LabelOrdem->text(), order);
    EXPECT_TRUE(d.sys.fakes.sound.played.isEmpty());
    EXPECT_TRUE(d.sys.fakes.clock.pauses.empty());
}

TEST(DrawMedia, UnreadablePictureSaysWhyInPortuguese) {
    // {file content, cause}: Qt's own (English) text never reaches the operator.
    const std::pair<QByteArray, QString> cases[] = {
        {"not a picture", "o arquivo não está num formato de imagem reconhecido"},
        {QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(200, 'x'),
         "os dados da imagem estão danificados ou incompletos"},
    };
    for (const auto& [bytes, cause] : cases) {
        Draw d;
        writeFile("im08.jpg", bytes);
        d.open();
        d.panel->CheckImagem->setChecked(true);
        d.sys.fakes.dialogs.clear();
        d.ball(8);
        ASSERT_EQ(d.sys.fakes.dialogs.count(DialogCall::Information), 1);
        EXPECT_EQ(d.sys.fakes.dialogs.last()->text,
                  QString("A imagem \"im08.jpg\" não pode ser lida: %1.").arg(cause));
    }
}

TEST(DrawMedia, DownloadOffersOnlyWhenTickedAndTheTenthFileIsMissing) {
    Draw d;
    d.open();
    DrawPanel* p = d.panel;
    auto& dialogs = d.sys.fakes.dialogs;
    auto& browser = d.sys.fakes.browser.opened;

    // Yes opens the archive address in the browser and leaves the box ticked.
    dialogs.setNextAnswer(true);
    p->CheckImagem->setChecked(true);
    ASSERT_EQ(dialogs.count(DialogCall::Question), 1);
    EXPECT_EQ(
        dialogs.last()->text,
        "Não detectamos os 50 arquivos de imagens das pedras. Veja se já não baixou o  Imagens50.zip. Se "
        "não, clique em Sim para baixar. Depois descompacte o os arquivos de imagem im01.jpg a im50.jpg na "
        "pasta onde está o programa");
    EXPECT_EQ(dialogs.last()->caption, "Baixar arquivos de imagens das pedras");
    EXPECT_FALSE(dialogs.last()->defaultYes);
    EXPECT_EQ(browser, QStringList({qv::kPicturesArchiveUrl}));
    EXPECT_TRUE(p->CheckImagem->isChecked());

    p->CheckImagem->setChecked(false);  // unticking never asks
    EXPECT_EQ(dialogs.count(DialogCall::Question), 1);

    // No opens nothing, the browser list stays at one entry, and the sound box still stays ticked.
    dialogs.setNextAnswer(false);
    p->CheckSom->setChecked(true);
    ASSERT_EQ(dialogs.count(DialogCall::Question), 2);
    EXPECT_EQ(
        dialogs.last()->text,
        "Não detectamos os 50 arquivos de som das pedras. Veja se já não baixou o Sons50.zip. Se não clique "
        "em Sim para baixar.  Depois descompacte o os arquivos de som sp01.wav a sp50.wav na pasta onde está "
        "o programa");
    EXPECT_EQ(dialogs.last()->caption, "Baixar arquivos de sons das pedras");
    EXPECT_FALSE(dialogs.last()->defaultYes);
    EXPECT_EQ(browser.size(), 1);
    EXPECT_TRUE(p->CheckSom->isChecked());

    // With the tenth files present nothing is asked, even with others missing.
    p->CheckSom->setChecked(false);
    p->CheckImagem->setChecked(false);
    // Only the tenth picture and sound are checked; with them present the 49 missing others raise
    // no question.
    writeJpeg("im10.jpg");
    writeFile("sp10.wav", "RIFF");
    p->CheckSom->setChecked(true);
    p->CheckImagem->setChecked(true);
    EXPECT_EQ(dialogs.count(DialogCall::Question), 2);
}

TEST(DrawPanelLayout, OrderPanelTogglesOverTheStrip) {
    Draw d;
    d.open();
    DrawPanel* p = d.panel;
    // The full order panel lies exactly over the strip and starts hidden. LabelMostraOrdem shows
    // it and a click on LabelOrdem hides it again.
    EXPECT_EQ(p->PanelOrdem->geometry(), p->Panel54->geometry());
    EXPECT_EQ(p->LabelOrdem->size(), QSize(641, 113));
    EXPECT_TRUE(p->PanelOrdem->isHidden());
    p->LabelMostraOrdem->click();
    EXPECT_FALSE(p->PanelOrdem->isHidden());
    p->LabelOrdem->click();
    EXPECT_TRUE(p->PanelOrdem->isHidden());
    EXPECT_EQ(p->LabelMostraOrdem->toolTip(), "Mostra todas ");

    // Ball panels: five rows of ten on a 66-pixel pitch.
    for (int b : {1, 10, 11, 50}) {
        // The ball panels are also reachable by object name, P1 to P50.
        auto* ball = qvtest::find<QWidget>(p, QString("P%1").arg(b));
        ASSERT_NE(ball, nullptr);
        EXPECT_EQ(ball->size(), QSize(60, 60));
    }
    EXPECT_EQ(p->P[11]->x() - p->P[1]->x(), 0);
    EXPECT_EQ(p->P[11]->y() - p->P[1]->y(), 66);
    EXPECT_EQ(p->P[2]->x() - p->P[1]->x(), 66);
    EXPECT_EQ(p->P[50]->text(), "50");
}

// The record layout rules themselves.
TEST(DrawRecords, LayoutBoundsAndDigitWidths) {
    // Card 1 to 99999, Lote 0 to 9999, Lan and Regional 0 to 999. Card 0 and any negative value
    // are refused.
    EXPECT_TRUE(qv::fitsDrawRecord({99999, 9999, 999, 999}));
    EXPECT_FALSE(qv::fitsDrawRecord({100000, 0, 0, 0}));
    EXPECT_FALSE(qv::fitsDrawRecord({0, 0, 0, 0}));
    EXPECT_FALSE(qv::fitsDrawRecord({5, -1, 0, 0}));
    EXPECT_FALSE(qv::fitsDrawRecord({5, 0, 0, 1000}));
    qv::CartelaSorteio r;
    qv::writeDrawRecord(r, drawtest::straightCard().constData(), {42, 25, 25, 0});
    // Card 42, Lote 25, Lan 25, Regional 0 become "00042", "0025", "025" and "000" after the 100
    // card digits.
    EXPECT_EQ(QByteArray(r.text + 100, 15), "000420025025000");
}

// Column masks against a plain reading of the digits, with every position of a record holding
// in turn characters that make its number wrong.
TEST(DrawRecords, ColumnMasksMatchAPlainReadingOfTheDigits) {
    // Reference reading: each pair of characters is one number. A value of 1 to 50 sets bit v in
    // the mask of group i/5, ten groups of five numbers. Anything non-numeric or out of range sets
    // kNeverDrawnBit instead.
    auto plain = [](const QByteArray& digits) {
        qv::ColumnMasks m{};
        for (int i = 0; i < 50; ++i) {
            const char a = digits[2 * i], b = digits[2 * i + 1];
            const bool numeric = a >= '0' && a <= '9' && b >= '0' && b <= '9';
            const int v = numeric ? (a - '0') * 10 + (b - '0') : 0;
            m[size_t(i / 5)] |= v >= 1 && v <= 50 ? std::uint64_t(1) << v : qv::kNeverDrawnBit;
        }
        return m;
    };
    const QByteArray base = drawtest::mixedCard();
    ASSERT_EQ(qv::columnMasksOf(base.constData()), plain(base));
    for (int pos = 0; pos < 100; ++pos) {
        // The characters just below and above '0'..'9', a letter, NUL and 0xFF break a pair's
        // digits. '5' and '9' can push a value past 50 or down to zero.
        for (char c : {'\0', '/', ':', 'a', '\xFF', '5', '9'}) {
            QByteArray digits = base;
            digits[pos] = c;
            // ASSERT stops the loops at the first mismatch instead of reporting one failure for
            // every remaining position.
            ASSERT_EQ(qv::columnMasksOf(digits.constData()), plain(digits))
                << "position " << pos << " char " << int(c);
        }
    }
}
