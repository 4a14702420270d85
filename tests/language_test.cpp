// Qt's own dialogs and standard buttons speak Brazilian Portuguese once the program has loaded
// Qt's translations, whatever the machine's locale says. The translations stay installed for the
// rest of this executable, so nothing else runs here.
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <ostream>

#include "desktop/QtTranslations.h"

// Readable failures for texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QStringList buttonTexts(const QWidget& dialog) {
    QStringList texts;
    for (const QPushButton* b : dialog.findChildren<QPushButton*>()) texts << b->text();
    return texts;
}

}  // namespace

TEST(QtTranslations, QtsOwnDialogsSpeakBrazilianPortugueseOnAnEnglishMachine) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    ASSERT_TRUE(qv::loadQtTranslations()) << "Qt's pt_BR translations are not installed";
    EXPECT_TRUE(qv::loadQtTranslations()) << "a second call keeps the translations";

    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), "Cancelar");

    QPrinter printer;
    QPrintDialog print(&printer);
    EXPECT_EQ(print.windowTitle(), "Imprimir");
    EXPECT_TRUE(buttonTexts(print).contains("&Imprimir")) << buttonTexts(print).join(", ").toStdString();
    EXPECT_TRUE(buttonTexts(print).contains("Cancelar"));
    EXPECT_TRUE(buttonTexts(print).contains("&Opções >>"));

    QColorDialog colour;
    EXPECT_EQ(colour.windowTitle(), "Selecionar cor");
    EXPECT_TRUE(buttonTexts(colour).contains("Cancelar"));

    QFileDialog file;
    file.setOption(QFileDialog::DontUseNativeDialog);
    EXPECT_EQ(file.labelText(QFileDialog::FileName), "&Nome do arquivo:");
    EXPECT_EQ(file.labelText(QFileDialog::Reject), "Cancelar");

    QLocale::setDefault(before);
}
