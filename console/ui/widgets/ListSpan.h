#pragma once
// A span of the winners list as text, and as clipboard content whose text is made only when some
// program asks for it: selecting or copying a list of hundreds of thousands of lines costs nothing
// until it is pasted.

#include <QMimeData>
#include <compare>
#include <memory>

#include "WinnerCheck.h"

// A place in the list's text: a line and the number of characters before it on that line.
struct ListPosition {
    int line = 0;
    int column = 0;
    auto operator<=>(const ListPosition&) const = default;
};

// The text from `start` to `end` (start not after end), the line breaks between them included.
QString spanText(const qv::MemoList& list, ListPosition start, ListPosition end);

class ListSpanMime : public QMimeData {
    Q_OBJECT
public:
    // Keeps the list it was made from, so that a new check does not change what was copied.
    ListSpanMime(std::shared_ptr<const qv::MemoList> list, ListPosition start, ListPosition end);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    std::shared_ptr<const qv::MemoList> list_;
    ListPosition start_;
    ListPosition end_;
    mutable QString text_;
    mutable bool made_ = false;
};
