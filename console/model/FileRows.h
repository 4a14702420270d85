#pragma once
// A table file looked through on disk, block by block, without reading it into memory: a file with
// more rows than its table can ever hold, or one that shows early that it is no table, is refused
// before it costs the memory of its rows or the time of reading it whole.

#include <QString>

#include "FileSystem.h"

namespace qv {

class RowRule;

// What a look found. A path that is not a regular file that can be read gives nothing: its reader
// says why.
struct FileLook {
    qint64 rows = 0;  // how many `<ROW` elements it holds, counted until past the limit
    QString problem;  // what shows it is no table, where the look stopped; empty when nothing did
};

// Looks through the file at `path`, stopping at the first of: more rows than `rowLimit`; its first
// bytes read as a table and found to be none (their rows asked of `rule`); a byte no text holds (a
// control character other than tab, line feed and carriage return); `longestStretch` bytes with no
// markup in them, which no element or text of the table can take.
FileLook lookThroughTableFile(const QString& path, qint64 rowLimit, qint64 longestStretch, FileSystem& fs,
                              RowRule* rule = nullptr);

}  // namespace qv
