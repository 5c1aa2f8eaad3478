#pragma once

#include "client_utils/outside_text.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QVariant>

// Readers for numbers and strings of server and content JSON. Any thread.

// An array of a received document, read where it lies: a range-for over a QJsonArray that is not
// const detaches it, copying its part of the document first (half of a large notice).
inline const QJsonArray JsonArray(const QJsonValue& value)
{
    return value.toArray();
}

// The variant conversion used for 64-bit values: a number or a numeric string; integers keep
// every digit. A number outside the 64-bit range reads as 0.
inline qint64 JsonToInt64(const QJsonValue& value)
{
    if (value.isDouble()) {
        const QVariant variant = value.toVariant();
        if (variant.type() != QVariant::Double) {
            return variant.toLongLong();
        }
        const double d = variant.toDouble();
        return (d > -9.2233720368547758e18 && d < 9.2233720368547758e18) ? variant.toLongLong() : 0;
    }
    return value.toVariant().toLongLong();
}

// A number read as a double and truncated toward zero (sizes); numeric strings are accepted.
inline qint64 JsonTruncToInt64(const QJsonValue& value)
{
    if (value.isDouble() && value.toVariant().type() != QVariant::Double) {
        return value.toVariant().toLongLong();
    }
    const double d = value.isString() ? value.toString().toDouble() : value.toDouble();
    return (d > -9.2233720368547758e18 && d < 9.2233720368547758e18) ? static_cast<qint64>(d) : 0;
}

// Strings of server and content JSON. A string read to be held or shown passes the one cleaner of
// outside text as it is read (client_utils/outside_text.h): by default as one bounded line without
// direction controls, so that a name, title or digest cannot turn the text around it ("invoice
// <U+202E>fdp.exe" shown as "invoiceexe.pdf") nor cost the interface seconds to lay out.
inline QString JsonText(const QJsonValue& value, ClientUtils::OutsideField field = ClientUtils::OutsideField::Line)
{
    return ClientUtils::CleanOutsideText(value.toString(), field);
}

// A name or title (a user's or department's name, a group, app, card or poll title; not an
// account, which identifies and is matched as sent).
inline QString JsonToName(const QJsonValue& value)
{
    return JsonText(value);
}

// A string whose exact text matters and that is never shown as it is: an id, account, token,
// address, hash, or a payload parsed again. Every such read says so.
inline QString JsonRaw(const QJsonValue& value)
{
    return value.toString();
}

// A message id: a double, from a number or a numeric string.
inline double JsonToMsgId(const QJsonValue& value)
{
    return value.isString() ? value.toString().toDouble() : value.toDouble();
}
