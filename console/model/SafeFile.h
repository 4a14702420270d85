#pragma once
// Whole files of the working folder, read and written safely for every table:
// - only a regular file is ever read or written over: a link, a folder, a FIFO or a device at the
//   file's path is refused and left untouched (writing through a link would replace whatever it
//   points to, anywhere on the machine);
// - reading stops at a size far above any real table file, so nothing that reads for ever (a
//   device, a file of /proc) can freeze the program or fill its memory;
// - writing goes to a new file that replaces the old one only once every byte is on disk, so the
//   old file stays whole when the disk is full or the write is cut short; the new file has no name
//   until the moment it takes the old one's place, so a program killed midway leaves nothing but,
//   after a swap, the file it replaced, which a start removes only when nothing of it is lost;
// - a copy aside of a file is made before the file is replaced, or the file is not replaced, and
//   copies aside of one file are bounded;
// - every failure comes back as a sentence in Portuguese naming the file, and its cause alone.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include "FileSystem.h"

namespace qv {

// Outcome of reading or writing a file: ok, or a Portuguese text for the operator.
struct FileResult {
    bool ok = true;
    QString error;  // the whole sentence, naming the file
    QString cause;  // the reason alone ("não há espaço livre no disco"), to tell one cause once
    explicit operator bool() const { return ok; }
};

// A validated-cards file of 99,999 rows takes about 5 MB; only a table whose rows may take more
// (the winners of a draw) reads with a bigger cap of its own.
constexpr qint64 kMaxTableFileBytes = qint64(64) << 20;

struct FileContent {
    enum Status {
        Read,        // `bytes` holds the whole file
        Missing,     // nothing at the path
        NotRegular,  // a link, a folder, a FIFO or a device: neither read nor to be written over
        Unreadable,  // a regular file that could not be read whole (too big, no permission, I/O error)
    };
    Status status = Missing;
    QByteArray bytes;
    QString error;  // for NotRegular and Unreadable: the sentence and the cause alone
    QString cause;
};

// Reads the whole file at `path`, refusing what is not a regular file or passes `cap` bytes.
FileContent readWholeFile(const QString& path, FileSystem& fs, qint64 cap = kMaxTableFileBytes);

// Hands `block` the regular file at `path` a block at a time (no link followed, no wait on a FIFO put
// there), without holding the whole file in memory; stops at the first block it refuses. True when
// the file held exactly `size` bytes and `block` took them all.
bool readEachBlock(const QString& path, qint64 size, FileSystem& fs,
                   const std::function<bool(const char* data, qint64 at, qint64 n)>& block);

// True when the file at `path` is a regular file holding exactly `bytes` (compared as it is read).
bool fileHolds(const QString& path, const QByteArray& bytes, FileSystem& fs);

// Identity and state of what is at a path (the link itself, never its target): equal stamps mean
// nothing was written, replaced or renamed there in between.
struct FileStamp {
    bool exists = false;
    bool regular = false;
    quint64 dev = 0, ino = 0;
    qint64 size = 0;
    qint64 mtimeNs = 0, ctimeNs = 0;
    bool operator==(const FileStamp& o) const;
};
FileStamp stampOf(const QString& path, FileSystem& fs);

// Writes `bytes` as the whole file at `path`, replacing it only once every byte is on disk. On
// failure the old file is untouched and the result names the cause in Portuguese. `stillCurrent`,
// when given, is asked just before the replacement: when it says no, nothing is replaced (another
// program wrote the file meanwhile) and the result says so.
FileResult writeWholeFile(const QString& path, const QByteArray& bytes, FileSystem& fs,
                          const std::function<bool()>& stillCurrent = {});

// A replacement that must not overwrite another program's edit unseen.
struct ReplaceCheck {
    // True when the file at the given path is still the one the caller last saw: asked on the
    // file's own path just before the replacement, then on the file that was replaced.
    std::function<bool(const QString& file)> isExpected;
    // Keep the file that is replaced under a name aside instead of removing it (a file that could
    // not be read is never lost).
    bool keepReplaced = false;
    // Asked of the bytes of a replaced file that was not the one expected: true when they are a table
    // the program accepts as it is, without rows it would leave out; else (a file cut short, another
    // kind of file, bad rows) it is kept aside as an unreadable file is.
    std::function<bool(const QByteArray& bytes)> isAcceptedTable;
};

// A file that was at a table's path, handed back by a swap and kept on disk under the program's
// name until what it holds is written again (or kept aside). Locked meanwhile, so that a start of
// another program on the same folder leaves it alone. Moving it keeps it; it is removed only by
// release(), and a program killed first leaves it for leftoverFate().
class HandedBackFile {
public:
    HandedBackFile() = default;
    HandedBackFile(FileSystem& fs, int fd, QByteArray name) : fs_(&fs), fd_(fd), name_(std::move(name)) {}
    HandedBackFile(HandedBackFile&& o) noexcept : fs_(o.fs_), fd_(o.fd_), name_(std::move(o.name_)) {
        o.fd_ = -1;
    }
    HandedBackFile& operator=(HandedBackFile&& o) noexcept;
    ~HandedBackFile();
    bool held() const { return !name_.isEmpty(); }
    QString name() const;
    // Its content is on disk again: the file goes.
    void release();

private:
    FileSystem* fs_ = nullptr;  // set whenever a file is held
    int fd_ = -1;
    QByteArray name_;
};

struct ReplaceResult : FileResult {
    ReplaceResult() = default;
    explicit ReplaceResult(FileResult r) : FileResult(std::move(r)) {}
    ReplaceResult(ReplaceResult&&) = default;
    ReplaceResult& operator=(ReplaceResult&&) = default;
    bool changedBefore = false;  // another program wrote the file before the replacement: nothing done
    bool replacedOther = false;  // the new file is in place, but what it replaced was not the file
                                 // expected: another program wrote it meanwhile; its content below
    FileContent replaced;        // that file as read (when replacedOther)
    QString keptAs;              // where the replaced file was kept, relative to the working folder
    FileStamp written;           // the new file as it took the path, taken from the file itself (what
                                 // is at the path a moment later may already be another program's)
    // When replacedOther and not kept aside: the replaced file itself, still on disk under the new
    // file's name, so that a program killed before its content is written again loses nothing.
    HandedBackFile handedBack;
};

// Writes `bytes` as the whole file at `path`: to a new file beside it, synced, then swapped with
// the file in one step where the file system can (the replaced file comes back under the new
// file's name and is compared with what was expected), else renamed over it.
ReplaceResult replaceWholeFile(const QString& path, const QByteArray& bytes, const ReplaceCheck& check,
                               FileSystem& fs);

// Copies aside of one file, at most, whatever made them: past it, nothing is kept aside and no
// replacement that needs a copy is made.
constexpr int kMaxKeptAside = 10;
// "já há 10 cópias guardadas como "….ilegivel-…"": why no copy of `path` is kept.
QString keptAsideBoundCause(const QString& path);
// The same as the operator's message begins it, with what to do about it.
QString keptAsideBoundText(const QString& path);

// Keeps an independent copy of the file at `path` (read up to the size cap) under
// "<name>.ilegivel-AAAAMMDD-HHMMSS": a later rewrite of the file in place leaves the copy as it
// was. Returns the kept name relative to the working folder; empty on failure, with the reason.
QString copyAside(const QString& path, FileSystem& fs, QString* problem = nullptr);
// The same, of `bytes` already read from the file.
QString keepAside(const QString& path, const QByteArray& bytes, FileSystem& fs, QString* problem = nullptr);
// How many copies of the file at `path` are kept aside in its folder.
int keptAsideCount(const QString& path, FileSystem& fs);

// A file another program is writing (truncated, then written again) may be read in between, empty
// or cut short. Reads the file at `path`; while `isWhole` says no and the file was written within
// the last kSettleQuietMs, reads it again at each change, until it is whole or has been left alone
// that long, kSettleLimitMs at most. Only what another program does counts as a change (what is in
// the file, its size, its time of writing, which file is at the path): the program's own renames
// touch none of them. The windows keep answering while it waits (FileSystem::pause).
constexpr int kSettleQuietMs = 1000;
constexpr int kSettleLimitMs = 5000;
FileContent readSettled(const QString& path, const std::function<bool(const FileContent&)>& isWhole,
                        FileSystem& fs);

// What becomes of a "<file>.novo-XXXXXX" that a program killed midway left beside `<file>`, no
// live program holding it. Before the swap it is the program's own new file, never at the file's
// path; after it, the file that was at the path, maybe another program's edit not yet merged: the
// two cannot be told apart, so only a leftover that holds what the file holds now goes.
enum class LeftoverFate {
    Remove,     // the same bytes as the file at its path (or nothing to keep): nothing is lost
    KeepAside,  // anything else: kept under "<file>.ilegivel-…", as a copy aside
    Leave,      // the bound of copies reached, or unreadable now: left for a later start
};
LeftoverFate leftoverFate(const QString& leftover, FileSystem& fs);
// Acts on that: removes the leftover, or moves it aside (its name then in `keptAs`, relative to the
// working folder). True when it is gone from its name.
bool settleLeftover(const QString& leftover, FileSystem& fs, QString* keptAs = nullptr);

// Deals with what writes left in `folder` ("<file>.novo-XXXXXX" whose lock could be taken here: no
// program that locks holds it), each by settleLeftover; returns how many went. The names of those
// kept aside are added to `keptAside`, those left where they are (the bound of copies reached, or
// unreadable now) to `leftBehind`, for the operator.
int removeLeftoverNewFiles(const QString& folder, FileSystem& fs, QStringList* keptAside = nullptr,
                           QStringList* leftBehind = nullptr);
// "<file>" of a leftover "<file>.novo-XXXXXX".
QString leftoverOwner(const QString& leftover);

// Empty when a file can be created and written in `folder`; else the cause, in Portuguese.
QString folderWriteProblem(const QString& folder, FileSystem& fs);

// When the working folder was removed and a folder stands at its path again (made anew), moves the
// whole program into it, so that every table is read and written there again; true when it did.
// Only the windows' thread calls it, at the moments the tables are brought in step with the disk.
bool rejoinWorkingFolder(FileSystem& fs);

// The whole path of a file, as the operator is shown it (the working folder named even once removed).
QString shownPath(const QString& path);

// "O arquivo "…" não pode ser lido: cause." / "… gravado: cause."
QString cannotReadText(const QString& path, const QString& cause);
QString cannotWriteText(const QString& path, const QString& cause);

}  // namespace qv
