// The dormant card-emission panels: settings colours, the chance boxes, the period change,
// the card background picture, the text-export panel, and the settings kept across runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "SystemFixture.h"
#include "panels/PanelEmite.h"
#include "panels/PanelFundo.h"
#include "panels/PanelTexto.h"

using qvtest::find;

namespace {

QColor fontColourOf(QLabel* l) { return l->palette().color(QPalette::WindowText); }

bool hasPicture(QLabel* l) { return !l->pixmap().isNull(); }

// Writes a 40x60 JPEG and returns its path. EXPECT is used so the path is still returned when the
// save fails.
QString saveJpeg(const QString& path) {
    QImage img(40, 60, QImage::Format_RGB32);
    img.fill(QColor(30, 140, 200));
    EXPECT_TRUE(img.save(path, "JPG"));
    return path;
}

// Each test gets a fresh System with the main window and the emission panel shown, and reads its
// settings through TablePre.
class EmissionTest : public ::testing::Test {
protected:
    void SetUp() override {
        panel = sys.main()->PanelEmite;
        fundo = sys.main()->PanelFundo;
        sys.main()->show();
        panel->show();  // no command of the system shows it
    }
    qv::Table& pre() { return sys.tables().TablePre; }
    const qvtest::DialogCall* lastCall() { return sys.fakes.dialogs.last(); }

    qvtest::System sys;
    EmissionPanel* panel = nullptr;
    BackgroundPanel* fundo = nullptr;
};

}  // namespace

TEST_F(EmissionTest, SheetChoiceSetsThePanelWidth) {
    // The initial 742 width is not the 374 that RB4porfolha gives when clicked; the width rule
    // runs only when the choice changes.
    EXPECT_EQ(panel->size(), QSize(742, 540));
    EXPECT_TRUE(panel->RB4porfolha->isChecked());
    EXPECT_TRUE(panel->RB2A4->isChecked());
    // ButtonOK exists but stays hidden within the panel.
    EXPECT_FALSE(panel->ButtonOK->isVisibleTo(panel));
    EXPECT_EQ(panel->LabelBaseEmite->text(), "mes/ano");
    panel->RB2porfolha->click();
    EXPECT_EQ(panel->width(), 732);
    panel->RB4porfolha->click();
    EXPECT_EQ(panel->width(), 374);
    panel->RB2porfolha->setChecked(true);  // a change by code runs the same rule
    EXPECT_EQ(panel->width(), 732);
}

TEST_F(EmissionTest, NumberColourIsChosenFromTheCurrentOneAndAlwaysPosted) {
    EXPECT_EQ(panel->LabelCor->text(), "88");
    EXPECT_EQ(fontColourOf(panel->LabelCor), QColor(255, 0, 0)) << "default CorDezena 255 is red";
    EXPECT_EQ(panel->ShapeCor->fill(), QColor(255, 255, 255));
    QSignalSpy posts(&pre(), &qv::Table::afterPost);

    sys.fakes.dialogs.setNextColor(0xFF0000);  // blue in 0x00BBGGRR
    qvtest::click(panel, "ButtonCorDezena");
    // The colour dialog is opened on the current value, recorded by the fake as the text of the
    // call.
    EXPECT_EQ(lastCall()->text, QString::number(255)) << "the dialog opens on the current colour";
    EXPECT_EQ(fontColourOf(panel->LabelCor), QColor(0, 0, 255));
    EXPECT_EQ(pre().asInteger("CorDezena"), 0xFF0000);

    sys.fakes.dialogs.setNextColorCancel();
    qvtest::click(panel, "ButtonCorDezena");
    EXPECT_EQ(lastCall()->text, QString::number(0xFF0000));
    EXPECT_EQ(fontColourOf(panel->LabelCor), QColor(0, 0, 255));
    EXPECT_EQ(pre().asInteger("CorDezena"), 0xFF0000);
    // Two posts for two clicks: the setting is posted even when the dialog is cancelled.
    EXPECT_EQ(posts.count(), 2);
}

