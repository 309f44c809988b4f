#pragma once

// Values between C++ and QML: an optional becomes the value or null, and a source id
// from QML is an integer 0…65535 or nothing.

#include <QVariant>

#include <optional>

namespace QmlValues {

template <typename T>
QVariant toVariant(const std::optional<T> &v)
{
    return v ? QVariant::fromValue(*v) : QVariant();
}

// Source ids are ints in QML.
inline QVariant toVariant(const std::optional<quint16> &v)
{
    return v ? QVariant(int(*v)) : QVariant();
}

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

} // namespace QmlValues
