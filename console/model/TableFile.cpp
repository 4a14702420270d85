#include "TableFile.h"

#include <QXmlStreamReader>
#include <charconv>

namespace qv {

int TableStore::allocSlot() {
    int s;
    if (!freeSlots.empty()) {
        s = freeSlots.back();
        freeSlots.pop_back();
    } else {
        s = slotCount();
        cells.resize(cells.size() + size_t(width()));
    }
    Cell* c = slot(s);
    for (int i = 0; i < width(); ++i) c[i] = Cell{};
    return s;
}

void TableStore::freeSlot(int s) { freeSlots.push_back(s); }

int TableStore::intern(const QString& text) {
    auto it = textIds.constFind(text);
    if (it != textIds.constEnd()) return it.value();
    int id = int(texts.size());
    texts.push_back(text);
    textIds.insert(text, id);
    return id;
}

void TableStore::reset(const QVector<FieldDef>& newFields) {
    fields = newFields;
    cells.clear();
    freeSlots.clear();
    texts.clear();
    textIds.clear();
}

bool isUsableFieldName(QStringView name) {
    if (name.isEmpty()) return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        QChar c = name[i];
        bool ok = c.isLetter() || c == u'_' || (i > 0 && (c.isDigit() || c == u'.' || c == u'-'));
        if (!ok || c.isSurrogate()) return false;
    }
    return true;
}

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
    if (i == text.size()) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype j = 0; j < text.size(); ++j)
        if (!bad(text, j)) out += text[j];
    return out;
}

namespace {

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
    if (i == s.size()) return IntParse::Bad;
    qint64 v = 0;
    for (; i < s.size(); ++i) {
        char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') return IntParse::Bad;
        v = v * 10 + (c - u'0');
        if (v > qint64(1) << 32) return IntParse::Bad;
    }
    if (neg) v = -v;
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return IntParse::Bad;
    *out = qint32(v);
    return IntParse::Ok;
}

bool isIntegerType(QStringView t) {
    static const char* const names[] = {"i1", "i2", "i4", "i8", "ui1", "ui2", "ui4", "ui8"};
    for (const char* n : names)
        if (t == QLatin1String(n)) return true;
    return false;
}

QString xmlProblem(const QXmlStreamReader& xml) {
    if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return QStringLiteral("o arquivo termina no meio dos dados (está vazio ou truncado)");
    return QStringLiteral("o conteúdo não é XML bem formado (linha %1, coluna %2)")
        .arg(xml.lineNumber())
        .arg(xml.columnNumber());
}

QString readField(QXmlStreamReader& xml, QVector<FieldDef>& fields) {
    const QXmlStreamAttributes a = xml.attributes();
    QStringView name = a.value(QLatin1String("attrname"));
    QStringView type = a.value(QLatin1String("fieldtype"));
    if (!isUsableFieldName(name))
        return QStringLiteral("a lista de campos tem um campo sem nome válido (linha %1)")
            .arg(xml.lineNumber());
    for (const FieldDef& f : fields)
        if (f.name == name)
            return QStringLiteral("o campo \"%1\" aparece duas vezes na lista de campos").arg(name);
    FieldDef def;
    def.name = name.toString();
    if (isIntegerType(type)) {
        def.type = FieldType::Integer;
    } else if (type == QLatin1String("string") || type == QLatin1String("string.uni")) {
        qint32 w = 0;
        if (parseInt(a.value(QLatin1String("WIDTH")), &w) != IntParse::Ok || w < 1 || w > 1000000)
            return QStringLiteral("o campo de texto \"%1\" não diz seu tamanho (WIDTH)").arg(name);
        def.type = FieldType::Text;
        def.size = w;
    } else {
        return QStringLiteral("o campo \"%1\" tem o tipo \"%2\", que o sistema não conhece").arg(name, type);
    }
    fields.push_back(def);
    return {};
}

