/*
 * Reads and writes tables in the DATAPACKET XML form, filling a TableStore with field definitions
 * and then one slot per row, whose cells hold an integer or the index of an interned text.
 * readDataPacket first tries a fast path. It reads the header with the QXmlStreamReader-based
 * general reader, with the rows cut out, then scans the rows as raw bytes in the plain form
 * writeDataPacket produces. Anything outside that form sends the whole file back to the general
 * reader, which words every error and can mark bad values instead of refusing. An optional RowRule
 * is given the fields before the rows and asked about each row once it is whole. writeDataPacket
 * emits rows in a caller-given slot order into one presized buffer, and largestDataPacket bounds
 * that size ahead of time.
 */
#include "TableFile.h"

#include <QSet>
#include <QXmlStreamReader>
#include <charconv>
#include <cstring>

namespace qv {

// A name must start with a letter or underscore, and later characters may also be digits, dots or
// hyphens; a name that writeDataPacket refuses is refused here on reading too.
bool isUsableFieldName(QStringView name) {
    if (name.isEmpty()) return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        QChar c = name[i];
        bool ok = c.isLetter() || c == u'_' || (i > 0 && (c.isDigit() || c == u'.' || c == u'-'));
        // Letters outside the BMP are refused, since they arrive as surrogate halves.
        if (!ok || c.isSurrogate()) return false;
    }
    return true;
}

// Drops the characters XML 1.0 cannot carry: controls other than tab, LF and CR, U+FFFE, U+FFFF
// and unpaired surrogate halves; a well-formed pair is kept.
QString xmlSafeText(const QString& text) {
    auto bad = [](const QString& t, qsizetype i) {
        char16_t c = t[i].unicode();
        if (c < 0x20) return c != 0x09 && c != 0x0A && c != 0x0D;
        if (c == 0xFFFE || c == 0xFFFF) return true;
        if (QChar::isHighSurrogate(c)) return i + 1 >= t.size() || !QChar::isLowSurrogate(t[i + 1].unicode());
        if (QChar::isLowSurrogate(c)) return i == 0 || !QChar::isHighSurrogate(t[i - 1].unicode());
        return false;
    };
    qsizetype i = 0;
    while (i < text.size() && !bad(text, i)) ++i;
    // Nothing to drop: the same string is returned without building a new one.
    if (i == text.size()) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype j = 0; j < text.size(); ++j)
        if (!bad(text, j)) out += text[j];
    return out;
}

namespace {

// Empty (blank or no text) becomes an empty cell; Bad is a value that is not a 32-bit integer.
enum class IntParse { Ok, Empty, Bad };

// Strict decimal 32-bit integer, blanks allowed around it.
IntParse parseInt(QStringView s, qint32* out) {
    s = s.trimmed();
    if (s.isEmpty()) return IntParse::Empty;
    qsizetype i = 0;
    bool neg = false;
    if (s[0] == u'-' || s[0] == u'+') {
        neg = s[0] == u'-';
        ++i;
    }
    // A sign with no digits after it, such as "-", is Bad.
    if (i == s.size()) return IntParse::Bad;
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') return IntParse::Bad;
        v = v * 10 + (c - u'0');
        // Stops once the value passes 2^32, so qint64 can never overflow on a long run of digits;
        // the exact 32-bit range is checked after the sign is applied.
        if (v > qint64(1) << 32) return IntParse::Bad;
    }
    if (neg) v = -v;
    // Example: "-2147483648" fits, while "2147483648" and "+2147483648" are Bad.
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return IntParse::Bad;
    *out = qint32(v);
    return IntParse::Ok;
}

// The same rule over printable ASCII (where the only blank is the space).
IntParse parseAsciiInt(const char* b, const char* e, qint32* out) {
    while (b < e && *b == ' ') ++b;
    while (e > b && e[-1] == ' ') --e;
    if (b == e) return IntParse::Empty;
    bool neg = false;
    if (*b == '-' || *b == '+') {
        neg = *b == '-';
        ++b;
    }
    // At most 12 digits after the sign, which keeps qint64 from overflowing. Twelve or more
    // leading zeros make a small number Bad here, though parseInt accepts it; for the plain
    // scanner that only means the file goes to the general reader.
    if (b == e || e - b > 12) return IntParse::Bad;
    qint64 v = 0;
    for (; b < e; ++b) {
        if (*b < '0' || *b > '9') return IntParse::Bad;
        v = v * 10 + (*b - '0');
    }
    if (neg) v = -v;
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return IntParse::Bad;
    *out = qint32(v);
    return IntParse::Ok;
}

