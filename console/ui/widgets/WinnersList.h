#pragma once
// The draw panel's list of the latest check's winners ("Memo1"): it looks, scrolls and selects like a
// read-only text box, but keeps the winners compact and makes the text of a line only when the line
// is painted or copied, so that a check of hundreds of thousands of winners shows and copies at once.

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPointer>
#include <memory>
#include <utility>
#include <vector>

#include "MemoList.h"
#include "widgets/ListSpan.h"

class QTextLayout;

class WinnersList : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit WinnersList(QWidget* parent = nullptr);

    // The winners of a check over `state`'s records (taken, left empty), shown from the first line,
    // nothing selected.
    void setWinners(const qv::DrawState& state, std::vector<qv::WinningChance>&& winners);
    void clear();
    int lineCount() const { return list_->lineCount(); }
    // The whole list as one text, a line per line shown.
    QString toPlainText() const { return list_->text(); }

    bool hasSelection() const { return anchor_ != cursor_; }
    QString selectedText() const;
    void selectAll();
    // The selection to the clipboard (nothing without a selection, as in a text box).
    void copy();

protected:
    // Looks, scrolling and keys.
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    // The mouse: selection, its menu, the scrolling of a drag out of the list.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // What a drag extends the selection by: characters, or the words or lines a double or triple
    // click selected.
    enum class Unit { Character, Word, Line };
    enum class Move;

    qv::MemoList& ownList();
    void updateScrollRange();
    int lineHeight() const;
    int pageLines() const;
    int topOffset() const;
    void layOut(QTextLayout& layout, int line) const;
    int lineLength(int line) const;
    ListPosition end() const;
    ListPosition lineBreakAfter(int line) const;
    std::pair<ListPosition, ListPosition> wordAt(ListPosition at) const;
    ListPosition positionAt(QPoint point) const;
    ListPosition moved(ListPosition from, Move move);
    bool moveSelection(const QKeyEvent* event);
    bool paintSelectedLine(QPainter& painter, int line, int y, ListPosition start, ListPosition end) const;
    void select(ListPosition anchor, ListPosition cursor);
    void extendTo(QPoint point);
    void extendByWords(ListPosition at, int x);
    void ensureVisible(int line);
    void autoScroll();
    void fillPrimarySelection();
    void resetSelection();

    void releaseCopies();

    std::shared_ptr<qv::MemoList> list_;
    // What this list put on the clipboard and in the primary selection, while they hold it.
    QPointer<ListSpanMime> copied_;
    QPointer<ListSpanMime> selected_;
    ListPosition anchor_;
    ListPosition cursor_;
    // The word or line a double or triple click selected, kept while the drag goes on.
    Unit unit_ = Unit::Character;
    ListPosition unitStart_;
    ListPosition unitEnd_;
    bool dragging_ = false;
    QPoint mouse_;
    QBasicTimer autoScroll_;
    QBasicTimer tripleClick_;
    // A run of selection keys claims the primary selection once, when it pauses.
    QBasicTimer claimAfterKeys_;
    QPoint tripleClickAt_;
    // Where Shift+Up and Shift+Down aim, kept over a run of them as a text box keeps it.
    int goalX_ = -1;
};
