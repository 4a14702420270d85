#pragma once
// The rows of a table file counted on disk, without reading the file into memory: a file with more
// rows than its table can ever hold is refused before it costs the memory of its rows.

#include <QString>

namespace qv {

// How many `<ROW` elements the file at `path` holds, read in blocks of a megabyte; the count stops
// once it passes `limit`. -1 when the path is not a regular file that can be read (its reader
// says why).
qint64 countFileRows(const QString& path, qint64 limit);

}  // namespace qv
