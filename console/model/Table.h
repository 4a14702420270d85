#pragma once
// In-memory table bound to a file of the working folder: field definitions, an index
// order, navigation, editing, lookups, a filter and the three events the windows use.
//
// File names are relative to the working folder (the process's current folder); a
// leading "c:" also means the working folder, and names match without regard to case.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

#include "Field.h"
#include "SafeFile.h"

namespace qv {

class RowRule;

class Table : public QObject {
    Q_OBJECT
public:
    // `files`: the machine its file is read and written through (the one the program's tables are given).
    Table(const QString& fileName, FileSystem& files, QObject* parent = nullptr);
    ~Table() override;

    QString fileName() const;
    void setFileName(const QString& fileName);
    // Path of the file on disk for this table's name ("c:" stripped, case-insensitive match
    // against existing files of the working folder).
    QString resolvedPath() const;

    // --- definitions
    void clearFields();
    void addField(const QString& name, FieldType type, int size = 0);
    const QVector<FieldDef>& fields() const;
    int fieldIndex(const QString& name) const;  // -1 when absent

    // "Pedras;Tipo;Numero": ascending on each field in turn; texts in pt_BR collation.
    // An inserted row goes after every row with equal keys.
    void setIndexFieldNames(const QString& names);
    QString indexFieldNames() const;
    // A named unique primary index (refuses a second row with equal keys). Adding it again
    // under the same name replaces it. Fails, keeping the index, when rows already break it.
    FileResult addUniqueIndex(const QString& name, const QString& fieldNames);
    // Drops a named index (nothing when there is none by that name).
    void deleteIndex(const QString& name);

    // locate() and contains() on exactly these fields (in any order) find their rows through a
    // hash of the fields' values, kept up to date with every change, instead of walking the rows
    // ("Numero;Chance;Tipo").
    void setLookupFields(const QString& fieldNames);

    // Room made at once, whenever the rows are made or read, for this many rows and their lookup
    // hash: no insertion then waits while the rows already there move to a bigger place (the memory
    // is only taken as rows fill it, apart from the hash).
    void reserveRows(qint64 rows);

    // The biggest file open() reads (kMaxTableFileBytes unless set): a table whose rows may take
    // more sets the size of the largest file they allow, so that no file it writes is refused.
    void setFileSizeCap(qint64 bytes);

    // Fields that a file must hold for open() to accept it ("Numero;Lote"); none by default.
    void setRequiredFields(const QString& fieldNames);
    // What every row of a file must hold for open() to accept it, asked as each row is read; none by
    // default.
    void setRowRule(std::shared_ptr<RowRule> rule);
    // When set, a value in the file that does not fit its field leaves that field empty and is
    // listed by badValues() instead of refusing the whole file (the caller drops those rows).
    void setBadValuesMarked(bool marked);
    // close() and save() never write the file, whatever happened to it on disk meanwhile: a view that
    // only reads it (another table of the same file may have deleted it on purpose), or a table whose
    // owner writes the file itself.
    void setReadOnly(bool readOnly);
    FileSystem& fileSystem() const;
    struct BadValue {
        int recNo;
        QString field;
        QString text;
    };
    // The values that did not fit, as read by the last open(); empty once a row changed.
    QVector<BadValue> badValues() const;

    // --- life cycle
    // Empty, open table from the field definitions; takes nothing from the file.
    void createDataSet();
    // Reads the file: fields and rows. On failure the table stays closed and the result says why
    // (a file that is not a table, is truncated, lacks a required field, holds a value that does
    // not fit its field, or breaks a unique index is refused whole; so is anything but a regular
    // file, or a file far bigger than any table). Opening an open table does nothing. When the
    // file is unchanged since this table last read or wrote it, the rows kept in memory are taken
    // again without parsing; after a close whose write failed, the unsaved rows are taken again
    // (still marked changed) so that nothing is lost.
    FileResult open();
    // The same from a file's content read by the caller (who also decides when to write it back).
    FileResult openFrom(const QByteArray& content);
    // The same as open() from the rows of `other`, a table of the same file holding them unchanged as
    // the file it last read or wrote, which is still there: those rows are taken instead of the file
    // being read again. Both tables share the blocks of rows until either writes; a write on either
    // side copies only the block it touches (each table has its own copy of the rows' order). Otherwise
    // (other closed or changed, the file replaced since) open().
    FileResult openSharingRowsOf(const Table& other);
    // The same from the rows `other` holds now, whatever its file holds: a view of an owner's rows
    // that never reads the file. Fails when `other` is closed or in the middle of an edit.
    FileResult openOnRowsOf(const Table& other);
    // Closes (without writing) and opens again on the rows it holds, with the events of both: for an
    // owner whose rows are the truth and whose file is only ever written, never read back.
    FileResult reopenOnHeldRows();
    // Writes the file when rows were inserted, changed or deleted since open/create, or when
    // the file is missing; then closes. On a write failure the table is closed all the same and
    // the result says why (the rows in memory are lost only if the caller discards the table).
    FileResult close();
    // Closes without writing: the owner of the file has written it, or chosen not to.
    void closeWithoutWriting();
    bool isOpen() const;
    bool isModified() const;
    // Writes the file now when changed or missing, keeping the table open with its current row
    // (so a crash loses nothing the operator has seen acknowledged).
    FileResult save();
    // The file form of every row (the filter aside), for an owner that writes the file itself;
    // empty with `problem` set when a field name cannot be written.
    QByteArray fileBytes(QString* problem) const;
    // The owner wrote fileBytes() to the file: nothing is unsaved any more.
    void markSaved();
    // Takes the fields, rows and file state of `other` (left closed and empty) in one step, as if
    // this table had read and changed what `other` did; grids see one reset. On its first row.
    void takeRowsFrom(Table& other);

