// Start-up, the main window's shell and leaving the system.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "SystemFixture.h"
#include "panels/PanelAd.h"
#include "windows/UnitFormVenc.h"

using qvtest::find;

// The system is built but never shown, so each panel is checked with isVisibleTo(m), which asks
// whether it would show once the main window does; isVisible would be false for every widget of a
// hidden window.
TEST(Startup, MainWindowShowsThePeriodAndHidesEveryPanel) {
    qvtest::System sys;
    TMainForm* m = sys.main();
    ASSERT_TRUE(sys.baseSelected);
    EXPECT_EQ(m->windowTitle(), "Quorvena - Versão 1.02");
    EXPECT_EQ(m->pos(), QPoint(0, 0));
    EXPECT_EQ(m->client->size(), QSize(968, 625));
    EXPECT_EQ(m->LabelBaseMenu->text(), "12/2026");
    EXPECT_EQ(find<QLabel>(m, "LabelBaseSorteio")->text(), "12/2026");
    EXPECT_EQ(m->BitBtn2->text(), "Confere cartela");

    // Each panel's place and size, and the button that hides it again.
    struct Placement {
        // Object name looked up with find under the main window.
        const char* name;
        QRect rect;
        // Null for panels whose exit button is not checked; the caption check is then skipped for
        // that row.
        const char* exitButton;
        const char* exitCaption;
    } panels[] = {
        {"PanelSorteio", {4, 4, 954, 638}, "ButtonFim", "Encerra o sorteio"},
        {"PanelGirar", {60, 12, 674, 557}, "ButtonSaiGirar", "Sai"},
        {"PanelAd", {4, 4, 1052, 555}, "ButtonSaiAD", "Sair"},
        {"PanelTexto", {162, 156, 479, 304}, nullptr, nullptr},
        {"PanelValidacao", {131, 48, 624, 439}, "ButtonSaiVal", "Sai da validação"},
        {"PanelEmite", {91, 42, 742, 540}, nullptr, nullptr},
        {"PanelFundo", {256, 3, 440, 590}, nullptr, nullptr},
    };
    for (const auto& p : panels) {
        QWidget* w = find(m, p.name);
        ASSERT_NE(w, nullptr);
        // Every panel must be a direct child of m->client, so the rectangles in the table are in
        // the client's coordinates, not the main window's.
        EXPECT_EQ(w->parentWidget(), m->client) << p.name;
        EXPECT_EQ(w->geometry(), p.rect) << p.name;
        EXPECT_FALSE(w->isVisibleTo(m)) << p.name;
        if (p.exitButton) {
            EXPECT_EQ(find<QPushButton>(w, p.exitButton)->text(), p.exitCaption) << p.name;
        }
    }

    // The main screen beneath the panels.
    EXPECT_EQ(find(m, "Image1")->geometry(), QRect(260, 50, 400, 400));
    EXPECT_EQ(find<QLabel>(m, "Label5")->text(), "Usando a base de dados de");
    EXPECT_EQ(find(m, "Label5")->pos(), QPoint(354, 448));
    EXPECT_EQ(m->LabelBaseMenu->pos(), QPoint(408, 468));
    EXPECT_EQ(m->BitBtn2->geometry(), QRect(397, 505, 144, 33));
}

// All eight entries exist, but only six start visible: "Gera Base" and "Emite cartelas" stay
// hidden, and MostraMenus must not bring them back.
TEST(Startup, MenuEntriesAndTheirVisibility) {
    qvtest::System sys;
    TMainForm* m = sys.main();
    QStringList captions;
    for (QAction* a : m->menuBar()->actions()) captions << a->text();
    EXPECT_EQ(captions,
              (QStringList{"Validação de cartelas", "Sorteio", "Giro da sorte", "Aquisição de cartelas",
                           "Gera Base", "Emite cartelas", "Tutorias", "Sair"}));
    // Reads the actions afresh on each call, so each comparison sees the visibility at that
    // moment.
    auto visible = [&] {
        QStringList v;
        for (QAction* a : m->menuBar()->actions())
            if (a->isVisible()) v << a->text();
        return v;
    };
    const QStringList six{"Validação de cartelas", "Sorteio",  "Giro da sorte",
                          "Aquisição de cartelas", "Tutorias", "Sair"};
    EXPECT_EQ(visible(), six);
    m->EscondeMenus();
    EXPECT_TRUE(visible().isEmpty());
    // A second EscondeMenus before MostraMenus: one MostraMenus must still restore the same six,
    // so hiding does not nest like a counter.
    m->EscondeMenus();
    m->MostraMenus();
    EXPECT_EQ(visible(), six);
}

