/*
 * Looks a key up first in a process-wide map filled from the command line and then in QSettings,
 * with typed reads on top that turn the result into an int, double, bool or text. Writes and
 * removals drop the map entry before they touch the store. setCommandLine must run before the
 * reads it should affect.
 */
#include "Preferences.h"

#include <QSettings>

namespace {
QSettings store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope,
                     QStringLiteral("KALOMIR"), QStringLiteral("Orvella"));
}
} // namespace

QHash<QString, QString> &Preferences::overrides()
{
    static QHash<QString, QString> map;
    return map;
}

void Preferences::setCommandLine(const QStringList &arguments)
{
    auto &map = overrides();
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a.size() < 2 || a.at(0) != u'-' || a.at(1) == u'-')
            continue;
        // From {prog, -size, 5, --full, -lang, de} this keeps size=5 and lang=de. The value is
        // taken whatever it looks like, so a negative number works as one, and the extra ++i keeps
        // it from being read as a key.
        map.insert(a.mid(1), arguments.at(i + 1));
        ++i;
    }
}

void Preferences::clearOverrides() { overrides().clear(); }

QVariant Preferences::value(const QString &key, const QVariant &fallback)
{
    const auto it = overrides().constFind(key);
    if (it != overrides().constEnd())
        return *it;
    return store().value(key, fallback);
}

bool Preferences::contains(const QString &key)
{
    return overrides().contains(key) || store().contains(key);
}

void Preferences::setValue(const QString &key, const QVariant &value)
{
    overrides().remove(key);
    store().setValue(key, value);
}

void Preferences::remove(const QString &key)
{
    overrides().remove(key);
    store().remove(key);
}

int Preferences::intValue(const QString &key, int fallback)
{
    bool ok = false;
    const int v = value(key).toInt(&ok);
    return ok ? v : fallback;
}

double Preferences::doubleValue(const QString &key, double fallback)
{
    bool ok = false;
    const double v = value(key).toDouble(&ok);
    return ok ? v : fallback;
}

bool Preferences::boolValue(const QString &key, bool fallback)
{
    // Read without the fallback, so a missing key shows as an invalid QVariant.
    const QVariant v = value(key);
    if (!v.isValid())
        return fallback;
    const QString s = v.toString().trimmed().toLower();
    if (s == u"true" || s == u"1" || s == u"yes" || s == u"ja")
        return true;
    if (s == u"false" || s == u"0" || s == u"no" || s == u"nein")
        return false;
    return fallback;
}

QString Preferences::stringValue(const QString &key, const QString &fallback)
{
    const QVariant v = value(key);
    return v.isValid() ? v.toString() : fallback;
}