TEST_F(EmissionTest, BackgroundIsTransparentOrAChosenColour) {
    // The choice panel opens with neither radio button ticked.
    qvtest::click(panel, "ButtonCorFundo");
    EXPECT_TRUE(panel->PanelTans->isVisible());
    EXPECT_FALSE(panel->RBTrans->isChecked());
    EXPECT_FALSE(panel->RBDefCor->isChecked());

    panel->RBTrans->click();
    EXPECT_FALSE(panel->PanelTans->isVisible());
    EXPECT_FALSE(panel->ShapeCor->fill().isValid());
    EXPECT_FALSE(panel->LabelCor->autoFillBackground());
    // Transparent clears the frame's fill and the label's background, and stores 0x1FFFFFFF.
    EXPECT_EQ(pre().asInteger("CorFundo"), 0x1FFFFFFF);

    // Both choices are offered unticked again, so "Transparente" may be picked twice running.
    qvtest::click(panel, "ButtonCorFundo");
    EXPECT_FALSE(panel->RBTrans->isChecked());
    sys.fakes.dialogs.setNextColor(0x00FF00);
    panel->RBDefCor->click();
    // After a transparent choice, the colour dialog opens on the stored 0x1FFFFFFF.
    EXPECT_EQ(lastCall()->text, QString::number(0x1FFFFFFF)) << "opened on the frame's fill";
    EXPECT_FALSE(panel->PanelTans->isVisible());
    EXPECT_EQ(panel->ShapeCor->fill(), QColor(0, 255, 0));
    EXPECT_TRUE(panel->LabelCor->autoFillBackground());
    EXPECT_EQ(panel->LabelCor->palette().color(QPalette::Window), QColor(0, 255, 0));
    EXPECT_EQ(pre().asInteger("CorFundo"), 0x00FF00);

    qvtest::click(panel, "ButtonCorFundo");
    sys.fakes.dialogs.setNextColorCancel();
    // A cancelled colour dialog keeps the previous colour in the setting and in the frame.
    panel->RBDefCor->click();
    EXPECT_EQ(pre().asInteger("CorFundo"), 0x00FF00);
    EXPECT_EQ(panel->ShapeCor->fill(), QColor(0, 255, 0));
}