TEST(Startup, HidingTheMenuEntriesKeepsTheMenuBarAndTheScreenInPlace) {
    qvtest::System sys;
    TMainForm* m = sys.main();
    // Shown and processed so the menu bar and client get real geometry; a hidden window would give
    // sizes not yet laid out.
    m->show();
    QApplication::processEvents();
    const QPoint clientAt = m->client->mapTo(m, QPoint(0, 0));
    const int barHeight = m->menuBar()->height();
    ASSERT_GT(barHeight, 0);
    m->MenuAd->trigger();  // EscondeMenus
    QApplication::processEvents();
    // With every entry hidden, the bar must keep its height; if it shrank, the client area below
    // it would move up.
    EXPECT_EQ(m->menuBar()->height(), barHeight);
    EXPECT_EQ(m->client->mapTo(m, QPoint(0, 0)), clientAt);
    qvtest::click(m, "ButtonSaiAD");  // MostraMenus
    QApplication::processEvents();
    EXPECT_EQ(m->client->mapTo(m, QPoint(0, 0)), clientAt);
}

TEST(Startup, ActivationRunsOnAReturnFromAnotherWindowNotFromAMessageBox) {
    qvtest::System sys;
    TMainForm* m = sys.main();
    qv::Table& vali = sys.tables().TableVali;
    {
        // A message box that came and went before the main window was first shown does not
        // keep its first activation from running (it writes "Validadas.cds").
        QMessageBox box(QMessageBox::Information, "Aviso", "?", QMessageBox::Ok);
        box.show();
        box.activateWindow();
        QApplication::processEvents();
    }
    m->show();
    QApplication::processEvents();
    ASSERT_TRUE(m->isActiveWindow());
    EXPECT_TRUE(QFile::exists(sys.folder.file("Validadas.cds")));

    // Rows 10, 20 and 30 are posted so the cursor shows whether an activation ran: it stays on 30
    // unless the table is reopened, which puts it back on 10.
    for (int n : {10, 20, 30}) {
        vali.insert();
        vali.setValue("Numero", n);
        ASSERT_TRUE(vali.post().ok);
    }
    ASSERT_TRUE(vali.locate("Numero", 30));
    {
        // Parented to m and scoped, so the box is gone before m is activated again, as when the
        // operator answers a confirmation.
        QMessageBox box(QMessageBox::Question, "Exclusão de cartela", "?", QMessageBox::Yes | QMessageBox::No,
                        m);
        box.show();
        box.activateWindow();
        QApplication::processEvents();
        ASSERT_TRUE(box.isActiveWindow());
    }
    m->activateWindow();  // the window manager gives the focus back
    QApplication::processEvents();
    ASSERT_TRUE(m->isActiveWindow());
    EXPECT_EQ(vali.asInteger("Numero"), 30);  // no activation: the table was not reopened

    // A return from another of the program's windows, unlike the message box above, must count as
    // an activation.
    FormVenc->show();
    FormVenc->activateWindow();
    QApplication::processEvents();
    m->activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(vali.asInteger("Numero"), 10);  // the activation reopened it on its first row
}

TEST(Startup, TutorialsOpenTheirOwnAddresses) {
    qvtest::System sys;
    sys.main()->MenuTutQuorvena->trigger();
    sys.main()->MenuTutLote->trigger();
    sys.main()->MenuTutAux->trigger();
    // The fake browser records each address in the order the menus were triggered, so index 0 to 2
    // match the three triggers above.
    ASSERT_EQ(sys.fakes.browser.opened.size(), 3);
    EXPECT_EQ(sys.fakes.browser.opened[0], qv::kTutorialSystemUrl);
    EXPECT_EQ(sys.fakes.browser.opened[1], qv::kTutorialBatchUrl);
    EXPECT_EQ(sys.fakes.browser.opened[2], qv::kTutorialAssistantUrl);
    EXPECT_TRUE(sys.fakes.browser.opened[0].startsWith("https://"));
}

