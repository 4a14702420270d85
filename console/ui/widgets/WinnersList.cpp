#include "widgets/WinnersList.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <optional>
#include <tuple>

namespace {
// The space a text box leaves around its text.
constexpr int kMargin = 4;
// A pause in a run of selection keys longer than a held key's repeat: the selection is claimed then.
constexpr int kKeysPauseMs = 250;
}  // namespace

enum class WinnersList::Move {
    Left,
    Right,
    WordLeft,
    WordRight,
    Up,
    Down,
    PageUp,
    PageDown,
    LineStart,
    LineEnd,
    Start,
    End
};

namespace {
// The keys that extend the selection in a text box (Shift with the arrows, Home, End and the page
// keys; with Ctrl, by words and to the text's ends).
template <typename Move>
std::optional<Move> selectionMove(const QKeyEvent* event) {
    static const std::pair<QKeySequence::StandardKey, Move> keys[] = {
        {QKeySequence::SelectPreviousChar, Move::Left},     {QKeySequence::SelectNextChar, Move::Right},
        {QKeySequence::SelectPreviousWord, Move::WordLeft}, {QKeySequence::SelectNextWord, Move::WordRight},
        {QKeySequence::SelectPreviousLine, Move::Up},       {QKeySequence::SelectNextLine, Move::Down},
        {QKeySequence::SelectPreviousPage, Move::PageUp},   {QKeySequence::SelectNextPage, Move::PageDown},
        {QKeySequence::SelectStartOfLine, Move::LineStart}, {QKeySequence::SelectEndOfLine, Move::LineEnd},
        {QKeySequence::SelectStartOfDocument, Move::Start}, {QKeySequence::SelectEndOfDocument, Move::End},
    };
    for (const auto& [key, move] : keys)
        if (event->matches(key)) return move;
    return std::nullopt;
}
}  // namespace

WinnersList::WinnersList(QWidget* parent)
    : QAbstractScrollArea(parent), list_(std::make_shared<qv::MemoList>()) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(1);
}

// A copy on the clipboard keeps the list it was made from: a new list then starts apart from it.
qv::MemoList& WinnersList::ownList() {
    if (list_.use_count() > 1) list_ = std::make_shared<qv::MemoList>();
    return *list_;
}

// A copy of the earlier list stays pasteable, but its text is given back: it is made again if it is
// pasted after all.
void WinnersList::releaseCopies() {
    for (ListSpanMime* mime : {copied_.data(), selected_.data()})
        if (mime) mime->release();
}