// All eight integer type names map to Integer, but each value read must still fit 32 bits or it is
// Bad.
bool isIntegerType(QStringView t) {
    static const char* const names[] = {"i1", "i2", "i4", "i8", "ui1", "ui2", "ui4", "ui8"};
    for (const char* n : names)
        if (t == QLatin1String(n)) return true;
    return false;
}

// A premature end gets its own message, because an empty or cut-off file shows up that way.
QString xmlProblem(const QXmlStreamReader& xml) {
    if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return QStringLiteral("o arquivo termina no meio dos dados (está vazio ou truncado)");
    return QStringLiteral("o conteúdo não é XML bem formado (linha %1, coluna %2)")
        .arg(xml.lineNumber())
        .arg(xml.columnNumber());
}

// Returns an empty string on success and leaves the FIELD element open; the caller skips past it.
QString readField(QXmlStreamReader& xml, QVector<FieldDef>& fields, QSet<QString>& names) {
    // Checked before the field is added, so a list may hold exactly kMaxFields fields.
    if (fields.size() >= kMaxFields)
        return QStringLiteral("a lista de campos passa de %1 campos, o que nenhuma tabela tem")
            .arg(kMaxFields);
    const QXmlStreamAttributes a = xml.attributes();
    QStringView name = a.value(QLatin1String("attrname"));
    QStringView type = a.value(QLatin1String("fieldtype"));
    if (!isUsableFieldName(name))
        return QStringLiteral("a lista de campos tem um campo sem nome válido (linha %1)")
            .arg(xml.lineNumber());
    FieldDef def;
    def.name = name.toString();
    // The separate name set makes each duplicate check a hash lookup instead of a walk of the
    // fields.
    if (names.contains(def.name))
        return QStringLiteral("o campo \"%1\" aparece duas vezes na lista de campos").arg(name);
    if (isIntegerType(type)) {
        def.type = FieldType::Integer;
    } else if (type == QLatin1String("string") || type == QLatin1String("string.uni")) {
        qint32 w = 0;
        // A text field must state a WIDTH between 1 and 1000000, and that width becomes its size.
        if (parseInt(a.value(QLatin1String("WIDTH")), &w) != IntParse::Ok || w < 1 || w > 1000000)
            return QStringLiteral("o campo de texto \"%1\" não diz seu tamanho (WIDTH)").arg(name);
        def.type = FieldType::Text;
        def.size = w;
    } else {
        return QStringLiteral("o campo \"%1\" tem o tipo \"%2\", que o sistema não conhece").arg(name, type);
    }
    names.insert(def.name);
    fields.push_back(def);
    return {};
}

