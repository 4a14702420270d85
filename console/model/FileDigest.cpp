#include "FileDigest.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace qv {

namespace {

Digest digestFrom(XXH128_hash_t h) { return Digest{h.low64, h.high64}; }

}  // namespace

Digest digestOf(const QByteArray& bytes) {
    return digestFrom(XXH3_128bits(bytes.constData(), size_t(bytes.size())));
}

std::optional<Digest> digestOfFile(const QString& path, qint64 size, FileSystem& fs) {
    XXH3_state_t* state = XXH3_createState();
    if (!state) return std::nullopt;
    struct Freer {
        XXH3_state_t* s;
        ~Freer() { XXH3_freeState(s); }
    } freer{state};
    XXH3_128bits_reset(state);
    const bool whole = readEachBlock(path, size, fs, [&](const char* data, qint64, qint64 n) {
        XXH3_128bits_update(state, data, size_t(n));
        return true;
    });
    if (!whole) return std::nullopt;
    return digestFrom(XXH3_128bits_digest(state));
}

void WrittenFile::wrote(const FileStamp& stamp, const QByteArray& bytes) {
    any_ = stamp.regular;
    stamp_ = stamp;
    digest_ = digestOf(bytes);
}

bool WrittenFile::holds(const QString& path, FileSystem& fs) {
    const FileStamp now = stampOf(path, fs);
    if (!any_ || !now.regular) return false;
    return now == stamp_ || sameBytes(path, now, fs);
}

bool WrittenFile::heldAsMoved(const QString& path, FileSystem& fs) {
    const FileStamp now = stampOf(path, fs);
    if (!any_ || !now.regular) return false;
    // A rename changes only the status time; any write changes the time of writing as well.
    const bool sameFile = now.dev == stamp_.dev && now.ino == stamp_.ino && now.size == stamp_.size &&
                          now.mtimeNs == stamp_.mtimeNs;
    return sameFile || sameBytes(path, now, fs);
}

bool WrittenFile::sameBytes(const QString& path, const FileStamp& now, FileSystem& fs) {
    if (now.size != stamp_.size) return false;
    const std::optional<Digest> d = digestOfFile(path, now.size, fs);
    if (!d || !(*d == digest_)) return false;
    // Still the same bytes: the next look takes the file by its stamp alone, unless it changed
    // while it was read.
    if (stampOf(path, fs) == now) stamp_ = now;
    return true;
}

}  // namespace qv
