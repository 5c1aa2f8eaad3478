/*
 * Serialises a QJsonObject by recursive descent, with each writer appending to one QByteArray
 * passed down by reference. WriteValue picks the writer by the value's type; objects and arrays
 * call back into it for their members, so the call depth follows the nesting of the data. The
 * QString variant builds the UTF-8 bytes first and decodes them afterwards.
 */
#include "compact_json.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QLocale>
#include <QVariant>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>

namespace {

void WriteValue(const QJsonValue& value, QByteArray& out);

// Appends [begin, end) of ASCII units or UTF-8 bytes with JSON's escapes, runs without one at once.
template <class Unit>
void AppendEscaped(const Unit* begin, const Unit* end, QByteArray& out)
{
    static const char kHex[] = "0123456789abcdef";
    const auto appendRun = [&out](const Unit* from, const Unit* to) {
        if constexpr (sizeof(Unit) == 1) {
            out.append(from, static_cast<int>(to - from));
        } else {
            // Narrowing 16-bit units loses nothing only because WriteString takes this path when
            // every unit is below 0x80.
            for (; from != to; ++from) {
                out += static_cast<char>(*from);
            }
        }
    };
    const Unit* plain = begin; // start of the run copied as it is
    for (const Unit* p = begin; p != end; ++p) {
        // Made unsigned first, a UTF-8 byte such as 0xC3 counts as 195 rather than a negative
        // number, and so stays in the plain run.
        const auto u = static_cast<unsigned>(static_cast<std::make_unsigned_t<Unit>>(*p));
        if (u >= 0x20 && u != '"' && u != '\\') {
            continue;
        }
        appendRun(plain, p);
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
    // Writes what follows the last escape, which is the whole text when nothing needed one.
    appendRun(plain, end);
}

void WriteString(const QString& text, QByteArray& out)
{
    out += '"';
    // Keys and most texts are ASCII: written from the string's own units, with no UTF-8 copy.
    const ushort* units = text.utf16();
    const ushort* const end = units + text.size();
    if (std::all_of(units, end, [](ushort u) { return u < 0x80; })) {
        AppendEscaped(units, end, out);
    } else {
        // Kept in a named variable because the pointers below refer to its buffer. Bytes of
        // multi-byte characters are all 0x80 or above, so none is mistaken for a quote or
        // backslash.
        const QByteArray utf8 = text.toUtf8();
        AppendEscaped(utf8.constData(), utf8.constData() + utf8.size(), out);
    }
    out += '"';
}

void WriteInteger(qlonglong value, QByteArray& out)
{
    // A 64-bit integer takes at most 20 characters with its sign, so to_chars cannot run out of
    // room and its error code needs no test.
    char digits[24];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof(digits), value);
    out.append(digits, static_cast<int>(written.ptr - digits));
}

void WriteNumber(const QJsonValue& value, QByteArray& out)
{
    const QVariant variant = value.toVariant();
    if (variant.type() == QVariant::LongLong) {
        WriteInteger(variant.toLongLong(), out);
        return;
    }
    const double d = value.toDouble();
    // JSON has no form for NaN or infinity.
    if (!std::isfinite(d)) {
        out += "null";
    } else if (d == std::trunc(d) && std::fabs(d) < 9007199254740992.0) {
        // The 2^53 bound keeps this cast in range and exact: 100000.0 is written as 100000,
        // without an exponent.
        WriteInteger(static_cast<qlonglong>(d), out);
    } else {
        // Fewest digits that read back as the same double, so 0.1 stays 0.1.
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

QByteArray ToCompactJsonUtf8(const QJsonObject& object, int sizeHint)
{
    QByteArray out;
    // Sets capacity only; a hint that is too small costs reallocations, not correctness.
    out.reserve(std::max(sizeHint, 256));
    WriteObject(object, out);
    return out;
}

QString ToCompactJson(const QJsonObject& object, int sizeHint)
{
    return QString::fromUtf8(ToCompactJsonUtf8(object, sizeHint));
}