// Fills one new slot from a ROW element's attributes and returns an empty string on success. With
// markBad, a value that does not fit is recorded with the slot number and leaves that cell as the
// empty Cell{}.
QString readRow(QXmlStreamReader& xml, TableStore& out, const QHash<QString, int>& fieldNos, bool markBad) {
    const QXmlStreamAttributes attrs = xml.attributes();
    const int width = out.width();
    // Caps attributes per row at the field count plus kMaxExtraAttributes, so unknown attributes
    // cannot be piled onto one row.
    if (attrs.size() > width + kMaxExtraAttributes)
        return QStringLiteral("na linha %1, um registro tem %2 atributos para uma tabela de %3 campos")
            .arg(xml.lineNumber())
            .arg(attrs.size())
            .arg(width);
    int s = out.allocSlot();
    for (qsizetype i = 0; i < attrs.size(); ++i) {
        QStringView n = attrs[i].qualifiedName();
        int f = -1;
        // Attributes usually come in field order: try that place first.
        if (i < width && out.fields[i].name == n)
            f = int(i);
        else
            f = fieldNos.value(n.toString(), -1);
        // An attribute that names no field is skipped, so extra attributes do not refuse a file.
        if (f < 0) continue;  // unknown attribute: ignored
        QStringView v = attrs[i].value();
        const FieldDef& def = out.fields[f];
        Cell cell;
        if (def.type == FieldType::Integer) {
            IntParse r = parseInt(v, &cell.v);
            if (r == IntParse::Bad) {
                if (markBad) {
                    // Only the first 40 characters are kept, both here and in the error message.
                    out.badValues.push_back({s, f, v.left(40).toString()});
                    cell = Cell{};
                } else {
                    return QStringLiteral(
                               "na linha %1, o campo \"%2\" tem \"%3\", que não é um número inteiro")
                        .arg(xml.lineNumber())
                        .arg(def.name, v.left(40));
                }
            } else if (r == IntParse::Ok) {
                // An empty or blank value leaves the cell empty rather than Int.
                cell.kind = Cell::Int;
            }
        } else if (!v.isEmpty()) {
            // The length compared is in UTF-16 units, the same unit as the field's WIDTH.
            if (v.size() > def.size) {
                if (!markBad)
                    return QStringLiteral("na linha %1, o campo \"%2\" tem mais de %3 caracteres")
                        .arg(xml.lineNumber())
                        .arg(def.name)
                        .arg(def.size);
                out.badValues.push_back({s, f, v.left(40).toString()});
            } else {
                cell.kind = Cell::Text;
                // The cell keeps the index that intern() returns; writeDataPacket looks the text
                // up again by that index in store.texts.
                cell.v = out.intern(v.toString());
            }
        }
        out.writableSlot(s)[f] = cell;
    }
    return {};
}

// QXmlStreamReader checks every attribute of an element against all earlier ones, so one
// element with a huge number of them takes minutes. Counted here on the raw bytes first.
QString tooManyAttributes(const QByteArray& bytes) {
    // The count is conservative. From each '<' up to the next unquoted '>', every '=' outside
    // quotes counts as one attribute, so a quoted '>' or '=' does not end or inflate it. Text
    // between tags is never scanned.
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    const char* p = begin;
    while (p < end && (p = static_cast<const char*>(std::memchr(p, '<', size_t(end - p))))) {
        auto skipTo = [&](const char* marker, qsizetype from) {
            const qsizetype at = bytes.indexOf(marker, from);
            // When the closing marker is missing, the scan jumps to the end and stops.
            return at < 0 ? end : begin + at + qstrlen(marker);
        };
        // Comments and CDATA sections are passed over whole, so any '=' inside them is not
        // counted.
        if (end - p >= 4 && std::memcmp(p, "<!--", 4) == 0) {
            p = skipTo("-->", (p - begin) + 4);
            continue;
        }
        if (end - p >= 9 && std::memcmp(p, "<![CDATA[", 9) == 0) {
            p = skipTo("]]>", (p - begin) + 9);
            continue;
        }
        int n = 0;
        char quote = 0;
        for (++p; p < end; ++p) {
            const char c = *p;
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '=') {
                if (++n > kMaxAttributesPerElement)
                    return QStringLiteral("um elemento tem mais de %1 atributos, o que nenhuma tabela tem")
                        .arg(kMaxAttributesPerElement);
            } else if (c == '>') {
                break;
            }
        }
    }
    return {};
}

// Example: rowProblem(3, "não tem lote") reads "o registro 3 não tem lote"; the number passed in
// is 1-based.
QString rowProblem(qint64 rowNo, const QString& problem) {
    return QStringLiteral("o registro %1 %2").arg(rowNo).arg(problem);
}

