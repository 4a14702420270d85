#include "WindowsFileSystem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

namespace qv {

void WindowsFileSystem::pause(int ms) {
    QElapsedTimer waited;
    waited.start();
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Without an event loop to run (no application, another thread, the program quitting), the
    // rest of the pause is slept.
    if (const qint64 rest = ms - waited.elapsed(); rest > 0) FileSystem::pause(int(rest));
}

}  // namespace qv