QString readRow(QXmlStreamReader& xml, TableStore& out) {
    const QXmlStreamAttributes attrs = xml.attributes();
    const int width = out.width();
    int s = out.allocSlot();
    for (qsizetype i = 0; i < attrs.size(); ++i) {
        QStringView n = attrs[i].qualifiedName();
        int f = -1;
        // Attributes usually come in field order: try that place first.
        if (i < width && out.fields[i].name == n) {
            f = int(i);
        } else {
            for (int k = 0; k < width; ++k)
                if (out.fields[k].name == n) {
                    f = k;
                    break;
                }
        }
        if (f < 0) continue;  // unknown attribute: ignored
        QStringView v = attrs[i].value();
        const FieldDef& def = out.fields[f];
        Cell cell;
        if (def.type == FieldType::Integer) {
            IntParse r = parseInt(v, &cell.v);
            if (r == IntParse::Bad)
                return QStringLiteral("na linha %1, o campo \"%2\" tem \"%3\", que não é um número inteiro")
                    .arg(xml.lineNumber())
                    .arg(def.name, v.left(40));
            if (r == IntParse::Ok) cell.kind = Cell::Int;
        } else if (!v.isEmpty()) {
            if (v.size() > def.size)
                return QStringLiteral("na linha %1, o campo \"%2\" tem mais de %3 caracteres")
                    .arg(xml.lineNumber())
                    .arg(def.name)
                    .arg(def.size);
            cell.kind = Cell::Text;
            cell.v = out.intern(v.toString());
        }
        out.slot(s)[f] = cell;
    }
    return {};
}

}  // namespace

QString readDataPacket(const QByteArray& bytes, TableStore& out) {
    out.reset({});
    QXmlStreamReader xml(bytes);
    xml.setNamespaceProcessing(false);
    while (!xml.atEnd()) {
        QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::StartElement) break;
        if (t == QXmlStreamReader::DTD)
            return QStringLiteral("o arquivo traz uma DTD, o que uma tabela não tem");
    }
    if (xml.hasError()) return xmlProblem(xml);
    if (!xml.isStartElement()) return QStringLiteral("o arquivo não tem dados");
    if (xml.qualifiedName() != QLatin1String("DATAPACKET"))
        return QStringLiteral("não é uma tabela (o elemento principal é <%1>, não <DATAPACKET>)")
            .arg(xml.qualifiedName().left(40));

    QVector<FieldDef> fields;
    bool haveFields = false;
    bool haveRows = false;
    while (xml.readNextStartElement()) {
        if (xml.qualifiedName() == QLatin1String("METADATA")) {
            while (xml.readNextStartElement()) {
                if (xml.qualifiedName() == QLatin1String("FIELDS") && !haveFields) {
                    haveFields = true;
                    while (xml.readNextStartElement()) {
                        if (xml.qualifiedName() == QLatin1String("FIELD")) {
                            QString p = readField(xml, fields);
                            if (!p.isEmpty()) return p;
                        }
                        xml.skipCurrentElement();
                    }
                } else {
                    xml.skipCurrentElement();
                }
            }
        } else if (xml.qualifiedName() == QLatin1String("ROWDATA") && !haveRows) {
            if (!haveFields) return QStringLiteral("os registros vêm antes da lista de campos");
            haveRows = true;
            out.fields = fields;
            while (xml.readNextStartElement()) {
                if (xml.qualifiedName() == QLatin1String("ROW")) {
                    QString p = readRow(xml, out);
                    if (!p.isEmpty()) return p;
                }
                xml.skipCurrentElement();
            }
        } else {
            xml.skipCurrentElement();
        }
    }
    // Whatever follows the root must be harmless (comments, blanks); a truncated file fails here.
    while (!xml.hasError() && !xml.atEnd()) xml.readNext();
    if (xml.hasError()) return xmlProblem(xml);
    if (!haveFields) return QStringLiteral("falta a lista de campos (METADATA/FIELDS)");
    out.fields = fields;
    return {};
}

namespace {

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

QByteArray writeDataPacket(const TableStore& store, const std::deque<int>& order, QString* problem) {
    const int width = store.width();
    QByteArray out;
    out.reserve(256 + width * 64 + qsizetype(order.size()) * (8 + width * 20));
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

    std::vector<QByteArray> escaped(size_t(store.texts.size()));
    std::vector<bool> escapedReady(size_t(store.texts.size()), false);
    char num[16];
    for (int s : order) {
        const Cell* c = store.slot(s);
        out += "<ROW";
        for (int f = 0; f < width; ++f) {
            if (c[f].kind == Cell::Null) continue;
            out += prefix[size_t(f)];
            if (c[f].kind == Cell::Int) {
                auto r = std::to_chars(num, num + sizeof num, c[f].v);
                out.append(num, r.ptr - num);
            } else {
                size_t t = size_t(c[f].v);
                if (!escapedReady[t]) {
                    appendEscaped(escaped[t], store.texts[qsizetype(t)]);
                    escapedReady[t] = true;
                }
                out += escaped[t];
            }
            out += '"';
        }
        out += "/>\n";
    }
    out += "</ROWDATA>\n</DATAPACKET>\n";
    return out;
}

}  // namespace qv