// The general reader. `rowDataOffset`, when given, gets the character offset just after the
// start tag of the ROWDATA element whose rows were taken. With `head`, the bytes are the start of
// a file: their end is no fault.
QString readGeneral(const QByteArray& bytes, TableStore& out, qint64* rowDataOffset, bool markBadValues,
                    RowRule* rule, bool head) {
    // Every call starts from an empty store, so whatever an earlier attempt (such as a failed fast
    // path) left in `out` is discarded.
    out.reset({});
    // Must run before the reader is built, because the reader's own check of many attributes is
    // the slow part.
    const QString crowded = tooManyAttributes(bytes);
    if (!crowded.isEmpty()) return crowded;
    QXmlStreamReader xml(bytes);
    // Names such as "a:b" are compared as written, with no namespace lookup.
    xml.setNamespaceProcessing(false);
    auto problem = [&] {
        // When only the start of a file is read, running out of bytes is not a fault, but any
        // other XML error still is.
        return head && xml.error() == QXmlStreamReader::PrematureEndOfDocumentError ? QString()
                                                                                    : xmlProblem(xml);
    };
    while (!xml.atEnd()) {
        QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::StartElement) break;
        // A DTD is refused outright instead of being processed.
        if (t == QXmlStreamReader::DTD)
            return QStringLiteral("o arquivo traz uma DTD, o que uma tabela não tem");
    }
    if (xml.hasError()) return problem();
    if (!xml.isStartElement()) return QStringLiteral("o arquivo não tem dados");
    if (xml.qualifiedName() != QLatin1String("DATAPACKET"))
        return QStringLiteral("não é uma tabela (o elemento principal é <%1>, não <DATAPACKET>)")
            .arg(xml.qualifiedName().left(40));

    QVector<FieldDef> fields;
    QSet<QString> fieldNames;
    QHash<QString, int> fieldNos;
    bool haveFields = false;
    bool haveRows = false;
    while (xml.readNextStartElement()) {
        if (xml.qualifiedName() == QLatin1String("METADATA")) {
            while (xml.readNextStartElement()) {
                // Only the first FIELDS list is taken; any later one is skipped.
                if (xml.qualifiedName() == QLatin1String("FIELDS") && !haveFields) {
                    haveFields = true;
                    while (xml.readNextStartElement()) {
                        if (xml.qualifiedName() == QLatin1String("FIELD")) {
                            QString p = readField(xml, fields, fieldNames);
                            if (!p.isEmpty()) return p;
                        }
                        // readField reads only the attributes, so the FIELD element is closed
                        // here; this runs after each child, whatever its name.
                        xml.skipCurrentElement();
                    }
                } else {
                    xml.skipCurrentElement();
                }
            }
        } else if (xml.qualifiedName() == QLatin1String("ROWDATA") && !haveRows) {
            // Rows can only be read once the field list is known, so ROWDATA must come after
            // METADATA/FIELDS.
            if (!haveFields) return QStringLiteral("os registros vêm antes da lista de campos");
            haveRows = true;
            // The offset counts characters, not bytes; readFast compares it with a byte position.
            if (rowDataOffset) *rowDataOffset = xml.characterOffset();
            // Set before the rows because readRow takes the width and field definitions from
            // `out`.
            out.fields = fields;
            for (int f = 0; f < fields.size(); ++f) fieldNos.insert(fields[f].name, f);
            if (rule) rule->start(fields);
            while (xml.readNextStartElement()) {
                if (xml.qualifiedName() == QLatin1String("ROW")) {
                    QString p = readRow(xml, out, fieldNos, markBadValues);
                    if (!p.isEmpty()) return p;
                    // Slots are allocated in order and none is freed while reading, so the newest
                    // row is the last slot, and s + 1 is its 1-based number.
                    const int s = out.slotCount() - 1;  // the reader frees no slot: the row is the last
                    if (rule && !(p = rule->problem(out, out.slot(s))).isEmpty()) return rowProblem(s + 1, p);
                }
                xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    // Whatever follows the root must be harmless (comments, blanks); a truncated file fails here.
    while (!xml.hasError() && !xml.atEnd()) xml.readNext();
    if (xml.hasError()) return problem();
    if (!haveFields) return QStringLiteral("falta a lista de campos (METADATA/FIELDS)");
    // Assigned again for a file with no ROWDATA, whose fields were never copied above.
    out.fields = fields;
    return {};
}

}  // namespace

QString readDataPacketGeneral(const QByteArray& bytes, TableStore& out, qint64* rowDataOffset,
                              bool markBadValues, RowRule* rule) {
    return readGeneral(bytes, out, rowDataOffset, markBadValues, rule, false);
}

// Checks only the start of a file: the field list plus any rows whole in `head`, asked of `rule`
// too. Returns an empty string when nothing so far is wrong.
QString readDataPacketHead(const QByteArray& head, RowRule* rule) {
    // Cut before the last markup: what is left ends in text, never inside a tag or a character.
    const qsizetype cut = head.lastIndexOf('<');
    TableStore scratch;
    // Example: for a head ending `<ROW a="1"/><ROW a=`, the cut falls before the second "<ROW", so
    // the first row is read whole. With no '<' past position 0, the head is used as it is.
    return readGeneral(cut > 0 ? head.left(cut) : head, scratch, nullptr, false, rule, true);
}

namespace {

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

enum class Plain { Read, NotPlain, Refused };

// Rows in the plainest form, as this program writes them: `<ROW Name="value" .../>` separated by
// blanks, ASCII values without entities, each field at most once. Anything else is NotPlain, and
// the general reader takes the whole file (which also words any error). A row that breaks `rule`
// refuses the file at once, with `problem` set.
Plain scanPlainRows(const char* p, const char* end, TableStore& out, RowRule* rule, QString* problem) {
    // Adds rows to `out`, whose fields are already set. NotPlain can come back halfway, with some
    // slots filled; readDataPacket's fallback resets the store.
    const int width = out.width();
    std::vector<QByteArray> names;
    for (const FieldDef& f : out.fields) names.push_back(f.name.toLatin1());
    std::vector<char> seen(size_t(width), 0);
    size_t rowCount = 0;
    // Every row starts with '<', so the count of '<' is at least the number of rows and reserves
    // enough slots in one step.
    for (const char* c = p; (c = static_cast<const char*>(std::memchr(c, '<', size_t(end - c)))); ++c)
        ++rowCount;
    out.reserveSlots(out.slotCount() + qint64(rowCount));
    if (rule) rule->start(out.fields);
    // s is -1 until the first row is allocated; each pass first asks the rule about the row just
    // finished, which covers the last row before Read returns.
    for (int s = -1;;) {
        if (s >= 0 && rule) {
            // The row before is whole: asked now.
            if (QString why = rule->problem(out, out.slot(s)); !why.isEmpty()) {
                *problem = rowProblem(s + 1, why);
                return Plain::Refused;
            }
        }
        while (p < end && isXmlSpace(*p)) ++p;
        if (p == end) return Plain::Read;
        // Only a self-closing `<ROW ...` followed by a blank or '/' is plain, so a ROW with
        // content or a closing tag goes to the general reader.
        if (end - p < 5 || std::memcmp(p, "<ROW", 4) != 0 || !(isXmlSpace(p[4]) || p[4] == '/'))
            return Plain::NotPlain;
        p += 4;
        s = out.allocSlot();
        std::fill(seen.begin(), seen.end(), 0);
        int attr = 0;
        for (;;) {
            const char* before = p;
            while (p < end && isXmlSpace(*p)) ++p;
            if (p + 1 < end && p[0] == '/' && p[1] == '>') {
                p += 2;
                break;
            }
            // Each attribute must follow at least one blank, and names must be ASCII, so a field
            // named outside ASCII never matches and sends the file to the general reader.
            if (p == before || p == end || !isNameStart(*p)) return Plain::NotPlain;
            const char* name = p;
            while (p < end && isNameChar(*p)) ++p;
            const qsizetype nameLen = p - name;
            // No blanks may sit around '=', and only double quotes are plain.
            if (end - p < 2 || p[0] != '=' || p[1] != '"') return Plain::NotPlain;
            p += 2;
            const char* value = p;
            while (p < end && *p != '"') {
                // Entities, '<' and non-printable or non-ASCII bytes make the row not plain, so
                // each value byte maps one-to-one to a Latin-1 character.
                if (*p < 0x20 || *p > 0x7E || *p == '<' || *p == '&') return Plain::NotPlain;
                ++p;
            }
            if (p == end) return Plain::NotPlain;
            const qsizetype valueLen = p - value;
            ++p;  // closing quote
            int f = -1;
            // The attribute's position is tried first as its field; the full walk of names below
            // runs only on a miss.
            const int guess = attr++;  // attributes usually come in field order
            auto named = [&](int k) {
                const QByteArray& n = names[size_t(k)];
                return n.size() == nameLen && std::memcmp(n.constData(), name, size_t(nameLen)) == 0;
            };
            if (guess < width && named(guess)) f = guess;
            for (int k = 0; f < 0 && k < width; ++k)
                if (named(k)) f = k;
            // An unknown or repeated attribute goes to the general reader, which ignores the
            // unknown one and words the repeat as an XML error.
            if (f < 0 || seen[size_t(f)]) return Plain::NotPlain;
            seen[size_t(f)] = 1;
            Cell cell;
            if (out.fields[f].type == FieldType::Integer) {
                // p has already passed the closing quote, so p - 1 ends the value.
                IntParse r = parseAsciiInt(value, p - 1, &cell.v);
                // A bad integer or an overlong text is not refused here: the general reader then
                // either refuses the file with its message or marks the value, as markBadValues
                // asks.
                if (r == IntParse::Bad) return Plain::NotPlain;
                if (r == IntParse::Ok) cell.kind = Cell::Int;
            } else if (valueLen > 0) {
                if (valueLen > out.fields[f].size) return Plain::NotPlain;
                cell.kind = Cell::Text;
                cell.v = out.intern(QString::fromLatin1(value, valueLen));
            }
            out.writableSlot(s)[f] = cell;
        }
    }
}

// Reads the metadata with the general reader (the rows cut out), then the rows with the plain
// scanner. NotPlain when the file is not in the plain form.
Plain readFast(const QByteArray& bytes, TableStore& out, RowRule* rule, QString* problem) {
    // Requires a bare `<ROWDATA>` tag with no attributes; any other spelling takes the general
    // path.
    const qsizetype open = bytes.indexOf("<ROWDATA>");
    if (open < 0) return Plain::NotPlain;
    // 9 is the length of "<ROWDATA>", so `rows` is the first byte of the rows.
    const qsizetype rows = open + 9;
    const qsizetype close = bytes.indexOf("</ROWDATA>", rows);
    if (close < 0) return Plain::NotPlain;
    qint64 offset = -1;
    // The header is read with an empty ROWDATA spliced in. The offset must equal the byte
    // position, which proves the reader took this ROWDATA (not one inside a comment or after
    // another) and that every character before it is a single byte.
    if (!readDataPacketGeneral(bytes.left(rows) + bytes.mid(close), out, &offset).isEmpty() || offset != rows)
        return Plain::NotPlain;
    return scanPlainRows(bytes.constData() + rows, bytes.constData() + close, out, rule, problem);
}

// Works on UTF-8 bytes: multi-byte sequences pass through unchanged, because none of their bytes
// equals an escaped character.
void appendEscaped(QByteArray& out, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    for (char c : utf8) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            // Tab, LF and CR are written as character references because an XML reader turns
            // literal ones in an attribute value into spaces.
            case '\t':
                out += "&#9;";
                break;
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                out += c;
        }
    }
}

}  // namespace

