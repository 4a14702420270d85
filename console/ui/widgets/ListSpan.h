#pragma once
// A span of the winners list as text, and as clipboard content whose text is made away from the
// windows' thread: selecting or copying a list of hundreds of thousands of lines costs nothing on
// the windows' thread, and a paste finds the text made or being made.

#include <QMimeData>
#include <atomic>
#include <compare>
#include <future>
#include <memory>

#include "MemoList.h"

// A place in the list's text: a line and the number of characters before it on that line.
struct ListPosition {
    int line = 0;
    int column = 0;
    auto operator<=>(const ListPosition&) const = default;
};

// The text from `start` to `end` (start not after end), the line breaks between them included.
QString spanText(const qv::MemoList& list, ListPosition start, ListPosition end);
// The same in UTF-8; empty when `stop` was set meanwhile.
QByteArray spanUtf8(const qv::MemoList& list, ListPosition start, ListPosition end,
                    const std::atomic<bool>* stop = nullptr);

class ListSpanMime : public QMimeData {
    Q_OBJECT
public:
    // Keeps the list it was made from, so that a new check does not change what was copied, and
    // starts making the span's text on a thread of its own.
    ListSpanMime(std::shared_ptr<const qv::MemoList> list, ListPosition start, ListPosition end);
    ~ListSpanMime() override;

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

    // Lets go of the text made (the list it shows changed); a later paste makes it again.
    void release();
    // The bytes of text held now.
    qsizetype heldBytes() const { return made_ ? text_.size() : 0; }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    void startMaking() const;
    void stopMaking() const;

    std::shared_ptr<const qv::MemoList> list_;
    ListPosition start_;
    ListPosition end_;
    mutable std::shared_ptr<std::atomic<bool>> stop_;
    mutable std::future<QByteArray> making_;
    mutable QByteArray text_;  // UTF-8
    mutable bool made_ = false;
};
