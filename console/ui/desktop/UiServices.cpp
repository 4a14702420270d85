#include "desktop/UiServices.h"

#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <chrono>
#include <thread>

#include "desktop/Keyboard.h"
#include "desktop/WindowActivation.h"

namespace qv {

namespace {
// Centred on the window the operator is looking at, not on an active window that is hidden or
// minimised (or on one that stays active when no window manager follows the clicks).
QWidget* dialogParent() { return windowInView(); }

// Without a window manager nobody gives the focus back when a box closes: the X focus stays on
// the root window, and keys reach the program only while the pointer is over it. The window that
// had the focus when the box came gets it back once the box is gone, as a window manager does.
class FocusComesBack {
public:
    FocusComesBack() : had_(QApplication::activeWindow()) {}
    ~FocusComesBack() {
        QWidget* modal = QApplication::activeModalWidget();
        if (had_ && had_->isVisible() && !had_->isMinimized() && (!modal || modal == had_))
            had_->activateWindow();
    }
    FocusComesBack(const FocusComesBack&) = delete;
    FocusComesBack& operator=(const FocusComesBack&) = delete;

private:
    QPointer<QWidget> had_;
};

// Messages quote file content (names, values, a file's first element): always shown as written,
// never as markup that could hide text or load a picture a file names.
void showNotice(const QString& text, const QString& caption) {
    FocusComesBack focus;
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, dialogParent());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
}  // namespace

QtDialogService::QtDialogService() { installKeyboardRules(); }

void QtDialogService::information(const QString& text, const QString& caption) { showNotice(text, caption); }

bool QtDialogService::question(const QString& text, const QString& caption, bool defaultYes) {
    FocusComesBack focus;
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, dialogParent());
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Yes)->setText("Sim");
    box.button(QMessageBox::No)->setText("Não");
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString QtDialogService::openFileName(const QString& caption, const QString& folder, const QString& filter,
                                      const QString& previous) {
    // "Arquivos JPEG|*.jpg" is the platform's filter form; Qt wants "Arquivos JPEG (*.jpg)".
    QString qtFilter = filter;
    int bar = filter.indexOf('|');
    if (bar >= 0) qtFilter = filter.left(bar) + " (" + filter.mid(bar + 1) + ")";
    FocusComesBack focus;
    QFileDialog dlg(dialogParent(), caption, folder, qtFilter);
    dlg.setFileMode(QFileDialog::ExistingFile);
    // A name typed without an extension takes the filter's one ("*.jpg" → "jpg").
    int star = filter.lastIndexOf("*.");
    if (star >= 0) dlg.setDefaultSuffix(filter.mid(star + 2));
    dlg.setOption(QFileDialog::ReadOnly, true);
    if (!previous.isEmpty()) dlg.selectFile(previous);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return previous;
    return dlg.selectedFiles().first();
}

quint32 QtDialogService::chooseColor(quint32 initial) {
    FocusComesBack focus;
    QColor start(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF);
    QColor c = QColorDialog::getColor(start, dialogParent());
    if (!c.isValid()) return initial;
    return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16);
}

SystemClock::SystemClock() { timer_.start(); }

QDateTime SystemClock::now() const { return QDateTime::currentDateTime(); }

qint64 SystemClock::monotonicMs() const { return timer_.elapsed(); }

void SystemClock::pauseWithoutDispatch(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void SystemClock::dispatchPendingEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

MtRandom::MtRandom() { reseedFromClock(); }

void MtRandom::reseedFromClock() {
    auto t = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    engine_.seed(static_cast<std::mt19937::result_type>(t ^ (t >> 32)));
}

int MtRandom::uniform(int low, int high) {
    if (high < low) return low;
    std::uniform_int_distribution<int> dist(low, high);
    return dist(engine_);
}

void DesktopBrowser::open(const QString& url) { QDesktopServices::openUrl(QUrl(url)); }

}  // namespace qv