// Fast path first. A Refused result from the rule is final, while NotPlain reads the whole file
// again with the general reader, which alone honours markBadValues.
QString readDataPacket(const QByteArray& bytes, TableStore& out, bool markBadValues, RowRule* rule) {
    QString problem;
    switch (readFast(bytes, out, rule, &problem)) {
        case Plain::Read:
            return {};
        case Plain::Refused:
            return problem;
        case Plain::NotPlain:
            break;
    }
    return readDataPacketGeneral(bytes, out, nullptr, markBadValues, rule);
}

// Upper bound on the bytes writeDataPacket produces for `rows` rows. Example: one integer field
// "Numero" gives a header of 128 + 64 + 6 = 198 and a row of 7 + 1 + 6 + 2 + 11 + 1 = 28, so 1000
// rows give at most 28198.
qint64 largestDataPacket(const QVector<FieldDef>& fields, qint64 rows) {
    constexpr qint64 kIntegerChars = 11;  // "-2147483648"
    // Six bytes per UTF-16 unit covers both "&quot;" and the at most three UTF-8 bytes one unit
    // can take.
    constexpr qint64 kBytesPerChar = 6;   // "&quot;"
    qint64 header = 128, row = 4 + 3;     // "<ROW" and "/>\n"
    for (const FieldDef& f : fields) {
        const qint64 name = f.name.toUtf8().size();
        header += 64 + name;
        row += 1 + name + 2 +
               (f.type == FieldType::Integer ? kIntegerChars : kBytesPerChar * qMax(1, f.size)) + 1;
    }
    return header + rows * row;
}

