#include "FileRows.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <vector>

#include "TableFile.h"

namespace qv {

namespace {

// The start of a row element, not of <ROWDATA>: "<ROW" and then a blank, "/" or ">".
bool rowStartAt(const char* p) {
    if (std::memcmp(p, "<ROW", 4) != 0) return false;
    const char c = p[4];
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>';
}

bool isControl(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

// Where the first byte that no XML text holds lies in [p, end), or -1. Looked for a page at a time
// without a branch per byte, which the compiler turns into vector instructions.
qint64 firstControlByte(const char* p, const char* end) {
    constexpr qint64 kPage = 4096;
    for (const char* page = p; page < end; page += kPage) {
        const auto* b = reinterpret_cast<const unsigned char*>(page);
        const qint64 n = std::min<qint64>(kPage, end - page);
        unsigned any = 0;
        for (qint64 i = 0; i < n; ++i) any |= unsigned(isControl(b[i]));
        if (!any) continue;
        for (qint64 i = 0; i < n; ++i)
            if (isControl(b[i])) return (page - p) + i;
    }
    return -1;
}

// The first bytes looked at as the start of a table, enough for its fields and its first rows.
constexpr qint64 kHeadBytes = 64 * 1024;

}  // namespace

FileLook lookThroughTableFile(const QString& path, qint64 rowLimit, qint64 longestStretch, FileSystem& fs,
                              RowRule* rule) {
    FileLook look;
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    // As the reader does: no link followed, no wait on a FIFO, nothing but a regular file.
    if (fs.lstat(native, &st) != 0 || !S_ISREG(st.st_mode)) return look;
    const int fd = fs.open(native, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) return look;
    struct Closer {
        FileSystem& fs;
        int fd;
        ~Closer() { fs.close(fd); }
    } closer{fs, fd};
    if (fs.fstat(native, fd, &st) != 0 || !S_ISREG(st.st_mode)) return look;

    constexpr size_t kBlock = size_t(1) << 20;
    constexpr size_t kCarry = 4;  // a row start cut by the end of a block is looked at with the next
    std::vector<char> buffer(kCarry + kBlock);
    size_t kept = 0;
    qint64 offset = 0;      // of the block's first new byte in the file
    qint64 lastMarkup = 0;  // where the last '<' was (the file's start counts as one)
    bool bytesChecked = true;
    for (bool first = true;; first = false) {
        const ssize_t n = fs.read(native, fd, buffer.data() + kept, kBlock);
        if (n < 0) {
            if (errno == EINTR) continue;
            return look;
        }
        const char* fresh = buffer.data() + kept;
        if (first) {
            // A file in UTF-16 holds zero bytes and markup of two bytes: only its start is read here.
            bytesChecked = !(n >= 2 && ((uchar(fresh[0]) == 0xFF && uchar(fresh[1]) == 0xFE) ||
                                        (uchar(fresh[0]) == 0xFE && uchar(fresh[1]) == 0xFF)));
            // A file read whole in one block costs nothing to read: its reader says what is wrong.
            if (n == qint64(kBlock)) {
                look.problem =
                    readDataPacketHead(QByteArray(fresh, int(std::min<qint64>(n, kHeadBytes))), rule);
                if (!look.problem.isEmpty()) return look;
            }
        }
        const size_t have = kept + size_t(n);
        if (n == 0) {
            // The file ends: a row start in the last bytes ends there too.
            if (have >= 4 && std::memcmp(buffer.data() + have - 4, "<ROW", 4) == 0) ++look.rows;
            return look;
        }
        if (bytesChecked) {
            if (const qint64 at = firstControlByte(fresh, fresh + n); at >= 0) {
                look.problem = QStringLiteral(
                                   "o byte %1 é um caractere de controle (código %2), o que "
                                   "nenhuma tabela tem")
                                   .arg(offset + at + 1)
                                   .arg(int(uchar(fresh[at])));
                return look;
            }
        }
        const char* p = buffer.data();
        const char* end = p + have;
        // Every row start that lies whole in the buffer, the one character after it included.
        for (const char* lt = fresh; (lt = static_cast<const char*>(std::memchr(lt, '<', size_t(end - lt))));
             ++lt) {
            const qint64 at = offset + (lt - fresh);
            if (bytesChecked && at - lastMarkup > longestStretch) break;
            lastMarkup = at;
        }
        if (bytesChecked && offset + n - lastMarkup > longestStretch) break;
        while ((p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p)))) && end - p > 4) {
            if (rowStartAt(p) && ++look.rows > rowLimit) return look;
            ++p;
        }
        kept = std::min<size_t>(kCarry, have);
        std::memmove(buffer.data(), end - kept, kept);
        offset += n;
    }
    // Far more than the widest row without markup: no table's text.
    look.problem = QStringLiteral("não é um arquivo de tabela");
    return look;
}

}  // namespace qv
