#pragma once
// The draw panel's list of the latest check's winners ("Memo1"): it looks and scrolls like a
// read-only text box, but keeps the winners compact and makes the text of a line only when the line
// is painted, so that a check of hundreds of thousands of winners shows at once.

#include <QAbstractScrollArea>
#include <vector>

#include "WinnerCheck.h"

class WinnersList : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit WinnersList(QWidget* parent = nullptr);

    // The winners of a check over `state`'s records (taken, left empty), shown from the first line.
    void setWinners(const qv::DrawState& state, std::vector<qv::WinningChance>&& winners);
    void clear();
    int lineCount() const { return list_.lineCount(); }
    // The whole list as one text, a line per line shown.
    QString toPlainText() const { return list_.text(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateScrollRange();
    int lineHeight() const;

    qv::MemoList list_;
};