void WinnersList::setWinners(const qv::DrawState& state, std::vector<qv::WinningChance>&& winners) {
    releaseCopies();
    ownList().set(state, std::move(winners));
    resetSelection();
    updateScrollRange();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void WinnersList::clear() {
    releaseCopies();
    ownList().clear();
    resetSelection();
    updateScrollRange();
    viewport()->update();
}

void WinnersList::resetSelection() {
    anchor_ = cursor_ = {};
    unit_ = Unit::Character;
    dragging_ = false;
    autoScroll_.stop();
    tripleClick_.stop();
    claimAfterKeys_.stop();
    goalX_ = -1;
}

int WinnersList::lineHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

// The lines a page key or Space moves by: as many as the box is high.
int WinnersList::pageLines() const { return std::max(1, viewport()->height() / lineHeight()); }

// The margin is above the first line only: scrolled, the top line starts at the edge.
int WinnersList::topOffset() const { return verticalScrollBar()->value() == 0 ? kMargin : 0; }

// The last line can be scrolled up to the bottom edge, no further.
void WinnersList::updateScrollRange() {
    const int whole = std::max(0, (viewport()->height() - kMargin - 1) / lineHeight());
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(std::max(1, whole));
    bar->setRange(0, std::max(0, lineCount() - whole));
}

// A line laid out as the text box laid it out, to paint a selection in it and to find a column.
void WinnersList::layOut(QTextLayout& layout, int line) const {
    layout.setText(list_->line(line));
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine().setLeadingIncluded(true);
    layout.endLayout();
}

int WinnersList::lineLength(int line) const { return int(list_->line(line).size()); }

ListPosition WinnersList::end() const {
    const int last = lineCount() - 1;
    return last < 0 ? ListPosition{} : ListPosition{last, lineLength(last)};
}

// The start of the next line, or the end of the text after the last line.
ListPosition WinnersList::lineBreakAfter(int line) const {
    return line + 1 < lineCount() ? ListPosition{line + 1, 0} : end();
}

// The word a double click there selects in a text box.
std::pair<ListPosition, ListPosition> WinnersList::wordAt(ListPosition at) const {
    QTextDocument document(list_->line(at.line));
    QTextCursor cursor(&document);
    cursor.setPosition(at.column);
    cursor.select(QTextCursor::WordUnderCursor);
    return {{at.line, cursor.selectionStart()}, {at.line, cursor.selectionEnd()}};
}

// The place in the text nearest to a point of the view; above the first line the text's start,
// below the last its end, as in a text box.
ListPosition WinnersList::positionAt(QPoint point) const {
    if (lineCount() == 0) return {};
    const int y = point.y() - topOffset();
    const int line = verticalScrollBar()->value() + (y < 0 ? -1 - (-y - 1) / lineHeight() : y / lineHeight());
    if (line < 0) return {};
    if (line >= lineCount()) return end();
    QTextLayout layout;
    layOut(layout, line);
    return {line, layout.lineAt(0).xToCursor(point.x() - kMargin)};
}

QString WinnersList::selectedText() const {
    const auto [start, end] = std::minmax(anchor_, cursor_);
    return hasSelection() ? spanText(*list_, start, end) : QString();
}

void WinnersList::select(ListPosition anchor, ListPosition cursor) {
    if (anchor == anchor_ && cursor == cursor_) return;
    anchor_ = anchor;
    cursor_ = cursor;
    viewport()->update();
}

void WinnersList::selectAll() {
    if (lineCount() == 0) return;
    select({}, end());
    fillPrimarySelection();
}

void WinnersList::copy() {
    if (!hasSelection()) return;
    const auto [start, end] = std::minmax(anchor_, cursor_);
    copied_ = new ListSpanMime(list_, start, end);
    QGuiApplication::clipboard()->setMimeData(copied_);
}

// Selected text goes to the X primary selection, to be pasted with the middle button, as a text
// box's does: once a drag or a click ends, or a run of selection keys pauses, not at every step, as
// a program that keeps the clipboard's history takes the whole text at every claim.
void WinnersList::fillPrimarySelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!hasSelection() || !clipboard->supportsSelection()) return;
    const auto [start, end] = std::minmax(anchor_, cursor_);
    selected_ = new ListSpanMime(list_, start, end);
    clipboard->setMimeData(selected_, QClipboard::Selection);
}

void WinnersList::ensureVisible(int line) {
    QScrollBar* bar = verticalScrollBar();
    if (line < bar->value())
        bar->setValue(line);
    else if (line >= bar->value() + bar->pageStep())
        bar->setValue(line - bar->pageStep() + 1);
}

bool WinnersList::event(QEvent* event) {
    // With the focus the selection takes the active highlight, without it the inactive one.
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) && hasSelection())
        viewport()->update();
    // The keys the list takes are not to be taken by a shortcut of the window first.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll) ||
            selectionMove<Move>(key)) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void WinnersList::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const int h = lineHeight();
    const int ascent = fontMetrics().ascent();
    const int top = verticalScrollBar()->value();
    const int offset = topOffset();
    const auto [start, end] = std::minmax(anchor_, cursor_);
    const int first = top + std::max(0, event->rect().top() - offset) / h;
    for (int i = first, y = offset + (first - top) * h; i < lineCount() && y <= event->rect().bottom();
         ++i, y += h) {
        if (hasSelection() && paintSelectedLine(painter, i, y, start, end)) continue;
        painter.drawText(QPoint(kMargin, y + ascent), list_->line(i));
    }
}

// The selected part of a line in the highlight colours (those of a window out of focus while the
// list has none); false when nothing of the line is selected.
bool WinnersList::paintSelectedLine(QPainter& painter, int line, int y, ListPosition start,
                                    ListPosition end) const {
    if (line < start.line || line > end.line) return false;
    const int from = line == start.line ? start.column : 0;
    if (line == end.line && end.column <= from) return false;
    QTextLayout layout;
    layOut(layout, line);
    // A selection going on past the line's end shows its line break as a blank.
    const int to = line == end.line ? end.column : int(layout.text().size()) + 1;
    QTextLayout::FormatRange range;
    range.start = from;
    range.length = to - from;
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    range.format.setBackground(palette().brush(group, QPalette::Highlight));
    range.format.setForeground(palette().brush(group, QPalette::HighlightedText));
    QStyleOption option;
    option.initFrom(this);
    if (style()->styleHint(QStyle::SH_RichText_FullWidthSelection, &option, this))
        range.format.setProperty(QTextFormat::FullWidthSelection, true);
    layout.draw(&painter, QPointF(kMargin, y), {range});
    return true;
}