    // --- filter: when set, rows that fail it are hidden (applied at open, or at once when open).
    // Inside `keep`, read the candidate row with valueAt(row, fieldIndex) only.
    void setFilter(std::function<bool(const Table&, int row)> keep);
    void clearFilter();

    // --- navigation (current row; all of them fire afterScroll as the platform did)
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool eof() const;
    bool bof() const;
    int recordCount() const;
    int recNo() const;  // 1-based position of the current row, 0 when none
    // Makes row `recNo` (1-based) current; used by grids.
    void setRecNo(int recNo);

    // --- reading the current row
    QVariant value(const QString& field) const;  // null QVariant for an empty field
    int asInteger(const QString& field) const;   // 0 for empty / not a number
    QString asString(const QString& field) const;
    bool isNull(const QString& field) const;
    // Reading any row without moving (for grids and reports).
    QVariant valueAt(int recNo, int fieldIndex) const;
    // The same for an integer, without a QVariant (walks of whole tables): false when the field
    // is empty or not an integer.
    bool integerAt(int recNo, int fieldIndex, int* value) const;

    // --- editing
    // Appends a new empty row and makes it current (fires afterScroll on the empty row).
    void insert();
    // Puts the current row in edit state.
    void edit();
    // Sets a field of the row being inserted or edited; a text longer than its field is cut,
    // an empty text is null. False (nothing stored) outside insert/edit, for an unknown field or
    // a value that is not an integer for an integer field.
    bool setValue(const QString& field, const QVariant& value);
    // Stores the row being inserted or edited at its index place; fires afterPost.
    // Fails (returns false with an error) when a unique index would be broken.
    FileResult post();
    void cancel();
    // Deletes the current row; fails with a clear error on an empty table.
    FileResult deleteCurrent();
    // Deletes every row, always the first, until none is left (afterScroll at each deletion;
    // grids get one reset instead of a removal per row).
    void deleteAll();
    // Deletes the rows at these positions (1-based, any order) in one pass with one reset; the
    // first row is current afterwards.
    void deleteRows(const QVector<int>& recNos);
    // Editing state: true between insert()/edit() and post()/cancel().
    bool isEditing() const;
    // Goes up at every change of the rows: a post, the end of a bulk insertion, a deletion, rows
    // read or made anew. What is kept beside the rows (an owner's own lookup) is made again when it
    // moved meanwhile.
    quint64 changeCount() const;
    // Rows posted from beginBulkInsert() to endBulkInsert() take their places in the index together
    // at the end: grids see one change, afterPost comes once, and the last row posted is current
    // then. Meanwhile the rows of the table stay as they were (only contains()
    // sees the new ones). A table with a unique index places each row as it is posted.
    void beginBulkInsert();
    void endBulkInsert();

    // --- lookups
    bool locate(const QStringList& fields, const QVariantList& values);
    bool locate(const QString& field, const QVariant& value);
    // True when a row (also one posted in a bulk insertion) holds these values; moves nothing.
    bool contains(const QStringList& fields, const QVariantList& values);
    // Finds a row by the values of the index fields.
    bool findKey(const QVariantList& values);

signals:
    void afterScroll();
    void afterPost();
    void afterClose();
    // Rows were added, removed or reordered, or the table opened/closed (for grids);
    // aboutToReset always comes first, before anything changed.
    void aboutToReset();
    void layoutReset();
    // One row comes in at / goes away from position recNo (for grids).
    void rowAboutToBeInserted(int recNo);
    void rowInserted(int recNo);
    // Rows come in at positions first..last together (a bulk insertion at the end).
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowAboutToBeRemoved(int recNo);
    void rowRemoved(int recNo);
    // One row's values changed in place (for grids).
    void rowChanged(int recNo);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Deletes a file of the working folder by name ("c:" and case as above); failures ignored.
void deleteTableFile(const QString& fileName, FileSystem& fs);
// Absolute path of a file of the working folder by the same name rules ("c:" and letter case):
// also used for the ball pictures and sounds, which the operator may copy in any letter case.
QString workingFilePath(const QString& fileName);
// True when the file exists (by the same name rules).
bool tableFileExists(const QString& fileName, FileSystem& fs);

}  // namespace qv
