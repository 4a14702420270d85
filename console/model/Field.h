#pragma once
// A table's field definition: its name, its type and, for a text, its width. Shared by the
// table and its file form so that neither has to include the other.

#include <QString>

namespace qv {

enum class FieldType { Integer, Text };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Integer;
    int size = 0;  // characters, for Text
};

}  // namespace qv