TEST_F(EmissionTest, ChanceBoxesDragWithAnyButtonAndAreStoredOnLeaving) {
    QPushButton* a = panel->BQuadro1;
    EXPECT_EQ(a->geometry(), QRect(13, 16, 80, 102));
    EXPECT_EQ(panel->BQuadro2->geometry(), QRect(102, 16, 80, 102));

    // A press with any button starts the drag: it records the spot and grabs the mouse for the
    // box.
    QTest::mousePress(a, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_TRUE(panel->Capturing);
    EXPECT_EQ(panel->MouseDownSpot, QPoint(10, 10));
    EXPECT_EQ(QWidget::mouseGrabber(), a);
    QTest::mouseMove(a, QPoint(40, 30));
    // Each move shifts the box by the point minus the press spot: (40,30) - (10,10) = (30,20), so
    // 13,16 becomes 43,36.
    EXPECT_EQ(a->pos(), QPoint(43, 36));
    // Past the preview's right edge: the box is not held inside.
    QTest::mouseMove(a, QPoint(310, 10));
    // The point is taken in the box's current coordinates: 43 + (310 - 10) = 343, and y stays 36.
    EXPECT_EQ(a->pos(), QPoint(343, 36));
    QTest::mouseRelease(a, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_FALSE(panel->Capturing);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_EQ(a->pos(), QPoint(343, 36));
    // Without a drag, a move does nothing.
    QTest::mouseMove(a, QPoint(60, 60));
    EXPECT_EQ(a->pos(), QPoint(343, 36));

    // Leaving the panel stores both boxes' places; box B was never dragged and keeps 102,16.
    qvtest::click(panel, "ButtonCancela");
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(pre().asInteger("ChanceALeft"), 343);
    EXPECT_EQ(pre().asInteger("ChanceATop"), 36);
    EXPECT_EQ(pre().asInteger("ChanceBLeft"), 102);
    EXPECT_EQ(pre().asInteger("ChanceBTop"), 16);
}

TEST_F(EmissionTest, AlterarChangesThePeriodOrResetsTheFields) {
    struct Case {
        const char* label;  // LabelBaseMenu before the click
        const char* month;
        const char* year;
        QStringList messages;  // "text / caption"
        const char* period;    // LabelBaseMenu after
        const char* mes;
        const char* ano;
    } cases[] = {
        {"12/2026", "03", "2025", {}, "03/2025", "03", "2025"},
        {"12/2026",
         "13",
         "2025",
         {"A base não foi alterada. / Data inválida",
          "O Sistema não conseguiu carregar a base de dados. / Ops!"},
         "12/2026",
         "12",
         "2026"},
        {"Indefinida",
         "1",
         "2051",
         {"A base não foi alterada. / Data inválida",
          "O Sistema não conseguiu carregar a base de dados. / Ops!"},
         "Indefinida",
         "In",
         "efin"},
        {"12/2026",
         "abc",
         "2025",
         {"'abc' não é um número inteiro válido. / Erro"},
         "12/2026",
         "abc",
         "2025"},
        {"12/2026", "5", "20x5", {"'20x5' não é um número inteiro válido. / Erro"}, "12/2026", "5", "20x5"},
    };
    // A reset fills the fields from the label by position, the first two characters and the fourth
    // to seventh: "12/2026" gives 12 and 2026, "Indefinida" gives In and efin. Text that is not an
    // integer gives only the Erro message and leaves the fields as typed.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.month) + "/" + c.year);
        // Label and state period are both set, so each case starts from its own period.
        sys.main()->LabelBaseMenu->setText(c.label);
        sys.main()->state.period = c.label;
        sys.fakes.dialogs.clear();
        panel->EditMes->setText(c.month);
        panel->EditAno->setText(c.year);
        qvtest::click(panel, "ButtonAltera");
        QStringList messages;
        for (const auto& call : sys.fakes.dialogs.calls) messages << call.text + " / " + call.caption;
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(sys.main()->LabelBaseMenu->text(), c.period);
        EXPECT_EQ(panel->EditMes->text(), c.mes);
        EXPECT_EQ(panel->EditAno->text(), c.ano);
    }
}

TEST_F(EmissionTest, BackgroundPictureIsChosenReloadedAndCleared) {
    qvtest::click(panel, "ButtonFundo");
    EXPECT_TRUE(fundo->isVisible());
    const QString jpeg = saveJpeg(sys.folder.file("fundo.jpg"));

    // Cancel the first time: the dialog holds no name yet.
    qvtest::click(fundo, "ButtonFilesFundo");
    const qvtest::DialogCall* call = lastCall();
    ASSERT_NE(call, nullptr);
    // Cancelling with no earlier choice counts as an unusable file and shows the invalid-picture
    // message.
    EXPECT_EQ(call->text, "O arquivo de imagem não é compatível com o sistema.");
    EXPECT_EQ(call->caption, "Imagem inválida");
    // The first recorded call is the file dialog itself, with its JPEG filter as text.
    EXPECT_EQ(sys.fakes.dialogs.calls.front().text, "Arquivos JPEG|*.jpg") << "the filter of the file dialog";
    EXPECT_EQ(pre().asString("CFundo"), "Nenhum");
    EXPECT_FALSE(hasPicture(fundo->ImageFundo));

    sys.fakes.dialogs.clear();
    sys.fakes.dialogs.setNextFile(jpeg);
    qvtest::click(fundo, "ButtonFilesFundo");
    EXPECT_EQ(sys.fakes.dialogs.count(qvtest::DialogCall::Information), 0);
    EXPECT_TRUE(hasPicture(fundo->ImageFundo));
    EXPECT_EQ(fundo->EditImagemFundo->text(), jpeg);
    // A valid choice loads the picture, shows the path and stores it in CFundo.
    EXPECT_EQ(pre().asString("CFundo"), jpeg);

    // Cancel after a choice: the same file again.
    qvtest::click(fundo, "ButtonFilesFundo");
    EXPECT_EQ(sys.fakes.dialogs.count(qvtest::DialogCall::Information), 0);
    EXPECT_EQ(pre().asString("CFundo"), jpeg);

    // A file that is not a picture: the message, the old picture and setting kept.
    QFile bad(sys.folder.file("falsa.jpg"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    sys.fakes.dialogs.setNextFile(bad.fileName());
    qvtest::click(fundo, "ButtonFilesFundo");
    EXPECT_EQ(lastCall()->caption, "Imagem inválida");
    EXPECT_TRUE(hasPicture(fundo->ImageFundo));
    EXPECT_EQ(pre().asString("CFundo"), jpeg);

    // A path longer than the setting holds would be cut short: refused the same way.
    QDir(sys.folder.path()).mkpath(QString(80, 'p'));
    // A path inside a folder of 80 letters is too long for CFundo.
    const QString longJpeg = saveJpeg(sys.folder.file(QString(80, 'p') + "/fundo.jpg"));
    sys.fakes.dialogs.clear();
    sys.fakes.dialogs.setNextFile(longJpeg);
    qvtest::click(fundo, "ButtonFilesFundo");
    EXPECT_EQ(sys.fakes.dialogs.count(qvtest::DialogCall::Information), 1);
    EXPECT_EQ(pre().asString("CFundo"), jpeg);

    qvtest::click(fundo, "ButtonLimpaFundo");
    EXPECT_EQ(fundo->EditImagemFundo->text(), "Nenhum");
    EXPECT_FALSE(hasPicture(fundo->ImageFundo));
    EXPECT_EQ(pre().asString("CFundo"), "Nenhum");

    qvtest::click(fundo, "ButtonSaiFundo");
    EXPECT_TRUE(fundo->isHidden());
}

TEST_F(EmissionTest, ActivationLoadsTheBackgroundSilently) {
    const QString jpeg = saveJpeg(sys.folder.file("fundo.jpg"));
    // Valid, none, missing and valid again: the last run shows the picture is loaded back after
    // having been cleared, and the stored path is always shown, even for a missing file.
    for (const QString& path : {jpeg, QString("Nenhum"), sys.folder.file("sumiu.jpg"), jpeg}) {
        pre().edit();
        pre().setValue("CFundo", path);
        pre().post();
        sys.fakes.dialogs.clear();
        sys.main()->FormActivate();
        EXPECT_TRUE(sys.fakes.dialogs.calls.empty());
        EXPECT_EQ(fundo->EditImagemFundo->text(), path);
        EXPECT_EQ(hasPicture(fundo->ImageFundo), path == jpeg) << path.toStdString();
    }
}

// Opening a FIFO for reading waits for a writer: a background picture path naming one froze the
// program at its first activation. A watcher thread plays the writer, so the old behaviour shows as
// a failure instead of a hang.
TEST_F(EmissionTest, ABackgroundPathThatIsNoRegularFileIsNeverOpened) {
    const QString fifo = sys.folder.file("fundo.jpg");
    // Permissions 0600; a zero return means the FIFO was created.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    std::atomic<bool> done{false}, opened{false};
    std::thread watcher([&] {
        const QByteArray path = QFile::encodeName(fifo);
        while (!done) {
            // Succeeds only while someone has the FIFO open for reading.
            const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                opened = true;
                ::close(fd);  // the reader sees the end of the file and goes on
            }
            // Polls every 20 ms until the test sets done.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const QString jpeg = saveJpeg(sys.folder.file("antes.jpg"));
    // A FIFO, an endless device and a folder. Each one follows a real picture, so its cleared
    // picture proves the path was refused rather than left unloaded.
    for (const QString& path : {fifo, QString("/dev/zero"), sys.folder.path()}) {
        pre().edit();
        pre().setValue("CFundo", jpeg);
        pre().post();
        sys.main()->FormActivate();
        ASSERT_TRUE(hasPicture(fundo->ImageFundo));
        pre().edit();
        pre().setValue("CFundo", path);
        pre().post();
        sys.fakes.dialogs.clear();
        sys.main()->FormActivate();
        EXPECT_TRUE(sys.fakes.dialogs.calls.empty());
        EXPECT_FALSE(hasPicture(fundo->ImageFundo)) << path.toStdString();
    }
    // Chosen in the file dialog: refused as a picture the system cannot use.
    sys.fakes.dialogs.setNextFile(fifo);
    qvtest::click(fundo, "ButtonFilesFundo");
    EXPECT_EQ(lastCall()->text, "O arquivo de imagem não é compatível com o sistema.");
    // The refused FIFO is not stored; CFundo keeps the folder path set by the last loop case.
    EXPECT_EQ(pre().asString("CFundo"), sys.folder.path());
    // The watcher is stopped and joined before opened is read, so no open can be missed.
    done = true;
    watcher.join();
    EXPECT_FALSE(opened) << "the FIFO was opened";
}

TEST_F(EmissionTest, TextExportPanelOnlyDescribesTheFile) {
    TextExportPanel* texto = sys.main()->PanelTexto;
    texto->show();
    EXPECT_EQ(find<QLineEdit>(texto, "EditCRG")->text(), "1");
    EXPECT_NE(find<QLineEdit>(texto, "EditMesBase"), nullptr);
    EXPECT_NE(find<QLineEdit>(texto, "EditAnoBase"), nullptr);
    QStringList texts;
    for (QLabel* l : texto->findChildren<QLabel*>()) texts << l->text();
    for (const char* line : {"Geração de arquivo texto das cartelas para gráfica",
                             "Este procedimento gera o arquivo CARTGRAF.CSV para abrir no Excell",
                             "Totalizando uma linha de 62 caracteres"})
        EXPECT_TRUE(texts.contains(line)) << line;
    const QStringList before = QDir(sys.folder.path()).entryList(QDir::Files);
    qvtest::click(texto, "ButtonGera");
    EXPECT_TRUE(texto->isVisible());
    // Gera writes no file into the work folder and leaves the panel open.
    EXPECT_EQ(QDir(sys.folder.path()).entryList(QDir::Files), before);
    qvtest::click(texto, "ButtonSaiG");
    EXPECT_TRUE(texto->isHidden());
}

TEST(EmissionSettings, SurviveARestartExceptTheBoxPlaces) {
    qvtest::WorkFolder folder;
    const QString jpeg = saveJpeg(folder.file("fundo.jpg"));
    {
        // Windows are created and destroyed inside this scope, so the second creation can only see
        // what the first one stored in the shared work folder.
        qvtest::FakeServices fakes;
        qv::createWindows(fakes.services());
        EmissionPanel* panel = MainForm->PanelEmite;
        // The green colour is taken by the number-colour dialog; the background is then set to
        // transparent.
        fakes.dialogs.setNextColor(0x00FF00);
        panel->ButtonCorDezenaClick();
        panel->ButtonCorFundoClick();
        panel->RBTrans->click();
        // Moved by code; leaving the panel still stores 50,60.
        panel->BQuadro1->move(50, 60);
        panel->ButtonCancelaClick();
        fakes.dialogs.setNextFile(jpeg);
        MainForm->PanelFundo->ButtonFilesFundoClick();
        qv::destroyWindows();
    }
    qvtest::FakeServices fakes;
    qv::createWindows(fakes.services());
    // Activation loads the stored background picture.
    MainForm->FormActivate();
    EmissionPanel* panel = MainForm->PanelEmite;
    EXPECT_EQ(fontColourOf(panel->LabelCor), QColor(0, 255, 0));
    EXPECT_FALSE(panel->ShapeCor->fill().isValid());
    qv::Table& pre = MainForm->state.tables.TablePre;
    EXPECT_EQ(pre.asInteger("ChanceALeft"), 50);
    EXPECT_EQ(pre.asInteger("ChanceATop"), 60);
    EXPECT_EQ(pre.asString("CFundo"), jpeg);
    EXPECT_TRUE(hasPicture(MainForm->PanelFundo->ImageFundo));
    EXPECT_EQ(panel->BQuadro1->pos(), QPoint(13, 16)) << "stored places are never read back";
    qv::destroyWindows();
}
