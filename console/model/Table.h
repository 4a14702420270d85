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

namespace qv {

enum class FieldType { Integer, Text };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Integer;
    int size = 0;  // characters, for Text
};

// Outcome of reading or writing a file: ok, or a Portuguese text for the operator.
struct FileResult {
    bool ok = true;
    QString error;
    explicit operator bool() const { return ok; }
};

class Table : public QObject {
    Q_OBJECT
public:
    explicit Table(const QString& fileName, QObject* parent = nullptr);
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
    // A named unique primary index (refuses a second row with equal keys).
    void addUniqueIndex(const QString& name, const QString& fieldNames);

    // --- life cycle
    // Empty, open table from the field definitions; takes nothing from the file.
    void createDataSet();
    // Reads the file: fields and rows. On failure the table stays closed and the result says why.
    FileResult open();
    // Writes the file when rows were inserted, changed or deleted since open/create, or when
    // the file is missing; then closes. On a write failure the table is closed all the same and
    // the result says why (the rows in memory are lost only if the caller discards the table).
    FileResult close();
    bool isOpen() const;
    bool isModified() const;
    // Writes the file now when changed or missing, keeping the table open with its current row
    // (so a crash loses nothing the operator has seen acknowledged).
    FileResult save();

    // --- filter: when set and active, rows that fail it are hidden (applied at open).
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

    // --- editing
    // Appends a new empty row and makes it current (fires afterScroll on the empty row).
    void insert();
    // Puts the current row in edit state.
    void edit();
    void setValue(const QString& field, const QVariant& value);
    // Stores the row being inserted or edited at its index place; fires afterPost.
    // Fails (returns false with an error) when a unique index would be broken.
    FileResult post();
    void cancel();
    // Deletes the current row; fails with a clear error on an empty table.
    FileResult deleteCurrent();
    // Deletes every row, always the first, until none is left.
    void deleteAll();

    // --- lookups
    bool locate(const QStringList& fields, const QVariantList& values);
    bool locate(const QString& field, const QVariant& value);
    // Finds a row by the values of the index fields.
    bool findKey(const QVariantList& values);

signals:
    void afterScroll();
    void afterPost();
    void afterClose();
    // Rows were added, removed or reordered, or the table opened/closed (for grids).
    void layoutReset();
    // One row's values changed in place (for grids).
    void rowChanged(int recNo);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Deletes a file of the working folder by name ("c:" and case as above); failures ignored.
void deleteTableFile(const QString& fileName);
// True when the file exists (by the same name rules).
bool tableFileExists(const QString& fileName);
// Renames a file that could not be read to "<name>.ilegivel-AAAAMMDD-HHMMSS" so it is never
// overwritten; returns the new name (empty when the rename failed).
QString setAsideBrokenFile(const QString& fileName);

}  // namespace qv
