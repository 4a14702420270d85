#pragma once
// What the program last wrote at a path, remembered without keeping the bytes: the file's identity
// and times as it took its place, and a digest of what it holds (128 bits of XXH3: a few
// milliseconds for the largest table file). Another program's edit shows in the times of any file
// system; the digest tells a file whose times alone changed (touched, copied back, its permissions
// changed) from one whose content did.

#include <QByteArray>
#include <QString>
#include <optional>

#include "SafeFile.h"

namespace qv {

struct Digest {
    quint64 low = 0, high = 0;
    bool operator==(const Digest&) const = default;
};
Digest digestOf(const QByteArray& bytes);
// The digest of the regular file at `path`, read whole in blocks (no link followed, no wait on a
// FIFO put there); nothing when it cannot be read or does not hold exactly `size` bytes.
std::optional<Digest> digestOfFile(const QString& path, qint64 size, FileSystem& fs);

class WrittenFile {
public:
    // `bytes` took the path as the file `stamp` describes (taken from the file written, after it
    // took its place).
    void wrote(const FileStamp& stamp, const QByteArray& bytes);
    void forget() { *this = WrittenFile(); }
    // True when the file at `path` is what was last written there: the same file untouched since,
    // or the same bytes.
    bool holds(const QString& path, FileSystem& fs);
    // The same of a file that a rename of the program's own moved since (its status time changed).
    bool heldAsMoved(const QString& path, FileSystem& fs);

private:
    bool sameBytes(const QString& path, const FileStamp& now, FileSystem& fs);

    bool any_ = false;
    FileStamp stamp_;
    Digest digest_;
};

}  // namespace qv