// Rows are written in the order given by `order`, a sequence of slot numbers. An empty cell writes
// no attribute, which reads back as empty. An unusable field name returns an empty array with
// `problem` set.
QByteArray writeDataPacket(const TableStore& store, const std::deque<int>& order, QString* problem) {
    const int width = store.width();
    QByteArray out;
    out.reserve(256 + width * 64);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>\n";
    std::vector<QByteArray> prefix(static_cast<size_t>(width));  // ` Name="`
    for (int f = 0; f < width; ++f) {
        const FieldDef& def = store.fields[f];
        if (!isUsableFieldName(def.name)) {
            if (problem)
                *problem = QStringLiteral("o nome de campo \"%1\" não pode ser gravado").arg(def.name);
            return {};
        }
        QByteArray name = def.name.toUtf8();
        prefix[size_t(f)] = ' ' + name + "=\"";
        out += "<FIELD attrname=\"" + name + "\" fieldtype=";
        if (def.type == FieldType::Integer)
            out += "\"i4\"/>\n";
        else
            out += "\"string\" WIDTH=\"" + QByteArray::number(qMax(1, def.size)) + "\"/>\n";
    }
    out += "</FIELDS><PARAMS/></METADATA>\n<ROWDATA>\n";

    // Each interned text is escaped once, on first use, however many cells share it.
    std::vector<QByteArray> escaped(size_t(store.texts.size()));
    std::vector<bool> escapedReady(size_t(store.texts.size()), false);
    // Rows go straight into one buffer sized from a first pass: growing it, or appending piece by
    // piece, costs more than the disk (fresh pages fault in one by one).
    size_t bound = 0;
    for (int s : order) {
        const Cell* c = store.slot(s);
        // 7 bytes for "<ROW" and "/>\n", plus one to spare.
        bound += 8;
        for (int f = 0; f < width; ++f) {
            if (c[f].kind == Cell::Null) continue;
            // Adds the prefix plus one byte for the closing quote.
            bound += size_t(prefix[size_t(f)].size()) + 1;
            if (c[f].kind == Cell::Int) {
                bound += 11;
            } else {
                size_t t = size_t(c[f].v);
                if (!escapedReady[t]) {
                    appendEscaped(escaped[t], store.texts[qsizetype(t)]);
                    escapedReady[t] = true;
                }
                bound += size_t(escaped[t].size());
            }
        }
    }
    const qsizetype start = out.size();
    // Resized once to the bound plus slack, so the writes below need no bounds checks or
    // reallocation.
    out.resize(start + qsizetype(bound) + 32);
    char* w = out.data() + start;
    for (int s : order) {
        const Cell* c = store.slot(s);
        std::memcpy(w, "<ROW", 4);
        w += 4;
        for (int f = 0; f < width; ++f) {
            if (c[f].kind == Cell::Null) continue;
            const QByteArray& pre = prefix[size_t(f)];
            std::memcpy(w, pre.constData(), size_t(pre.size()));
            w += pre.size();
            if (c[f].kind == Cell::Int) {
                // 11 characters is the longest 32-bit integer, "-2147483648".
                w = std::to_chars(w, w + 11, c[f].v).ptr;
            } else {
                const QByteArray& e = escaped[size_t(c[f].v)];
                std::memcpy(w, e.constData(), size_t(e.size()));
                w += e.size();
            }
            *w++ = '"';
        }
        std::memcpy(w, "/>\n", 3);
        w += 3;
    }
    // Shrinks to what was actually written, since the bound counts 11 characters for every
    // integer.
    out.resize(w - out.constData());
    out += "</ROWDATA>\n</DATAPACKET>\n";
    return out;
}

}  // namespace qv
