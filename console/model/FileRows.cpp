#include "FileRows.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <vector>

namespace qv {

namespace {

// The start of a row element, not of <ROWDATA>: "<ROW" and then a blank, "/" or ">".
bool rowStartAt(const char* p) {
    if (std::memcmp(p, "<ROW", 4) != 0) return false;
    const char c = p[4];
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>';
}

}  // namespace

qint64 countFileRows(const QString& path, qint64 limit) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    // As the reader does: no link followed, no wait on a FIFO, nothing but a regular file.
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;

    constexpr size_t kBlock = size_t(1) << 20;
    constexpr size_t kCarry = 4;  // a row start cut by the end of a block is looked at with the next
    std::vector<char> buffer(kCarry + kBlock);
    size_t kept = 0;
    qint64 rows = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data() + kept, kBlock);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        const size_t have = kept + size_t(n);
        if (n == 0) {
            // The file ends: a row start in the last bytes ends there too.
            if (have >= 4 && std::memcmp(buffer.data() + have - 4, "<ROW", 4) == 0) ++rows;
            return rows;
        }
        const char* p = buffer.data();
        const char* end = p + have;
        // Every row start that lies whole in the buffer, the one character after it included.
        while ((p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)))) && end - p > 4) {
            if (rowStartAt(p) && ++rows > limit) return rows;
            ++p;
        }
        kept = std::min<size_t>(kCarry, have);
        std::memmove(buffer.data(), end - kept, kept);
    }
}

}  // namespace qv
