#pragma once

// Small conversions the model's parts share: blank trimming, ids from text and from
// QML values, optionals to QVariant. Internal to show/.

#include "ShowScene.h"

#include <QString>
#include <QUuid>
#include <QVariant>

#include <optional>

namespace AppModelSupport {

// Hand-typed texts: spaces and tabs at both ends do not count.
inline QString trimBlanks(const QString &text)
{
    qsizetype a = 0, b = text.size();
    while (a < b && (text.at(a) == u' ' || text.at(a) == u'\t'))
        ++a;
    while (b > a && (text.at(b - 1) == u' ' || text.at(b - 1) == u'\t'))
        --b;
    return text.mid(a, b - a);
}

inline std::optional<QUuid> uuidFrom(const QString &text)
{
    const QUuid id = QUuid::fromString(text);
    if (id.isNull())
        return std::nullopt;
    return id;
}

inline QVariantMap sourceToVariant(const ATEMSource &s)
{
    return {{QStringLiteral("id"), int(s.id)},
            {QStringLiteral("longName"), s.longName},
            {QStringLiteral("shortName"), s.shortName}};
}

// A source id from QML: an integer 0...65535, else none.
inline std::optional<quint16> sourceIdFrom(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (!ok || n < 0 || n > 65535)
        return std::nullopt;
    return quint16(n);
}

inline std::optional<int> intFrom(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

inline std::optional<QString> textFrom(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toString();
}

inline QVariant variant(const std::optional<int> &v) { return v ? QVariant(*v) : QVariant(); }
inline QVariant variant(const std::optional<QString> &v) { return v ? QVariant(*v) : QVariant(); }


} // namespace AppModelSupport
