// The real message boxes of the dialog service: plain text, the icon of each kind of message, and
// answers that come only from a new press of a key.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "KeyStrokes.h"
#include "desktop/UiServices.h"

namespace {

struct Seen {
    bool shown = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    QString caption;
    QStringList buttons;
    int height = 0;
};

// Runs `show` (which opens a modal box), reads the box while it is open, and presses its default
// button (or OK).
Seen look(const std::function<void()>& show) {
    Seen seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        seen.shown = true;
        seen.icon = box->icon();
        seen.text = box->text();
        seen.caption = box->windowTitle();
        if (auto* label = box->findChild<QLabel*>("qt_msgbox_label")) {
            seen.format = label->textFormat();
            seen.text = label->text();
        }
        for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
        seen.height = box->sizeHint().height();
        QAbstractButton* press = box->defaultButton() ? box->defaultButton() : box->button(QMessageBox::Ok);
        if (press)
            press->click();
        else
            box->reject();
    });
    show();
    return seen;
}

}  // namespace

// A message quotes file content (a field type, a file's first element): markup in it is shown as
// written. As markup, an <img> loaded the picture it named and made the box taller than the screen.
TEST(MessageBoxes, ShowPlainTextWithTheInformationIconExceptOnQuestions) {
    QTemporaryDir dir;
    const QString picture = dir.filePath("alta.png");
    QImage tall(40, 3000, QImage::Format_RGB32);
    tall.fill(Qt::red);
    ASSERT_TRUE(tall.save(picture));
    const QString text = QString("O campo \"Tipo\" tem o tipo \"<img src=\"%1\"><b>x</b>\".").arg(picture);

    qv::QtDialogService dialogs;
    struct Case {
        const char* kind;
        std::function<void()> show;
        QMessageBox::Icon icon;
    };
    bool answer = true;
    const Case cases[] = {
        {"information", [&] { dialogs.information(text, "Aviso"); }, QMessageBox::Information},
        {"question", [&] { answer = dialogs.question(text, "Aviso", false); }, QMessageBox::Question},
    };
    for (const Case& c : cases) {
        const Seen seen = look(c.show);
        ASSERT_TRUE(seen.shown) << c.kind;
        EXPECT_EQ(seen.icon, c.icon) << c.kind;
        EXPECT_EQ(seen.format, Qt::PlainText) << c.kind;
        EXPECT_EQ(seen.text, text) << c.kind;
        EXPECT_EQ(seen.caption, "Aviso") << c.kind;
        EXPECT_LT(seen.height, 600) << c.kind;
    }
    EXPECT_FALSE(answer);  // No stays the default of the question
    const Seen question =
        look([&] { dialogs.question("Quer mesmo sair do sistema?", "Sair do sistema", true); });
    EXPECT_EQ(question.buttons.size(), 2);
    EXPECT_TRUE(question.buttons.contains("Sim"));
    EXPECT_TRUE(question.buttons.contains("Não"));
}

// The press that opened a box, held: under X its repeats reach the box as new presses, flagged as
// auto-repeated or not, and they answered it (Enter, the keypad's Enter and Space the default
// button, Esc No). Only a press that comes after the key was let go answers. The repeats come
// once the box is active, as a real X server hands them over.
TEST(MessageBoxes, AKeyDownWhenTheBoxAppearedNeverAnswersIt) {
    qv::QtDialogService dialogs;
    QWidget opener;  // the window in which the key went down
    opener.show();
    qvtest::KeyStrokes keys;
    qvtest::AskedKeyboard keyboard(keys);
    struct Case {
        const char* name;
        std::function<bool()> show;
        bool newPressAnswer;  // what a new press of the key answers
    };
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape}) {
        const Case cases[] = {
            {"question",
             [&] { return dialogs.question("Quer mesmo sair do sistema?", "Sair do sistema", true); },
             key != Qt::Key_Escape},
            {"notice",
             [&] {
                 dialogs.information("Não há cartelas validadas para sortear.", "Valide cartelas");
                 return true;
             },
             true},
        };
        for (const Case& c : cases) {
            for (qvtest::Repeats kind : qvtest::kEveryRepeat) {
                const QString what =
                    QString("%1, %2, %3")
                        .arg(c.name, QKeySequence(key).toString(), qvtest::repeatsName(kind));
                keys.press(&opener, key);
                bool seen = false, shownWhileHeld = false, shownAfterRelease = false;
                QTimer::singleShot(0, [&] {
                    QPointer<QWidget> box = QApplication::activeModalWidget();
                    if (!box) return;
                    seen = true;
                    EXPECT_TRUE(QTest::qWaitForWindowActive(box));
                    keys.repeat(box, key, kind);
                    shownWhileHeld = box && box->isVisible();
                    keys.release(box, key);
                    shownAfterRelease = box && box->isVisible();
                    keys.press(box, key);
                    keys.release(box, key);
                    if (box && box->isVisible()) box->close();  // a failure must not hang
                });
                const bool answer = c.show();
                ASSERT_TRUE(seen) << what.toStdString();
                EXPECT_TRUE(shownWhileHeld) << "answered by the held key: " << what.toStdString();
                EXPECT_TRUE(shownAfterRelease) << "answered by the release: " << what.toStdString();
                EXPECT_EQ(answer, c.newPressAnswer) << what.toStdString();
            }
        }
    }
}