void WinnersList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

// As in a read-only text box: the arrows scroll by a line; Page Up, Page Down and Space (with
// Shift, up) by as many lines as the box is high; Home and End to the first and the last page.
// Ctrl+A selects all, Ctrl+C copies, and the selection keys move the selection's end. Typing,
// pasting, cutting and deleting do nothing: every check replaces the text.
void WinnersList::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (moveSelection(event)) return;
    QScrollBar* bar = verticalScrollBar();
    const bool space = event->key() == Qt::Key_Space && !(event->modifiers() & ~Qt::ShiftModifier);
    const bool pageKey = (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) &&
                         !(event->modifiers() & ~Qt::KeypadModifier);
    if (space || pageKey) {
        const bool up = space ? bool(event->modifiers() & Qt::ShiftModifier) : event->key() == Qt::Key_PageUp;
        const int page = pageLines();
        bar->setValue(bar->value() + (up ? -page : page));
        return;
    }
    if (event->modifiers() == Qt::NoModifier &&
        (event->key() == Qt::Key_Home || event->key() == Qt::Key_End)) {
        bar->triggerAction(event->key() == Qt::Key_Home ? QAbstractSlider::SliderToMinimum
                                                        : QAbstractSlider::SliderToMaximum);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

bool WinnersList::moveSelection(const QKeyEvent* event) {
    const std::optional<Move> move = selectionMove<Move>(event);
    if (!move) return false;
    if (lineCount() == 0) return true;
    const ListPosition to = moved(cursor_, *move);
    // A page key scrolls the view along with the selection, as it does in a text box.
    if (*move == Move::PageUp || *move == Move::PageDown)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + to.line - cursor_.line);
    select(anchor_, to);
    ensureVisible(to.line);
    claimAfterKeys_.start(kKeysPauseMs, this);
    return true;
}

ListPosition WinnersList::moved(ListPosition from, Move move) {
    const int last = lineCount() - 1;
    const bool vertical =
        move == Move::Up || move == Move::Down || move == Move::PageUp || move == Move::PageDown;
    if (!vertical) goalX_ = -1;
    QTextLayout layout;
    layOut(layout, from.line);
    const int length = int(layout.text().size());
    switch (move) {
        case Move::Left:
        case Move::WordLeft:
            if (from.column == 0)
                return from.line > 0 ? ListPosition{from.line - 1, lineLength(from.line - 1)} : from;
            return {from.line, layout.previousCursorPosition(from.column, move == Move::Left
                                                                              ? QTextLayout::SkipCharacters
                                                                              : QTextLayout::SkipWords)};
        case Move::Right:
        case Move::WordRight:
            if (from.column >= length) return from.line < last ? ListPosition{from.line + 1, 0} : from;
            return {from.line,
                    layout.nextCursorPosition(from.column, move == Move::Right ? QTextLayout::SkipCharacters
                                                                               : QTextLayout::SkipWords)};
        case Move::LineStart:
            return {from.line, 0};
        case Move::LineEnd:
            return {from.line, length};
        case Move::Start:
            return {};
        case Move::End:
            return end();
        default:
            break;
    }
    const int page = pageLines();
    const int step = move == Move::Up ? -1 : move == Move::Down ? 1 : move == Move::PageUp ? -page : page;
    const int line = from.line + step;
    // Up from the first line and down from the last go to the text's start and end.
    if (line < 0) return {};
    if (line > last) return end();
    if (goalX_ < 0) goalX_ = int(layout.lineAt(0).cursorToX(from.column));
    QTextLayout target;
    layOut(target, line);
    return {line, target.lineAt(0).xToCursor(goalX_)};
}

void WinnersList::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) updateScrollRange();
}

// A press places the selection's ends (with Shift, moves its end); a third press soon after a double
// click, on the same spot, selects the line with its line break.
void WinnersList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || lineCount() == 0) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const ListPosition at = positionAt(point);
    dragging_ = true;
    mouse_ = point;
    goalX_ = -1;
    const bool third = tripleClick_.isActive() &&
                       (point - tripleClickAt_).manhattanLength() < QApplication::startDragDistance();
    tripleClick_.stop();
    if (third) {
        unit_ = Unit::Line;
        unitStart_ = {at.line, 0};
        unitEnd_ = lineBreakAfter(at.line);
        select(unitStart_, unitEnd_);
        return;
    }
    // With Shift the selection grows by what the last double or triple click selected by.
    if (event->modifiers() & Qt::ShiftModifier) {
        extendTo(point);
        return;
    }
    unit_ = Unit::Character;
    select(at, at);
}

