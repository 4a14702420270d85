#include "FileDigest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <vector>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace qv {

namespace {

Digest digestFrom(XXH128_hash_t h) { return Digest{h.low64, h.high64}; }

}  // namespace

Digest digestOf(const QByteArray& bytes) {
    return digestFrom(XXH3_128bits(bytes.constData(), size_t(bytes.size())));
}

std::optional<Digest> digestOfFile(const QString& path, qint64 size) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != size) return std::nullopt;
    XXH3_state_t* state = XXH3_createState();
    if (!state) return std::nullopt;
    struct Freer {
        XXH3_state_t* s;
        ~Freer() { XXH3_freeState(s); }
    } freer{state};
    XXH3_128bits_reset(state);
    std::vector<char> block(size_t(1) << 20);
    qint64 at = 0;
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (n == 0) break;
        at += n;
        if (at > size) return std::nullopt;  // grew while read
        XXH3_128bits_update(state, block.data(), size_t(n));
    }
    if (at != size) return std::nullopt;
    return digestFrom(XXH3_128bits_digest(state));
}

void WrittenFile::wrote(const FileStamp& stamp, const QByteArray& bytes) {
    any_ = stamp.regular;
    stamp_ = stamp;
    digest_ = digestOf(bytes);
}

bool WrittenFile::holds(const QString& path) {
    const FileStamp now = stampOf(path);
    if (!any_ || !now.regular) return false;
    return now == stamp_ || sameBytes(path, now);
}

bool WrittenFile::heldAsMoved(const QString& path) {
    const FileStamp now = stampOf(path);
    if (!any_ || !now.regular) return false;
    // A rename changes only the status time; any write changes the time of writing as well.
    const bool sameFile = now.dev == stamp_.dev && now.ino == stamp_.ino && now.size == stamp_.size &&
                          now.mtimeNs == stamp_.mtimeNs;
    return sameFile || sameBytes(path, now);
}

bool WrittenFile::sameBytes(const QString& path, const FileStamp& now) {
    if (now.size != stamp_.size) return false;
    const std::optional<Digest> d = digestOfFile(path, now.size);
    if (!d || !(*d == digest_)) return false;
    // Still the same bytes: the next look takes the file by its stamp alone, unless it changed
    // while it was read.
    if (stampOf(path) == now) stamp_ = now;
    return true;
}

}  // namespace qv