TEST(Startup, AcquisitionPanelHidesTheMenuAndShowsTheModels) {
    qvtest::System sys;
    TMainForm* m = sys.main();
    m->MenuAd->trigger();
    EXPECT_TRUE(m->PanelAd->isVisibleTo(m));
    // Opening the panel hides the other entries through EscondeMenus, as in the menu test.
    EXPECT_FALSE(m->MenuSorteio->isVisible());
    EXPECT_FALSE(m->MenuTutoriais->isVisible());
    EXPECT_TRUE(m->PanelAd->MemoAd->toPlainText().contains("Fornecedor"));
    EXPECT_EQ(m->PanelAd->MemoAd->geometry(), QRect(140, 107, 489, 228));
    EXPECT_EQ(find<QPushButton>(m->PanelAd, "ButtonModelo")->text(), "Modelos da cartela");

    // The models cover the whole panel; a click on the panel or on either picture hides them.
    QFrame* models = m->PanelAd->PanelImagemCartela;
    EXPECT_EQ(models->geometry(), QRect(4, 2, 1035, 544));
    QWidget* a4 = find(models, "ImageCartela");
    QWidget* a5 = find(models, "ImageCartela2");
    ASSERT_TRUE(a4 && a5);
    // The A5 model keeps its size; the A4 model is scaled, in its own proportions, to the room
    // the window leaves beside it.
    EXPECT_EQ(a5->size(), QSize(391, 521));
    EXPECT_LE(a4->width(), 610);
    // Height must follow width in the 193 to 610 proportion, within one pixel: a width of 305
    // allows a height between 95.5 and 97.5.
    EXPECT_NEAR(a4->width() * 193.0 / 610.0, a4->height(), 1.0);
    QStringList captions;
    for (const QLabel* l : models->findChildren<QLabel*>()) captions << l->text();
    EXPECT_TRUE(captions.contains("Modelo 4 cartelas por folha A4"));
    EXPECT_TRUE(captions.contains("Modelo 2 cartelas tamanho A5 por folha A4"));
    m->show();
    QApplication::processEvents();
    // Each pass reopens the models with ButtonModelo, since the click of the pass before hid them.
    for (QWidget* target : {static_cast<QWidget*>(models), a4, a5}) {
        SCOPED_TRACE(target->objectName().toStdString());
        qvtest::click(m, "ButtonModelo");
        ASSERT_TRUE(models->isVisible());
        // A spot of the target that no other control covers.
        QPoint at = target->rect().center();
        if (target == models) {
            for (int y = 4; y < models->height() && models->childAt(at); y += 8)
                for (int x = 4; x < models->width() && models->childAt(at); x += 8) at = QPoint(x, y);
        }
        // The point is mapped into the frame's coordinates. The frame must own it, with no child
        // there, and each picture must be the top control at its own centre, so the click reaches
        // the intended target.
        ASSERT_EQ(models->childAt(target->mapTo(models, at)), target == models ? nullptr : target);
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        EXPECT_FALSE(models->isVisible());
        EXPECT_TRUE(m->PanelAd->isVisible());
    }

    qvtest::click(m, "ButtonSaiAD");
    EXPECT_FALSE(m->PanelAd->isVisibleTo(m));
    EXPECT_TRUE(m->MenuSorteio->isVisible());
    // Leaving the panel restores the six entries, with the two hidden from the start still hidden.
    EXPECT_FALSE(m->MenuBase->isVisible());
    EXPECT_FALSE(m->MenuEmite->isVisible());
}

TEST(Leaving, NoKeepsEverythingYesClosesTheThreeTablesInOrder) {
    QStringList closed;  // outlives the system: the tables still close when it is destroyed
    qvtest::System sys;
    TMainForm* m = sys.main();
    m->MenuAd->trigger();
    FormVenc->show();

    // The first answer is No. Even so, the form FormVenc is hidden, while the panel and the tables
    // stay as they were.
    sys.fakes.dialogs.setNextAnswer(false);
    m->MenuSairClick();
    const qvtest::DialogCall* q = sys.fakes.dialogs.last();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->text, "Quer mesmo sair do sistema?");
    EXPECT_EQ(q->caption, "Sair do sistema");
    EXPECT_TRUE(q->defaultYes);
    EXPECT_FALSE(FormVenc->isVisible());
    EXPECT_TRUE(m->PanelAd->isVisibleTo(m));
    EXPECT_TRUE(sys.tables().TableVali.isOpen());
    EXPECT_TRUE(sys.tables().TablePre.isOpen());

    // Connected only after the No, so only closings done by the leaving with Yes are recorded.
    // TableRod is watched too but must not show up in the list.
    for (auto* t :
         {&sys.tables().TablePre, &sys.tables().TableVali, &sys.tables().TableSor, &sys.tables().TableRod})
        QObject::connect(t, &qv::Table::afterClose, [&closed, t] { closed << t->fileName(); });
    sys.fakes.dialogs.setNextAnswer(true);
    EXPECT_TRUE(m->FormClose());
    EXPECT_EQ(closed, (QStringList{"premios.cds", "Validadas.cds", "sorteadas.cds"}));
}