void WinnersList::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || lineCount() == 0) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    std::tie(unitStart_, unitEnd_) = wordAt(positionAt(point));
    unit_ = Unit::Word;
    select(unitStart_, unitEnd_);
    dragging_ = true;
    mouse_ = point;
    tripleClickAt_ = point;
    tripleClick_.start(QApplication::doubleClickInterval(), this);
}

void WinnersList::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    mouse_ = event->position().toPoint();
    extendTo(mouse_);
    // Held above or below the list, the drag scrolls it (see autoScroll).
    const QRect view = viewport()->rect();
    if (mouse_.y() >= view.top() && mouse_.y() <= view.bottom())
        autoScroll_.stop();
    else if (!autoScroll_.isActive())
        autoScroll_.start(100, this);
}

void WinnersList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    autoScroll_.stop();
    fillPrimarySelection();
}

// The drag's end: by characters, or by the words or lines of a double or triple click, keeping the
// word or line first selected.
void WinnersList::extendTo(QPoint point) {
    const ListPosition at = positionAt(point);
    switch (unit_) {
        case Unit::Character:
            select(anchor_, at);
            break;
        case Unit::Word:
            extendByWords(at, point.x() - kMargin);
            break;
        case Unit::Line:
            if (at < unitStart_)
                select(unitEnd_, {at.line, 0});
            else if (at > unitEnd_)
                select(unitStart_, lineBreakAfter(at.line));
            else
                select(unitStart_, unitEnd_);
            break;
    }
}

// As a text box extends a double click's word: within that word it stays; over another word the
// moving end goes to whichever edge of that word is nearer the pointer; between words, or at a
// line's start, it stays where it was.
void WinnersList::extendByWords(ListPosition at, int x) {
    if (at >= unitStart_ && at <= unitEnd_) {
        select(unitStart_, unitEnd_);
        return;
    }
    const auto [start, end] = wordAt(at);
    if (at.column == 0 || start == end) return;
    QTextLayout layout;
    layOut(layout, at.line);
    const qreal startX = layout.lineAt(0).cursorToX(start.column);
    const qreal endX = layout.lineAt(0).cursorToX(end.column);
    if (x < startX || x > endX) return;
    select(at < unitStart_ ? unitEnd_ : unitStart_, x - startX < endX - x ? start : end);
}

// A line a tick while the pointer is held out of the list, the ticks quicker the further out, as a
// text box scrolls.
void WinnersList::autoScroll() {
    const QRect view = viewport()->rect();
    const int out = mouse_.y() < view.top() ? view.top() - mouse_.y() : mouse_.y() - view.bottom();
    if (out <= 0) {
        autoScroll_.stop();
        return;
    }
    const int delta = std::max(out, 7);
    autoScroll_.start(4900 / (delta * delta), this);
    verticalScrollBar()->triggerAction(mouse_.y() < view.top() ? QAbstractSlider::SliderSingleStepSub
                                                               : QAbstractSlider::SliderSingleStepAdd);
    extendTo(mouse_);
}

void WinnersList::timerEvent(QTimerEvent* event) {
    if (event->timerId() == autoScroll_.timerId())
        autoScroll();
    else if (event->timerId() == tripleClick_.timerId())
        tripleClick_.stop();
    else if (event->timerId() == claimAfterKeys_.timerId()) {
        claimAfterKeys_.stop();
        fillPrimarySelection();
    } else
        QAbstractScrollArea::timerEvent(event);
}

void WinnersList::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyAction = menu.addAction(QStringLiteral("Copiar"), this, &WinnersList::copy);
    copyAction->setShortcut(QKeySequence(QKeySequence::Copy));
    copyAction->setEnabled(hasSelection());
    menu.addSeparator();
    QAction* all = menu.addAction(QStringLiteral("Selecionar tudo"), this, &WinnersList::selectAll);
    all->setShortcut(QKeySequence(QKeySequence::SelectAll));
    all->setEnabled(lineCount() > 0);
    menu.exec(event->globalPos());
}
