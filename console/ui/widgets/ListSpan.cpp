#include "widgets/ListSpan.h"

#include <utility>

namespace {
const QString& plainText() {
    static const QString type = QStringLiteral("text/plain");
    return type;
}
}  // namespace

QString spanText(const qv::MemoList& list, ListPosition start, ListPosition end) {
    QString text = list.text(start.line, end.line);
    if (text.isEmpty()) return text;
    const qsizetype lastLine = text.size() - (text.lastIndexOf(u'\n') + 1);
    const qsizetype cutAfter = std::clamp<qsizetype>(lastLine - end.column, 0, lastLine);
    text.chop(cutAfter);
    text.remove(0, std::clamp<qsizetype>(start.column, 0, text.size()));
    return text;
}

ListSpanMime::ListSpanMime(std::shared_ptr<const qv::MemoList> list, ListPosition start, ListPosition end)
    : list_(std::move(list)), start_(start), end_(end) {}

QStringList ListSpanMime::formats() const { return {plainText()}; }

bool ListSpanMime::hasFormat(const QString& mimeType) const { return mimeType == plainText(); }

// Asked for as "text/plain" (in any character set), the span's text, made once.
QVariant ListSpanMime::retrieveData(const QString& mimeType, QMetaType type) const {
    if (!mimeType.startsWith(plainText())) return QMimeData::retrieveData(mimeType, type);
    if (!made_) {
        text_ = spanText(*list_, start_, end_);
        made_ = true;
    }
    if (type.id() == QMetaType::QByteArray) return text_.toUtf8();
    return text_;
}