TEST(Leaving, ValidatedCardsThatCannotBeWrittenKeepTheProgramOpenUnlessTheOperatorInsists) {
    qvtest::System sys;
    TMainForm* m = sys.main();
    qv::Table& vali = sys.tables().TableVali;
    vali.insert();
    vali.setValue("Numero", 42);
    ASSERT_TRUE(vali.post().ok);
    // A folder where the file should be: the write fails.
    ASSERT_TRUE(QDir(sys.folder.path()).mkdir("Validadas.cds"));

    sys.fakes.dialogs.setNextAnswer(true);  // "Quer mesmo sair do sistema?"
    EXPECT_FALSE(m->FormClose());           // the offer to leave anyway takes its default, No
    const qvtest::DialogCall* q = sys.fakes.dialogs.last();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->kind, qvtest::DialogCall::Question);
    EXPECT_TRUE(q->text.contains("Validadas.cds")) << q->text.toStdString();
    EXPECT_FALSE(q->defaultYes);
    ASSERT_TRUE(vali.isOpen());
    EXPECT_TRUE(sys.tables().TablePre.isOpen());
    // The failed write leaves the card in memory, on its row and still marked modified, so a later
    // leaving can write it.
    EXPECT_TRUE(vali.locate("Numero", 42));
    EXPECT_TRUE(vali.isModified());

    // Once the file can be written, leaving writes the card and ends.
    ASSERT_TRUE(QDir(sys.folder.path()).rmdir("Validadas.cds"));
    sys.fakes.dialogs.setNextAnswer(true);
    EXPECT_TRUE(m->FormClose());
    // Opened afresh through the real file system, so the count and value come from what reached
    // the file and not from TableVali's memory.
    qv::Table written("Validadas.cds", qv::realFileSystem());
    ASSERT_TRUE(written.open().ok);
    EXPECT_EQ(written.recordCount(), 1);
    EXPECT_EQ(written.asInteger("Numero"), 42);
}

TEST(Leaving, TheOperatorMayLeaveAnywayWhenValidatedCardsCannotBeWritten) {
    qvtest::System sys;
    qv::Table& vali = sys.tables().TableVali;
    vali.insert();
    vali.setValue("Numero", 42);
    ASSERT_TRUE(vali.post().ok);
    // A first save succeeds, so the later failure comes only from the folder put in the file's
    // place.
    ASSERT_TRUE(sys.tables().saveValidated());
    // Saved, but the file is gone and cannot be written again: the card lives in memory only.
    ASSERT_TRUE(QFile::remove(sys.folder.file("Validadas.cds")));
    ASSERT_TRUE(QDir(sys.folder.path()).mkdir("Validadas.cds"));
    // Two Yes answers are queued: the first for "Quer mesmo sair do sistema?", the second for the
    // offer to leave although the write fails.
    sys.fakes.dialogs.setNextAnswer(true);
    sys.fakes.dialogs.setNextAnswer(true);
    EXPECT_TRUE(sys.main()->FormClose());
    EXPECT_EQ(sys.fakes.dialogs.count(qvtest::DialogCall::Question), 2);
    EXPECT_TRUE(sys.fakes.dialogs.last()->text.contains("Quer sair assim mesmo?"));
    // With the second Yes the tables close even though the validated card was never written.
    EXPECT_FALSE(vali.isOpen());
    EXPECT_FALSE(sys.tables().TableSor.isOpen());
}

// Built without qvtest::System, so the clock can be set to a year outside the accepted range
// before the windows exist.
TEST(Startup, PeriodOutsideTheAcceptedYearsIsRefused) {
    qvtest::WorkFolder folder;
    qvtest::FakeServices fakes;
    fakes.clock.current = QDateTime(QDate(2051, 1, 10), QTime(9, 0));
    // The refusal makes createWindows return false, yet MainForm still exists, so its label can be
    // read afterwards.
    EXPECT_FALSE(qv::createWindows(fakes.services()));
    EXPECT_EQ(MainForm->LabelBaseMenu->text(), "Indefinida");
    ASSERT_NE(fakes.dialogs.last(), nullptr);
    EXPECT_EQ(fakes.dialogs.last()->text, "A base não foi alterada.");
    // The windows were created by hand here, so they are destroyed by hand too, after the checks
    // that read MainForm.
    qv::destroyWindows();
}
