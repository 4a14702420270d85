#include <QApplication>
#include <QLocale>
#include <csignal>

#include "desktop/QtTranslations.h"
#include "desktop/SingleInstance.h"
#include "desktop/StandardStreams.h"
#include "desktop/UiServices.h"
#include "mainwindow/Forms.h"
#include "mainwindow/UnitMenu.h"

int main(int argc, char** argv) {
    // Before anything opens a file or a connection: none of them may become standard error.
    qv::openStandardStreams();
    // A line written to a standard error nobody reads any more (the terminal that started the
    // program closed) is lost, not the program with the draw in it.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    // Qt's own dialogs and buttons speak the operator's language like the rest of the system.
    qv::loadQtTranslations();
    qv::RealServices real;

    qv::SingleInstanceGuard guard;
    if (!qv::startAlone(guard, real.dialogs)) return 0;
    QApplication::setApplicationName("Quorvena");
    // Every text of the system is Brazilian Portuguese: on a machine without regional settings
    // (the C locale) dates are written the Brazilian way too; otherwise the operator's own apply.
    if (QLocale::system().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

    if (!qv::createWindows(real.services())) {
        // The card base cannot be changed from any reachable control: going on would only
        // open draws on an empty base. SelecionaBase has already told the operator why.
        qv::destroyWindows();
        return 1;
    }
    MainForm->show();
    int rc = app.exec();
    qv::destroyWindows();
    return rc;
}
