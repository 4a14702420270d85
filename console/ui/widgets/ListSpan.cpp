/*
 * Gives the text between two positions of a MemoList as UTF-8, and offers it as "text/plain" data.
 * ListSpanMime begins making the text on a thread of its own at construction, and waits for it
 * only when the data is asked for. A shared atomic flag lets the destructor or release cut the
 * work short; after release the text is made again at the next request.
 */
#include "widgets/ListSpan.h"

#include <utility>

namespace {
const QString& plainText() {
    static const QString type = QStringLiteral("text/plain");
    return type;
}
}  // namespace

QByteArray spanUtf8(const qv::MemoList& list, ListPosition start, ListPosition end,
                    const std::atomic<bool>* stop) {
    // Whole lines from start to end; the two cuts below trim the ends.
    QByteArray text = list.utf8(start.line, end.line, stop);
    if (text.isEmpty()) return text;
    // The columns count characters: on the two lines cut, the bytes of as many characters.
    const QString lastLine = list.line(end.line);
    const qsizetype lastStart = text.lastIndexOf('\n') + 1;
    // Columns count characters and are turned into bytes: column 2 of "héllo" keeps "hé", 3 bytes.
    if (end.column < lastLine.size())
        text.truncate(lastStart + lastLine.left(std::max(0, end.column)).toUtf8().size());
    const qsizetype cut = list.line(start.line).left(std::max(0, start.column)).toUtf8().size();
    // The cut cannot exceed the text when both ends lie on one truncated line.
    text.remove(0, std::min(cut, text.size()));
    return text;
}

QString spanText(const qv::MemoList& list, ListPosition start, ListPosition end) {
    return QString::fromUtf8(spanUtf8(list, start, end));
}

ListSpanMime::ListSpanMime(std::shared_ptr<const qv::MemoList> list, ListPosition start, ListPosition end)
    : list_(std::move(list)), start_(start), end_(end) {
    startMaking();
}

ListSpanMime::~ListSpanMime() { stopMaking(); }

void ListSpanMime::startMaking() const {
    stop_ = std::make_shared<std::atomic<bool>>(false);
    // The lambda holds its own shares of the list and of the flag.
    making_ = std::async(std::launch::async, [list = list_, start = start_, end = end_, stop = stop_] {
        return spanUtf8(*list, start, end, stop.get());
    });
}

void ListSpanMime::stopMaking() const {
    if (!making_.valid()) return;
    stop_->store(true);
    // Waits so the thread has finished before the future is dropped.
    making_.wait();
    making_ = {};
}

void ListSpanMime::release() {
    stopMaking();
    text_ = QByteArray();
    made_ = false;
}

QStringList ListSpanMime::formats() const { return {plainText()}; }

bool ListSpanMime::hasFormat(const QString& mimeType) const { return mimeType == plainText(); }

// Asked for as "text/plain" (in any character set), the span's text: the one being made, or made
// again after a release.
QVariant ListSpanMime::retrieveData(const QString& mimeType, QMetaType type) const {
    if (!mimeType.startsWith(plainText())) return QMimeData::retrieveData(mimeType, type);
    if (!made_) {
        if (!making_.valid()) startMaking();
        // Blocks until the text is made; the future is used up, so later requests read text_.
        text_ = making_.get();
        made_ = true;
    }
    if (type.id() == QMetaType::QByteArray) return text_;
    return QString::fromUtf8(text_);
}
