#include "compact_json.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QLocale>
#include <QVariant>

#include <cmath>

namespace {

void WriteValue(const QJsonValue& value, QByteArray& out);

void WriteString(const QString& text, QByteArray& out)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    const char* const begin = utf8.constData();
    const char* const end = begin + utf8.size();
    const char* plain = begin; // start of the run copied as it is
    for (const char* p = begin; p != end; ++p) {
        const auto u = static_cast<unsigned char>(*p);
        if (u >= 0x20 && u != '"' && u != '\\') {
            continue;
        }
        out.append(plain, static_cast<int>(p - plain));
        plain = p + 1;
        switch (u) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            const char escaped[] = {'\\', 'u', '0', '0', kHex[u >> 4], kHex[u & 0xf]};
            out.append(escaped, sizeof(escaped));
        }
        }
    }
    out.append(plain, static_cast<int>(end - plain));
    out += '"';
}

void WriteNumber(const QJsonValue& value, QByteArray& out)
{
    const QVariant variant = value.toVariant();
    if (variant.type() == QVariant::LongLong) {
        out += QByteArray::number(variant.toLongLong());
        return;
    }
    const double d = value.toDouble();
    if (!std::isfinite(d)) {
        out += "null";
    } else if (d == std::trunc(d) && std::fabs(d) < 9007199254740992.0) {
        out += QByteArray::number(static_cast<qlonglong>(d));
    } else {
        out += QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
    }
}

void WriteObject(const QJsonObject& object, QByteArray& out)
{
    out += '{';
    bool first = true;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!first) {
            out += ',';
        }
        first = false;
        WriteString(it.key(), out);
        out += ':';
        WriteValue(it.value(), out);
    }
    out += '}';
}

void WriteArray(const QJsonArray& array, QByteArray& out)
{
    out += '[';
    bool first = true;
    for (const QJsonValue& item : array) {
        if (!first) {
            out += ',';
        }
        first = false;
        WriteValue(item, out);
    }
    out += ']';
}

void WriteValue(const QJsonValue& value, QByteArray& out)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out += "null";
        break;
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        break;
    case QJsonValue::Double:
        WriteNumber(value, out);
        break;
    case QJsonValue::String:
        WriteString(value.toString(), out);
        break;
    case QJsonValue::Array:
        WriteArray(value.toArray(), out);
        break;
    case QJsonValue::Object:
        WriteObject(value.toObject(), out);
        break;
    }
}

} // namespace

QByteArray ToCompactJsonUtf8(const QJsonObject& object)
{
    QByteArray out;
    out.reserve(256);
    WriteObject(object, out);
    return out;
}

QString ToCompactJson(const QJsonObject& object)
{
    return QString::fromUtf8(ToCompactJsonUtf8(object));
}
