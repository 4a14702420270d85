#pragma once
// Whole files of the working folder, read and written safely for every table:
// - only a regular file is ever read or written over: a link, a folder, a FIFO or a device at the
//   file's path is refused and left untouched (writing through a link would replace whatever it
//   points to, anywhere on the machine);
// - reading stops at a size far above any real table file, so nothing that reads for ever (a
//   device, a file of /proc) can freeze the program or fill its memory;
// - writing goes to a new file that replaces the old one only once every byte is on disk, so the
//   old file stays whole when the disk is full or the write is cut short; the new file has no name
//   until the moment it takes the old one's place, so a program killed midway leaves nothing;
// - a copy aside of a file is made before the file is replaced, or the file is not replaced, and
//   copies aside of one file are bounded;
// - every failure comes back as a sentence in Portuguese naming the file, and its cause alone.

#include <QByteArray>
#include <QString>
#include <functional>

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
FileContent readWholeFile(const QString& path, qint64 cap = kMaxTableFileBytes);

// True when the file at `path` is a regular file holding exactly `bytes` (compared as it is read,
// without holding the whole file in memory).
bool fileHolds(const QString& path, const QByteArray& bytes);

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
FileStamp stampOf(const QString& path);

// Writes `bytes` as the whole file at `path`, replacing it only once every byte is on disk. On
// failure the old file is untouched and the result names the cause in Portuguese. `stillCurrent`,
// when given, is asked just before the replacement: when it says no, nothing is replaced (another
// program wrote the file meanwhile) and the result says so.
FileResult writeWholeFile(const QString& path, const QByteArray& bytes,
                          const std::function<bool()>& stillCurrent = {});

// A replacement that must not overwrite another program's edit unseen.
struct ReplaceCheck {
    // True when the file at the given path is still the one the caller last saw: asked on the
    // file's own path just before the replacement, then on the file that was replaced.
    std::function<bool(const QString& file)> isExpected;
    // Keep the file that is replaced under a name aside instead of removing it (a file that could
    // not be read is never lost).
    bool keepReplaced = false;
    // Asked of the bytes of a replaced file that was not the one expected: false when they are no
    // table (a file cut short, another kind of file), kept aside then as an unreadable file is.
    std::function<bool(const QByteArray& bytes)> isWhole;
};

struct ReplaceResult : FileResult {
    ReplaceResult() = default;
    explicit ReplaceResult(FileResult r) : FileResult(std::move(r)) {}
    bool changedBefore = false;  // another program wrote the file before the replacement: nothing done
    bool replacedOther = false;  // the new file is in place, but what it replaced was not the file
                                 // expected: another program wrote it meanwhile; its content below
    FileContent replaced;        // that file as read (when replacedOther)
    QString keptAs;              // where the replaced file was kept, relative to the working folder
};

// Writes `bytes` as the whole file at `path`: to a new file beside it, synced, then swapped with
// the file in one step where the file system can (the replaced file comes back under the new
// file's name and is compared with what was expected), else renamed over it.
ReplaceResult replaceWholeFile(const QString& path, const QByteArray& bytes, const ReplaceCheck& check);

// Copies aside of one file, at most, whatever made them: past it, nothing is kept aside and no
// replacement that needs a copy is made.
constexpr int kMaxKeptAside = 10;
// "já há 10 cópias guardadas como "….ilegivel-…"": why no copy of `path` is kept.
QString keptAsideBoundCause(const QString& path);

// Keeps an independent copy of the file at `path` (read up to the size cap) under
// "<name>.ilegivel-AAAAMMDD-HHMMSS": a later rewrite of the file in place leaves the copy as it
// was. Returns the kept name relative to the working folder; empty on failure, with the reason.
QString copyAside(const QString& path, QString* problem = nullptr);
// The same, of `bytes` already read from the file.
QString keepAside(const QString& path, const QByteArray& bytes, QString* problem = nullptr);
// How many copies of the file at `path` are kept aside in its folder.
int keptAsideCount(const QString& path);

// A file another program is writing (truncated, then written again) may be read in between, empty
// or cut short. Reads the file at `path`; while `isWhole` says no and the file changed within the
// last kSettleMs, reads it again at each change, until it is whole or has settled (5 s at most).
constexpr int kSettleMs = 1000;
FileContent readSettled(const QString& path, const std::function<bool(const FileContent&)>& isWhole);

// Removes what writes killed midway left in `folder` ("<file>.novo-XXXXXX" whose lock could be
// taken: no live program holds it); returns how many.
int removeLeftoverNewFiles(const QString& folder);

// Empty when a file can be created and written in `folder`; else the cause, in Portuguese.
QString folderWriteProblem(const QString& folder);

// When the working folder was removed and a folder stands at its path again (made anew), moves the
// whole program into it, so that every table is read and written there again; true when it did.
// Only the windows' thread calls it, at the moments the tables are brought in step with the disk.
bool rejoinWorkingFolder();

// The whole path of a file, as the operator is shown it (the working folder named even once removed).
QString shownPath(const QString& path);

// "O arquivo "…" não pode ser lido: cause." / "… gravado: cause."
QString cannotReadText(const QString& path, const QString& cause);
QString cannotWriteText(const QString& path, const QString& cause);

// Called, when set, with the path of a file about to be replaced, after its new content is on
// disk and before the last check: lets a test play another program writing at the worst moment.
void setBeforeReplaceHook(std::function<void(const QString& path)> hook);
// Called, when set, after the last check and before the replacement: the moment a slow disk
// stretches when the sync comes last.
void setAfterLastCheckHook(std::function<void(const QString& path)> hook);
// Called, when set, just after the new file took the name: another program may follow at once.
void setAfterReplaceHook(std::function<void(const QString& path)> hook);

// Called, when set, in place of waiting for a file that is still changing to settle (the file is
// then read once more): lets a test play another program finishing its write while the program
// waits.
void setSettleHook(std::function<void(const QString& path)> hook);
// Called, when set, before a step of writing ("write", "sync", "aside") of the file at `path`: a
// nonzero error number makes the step fail with it, as a failing disk would.
void setFaultHook(std::function<int(const char* step, const QString& path)> hook);

// Makes the calls that some file systems refuse (network shares, FAT) fail as they do there, to try
// the ways around them.
struct FileSystemLimits {
    bool noExchange = false;  // swapping two names: EINVAL
    bool noLinks = false;     // a second name for a file: EPERM
};
void setFileSystemLimits(FileSystemLimits limits);

}  // namespace qv
