/*
 * Answers preference reads from two layers: texts given on the command line for this run, then the
 * stored settings. The typed reads build on value(), which checks the layers in that order, and
 * the named getters add key, default and range. Writes go to the store and drop the override of
 * the same key. Everything is static, and the overrides are one table shared by the whole process.
 */
#include "Preferences.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

namespace {
// Opened anew for each access; QSettings objects on the same store within a process see each
// other's changes at once.
QSettings store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("KALOMIR"),
                     QStringLiteral("Orvella"));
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
    // Starts after the program path and stops where no value can follow: in "orvella -page show
    // -connect" page becomes "show" and the last argument is ignored.
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (a.size() < 2 || a.at(0) != u'-' || a.at(1) == u'-')
            continue;
        // The next argument is the value whatever it looks like, so "-fireScene -1" stores "-1";
        // the extra step keeps it from being read as a key.
        map.insert(a.mid(1), arguments.at(i + 1));
        ++i;
    }
}

void Preferences::clearOverrides()
{
    overrides().clear();
}

QVariant Preferences::value(const QString &key, const QVariant &fallback)
{
    const auto it = overrides().constFind(key);
    // An override comes back as text, whatever type the stored value has, so typed reads have to
    // parse.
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
    // Left in place, the override would go on hiding the value just written.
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
    // Read without a fallback: an absent key gives an invalid variant, whose conversion fails just
    // like unreadable text does.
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
    const QVariant v = value(key);
    if (!v.isValid())
        return fallback;
    // Case and outer blanks do not count, so " Ja" is true; an unknown word such as "on" gives the
    // fallback, not false.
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

double Preferences::editorZoom()
{
    const double z = doubleValue(QStringLiteral("editorZoom"), 0.0);
    // Tested before clamping, because not-a-number compares false with both limits and would pass
    // through. Infinity also gives 1.0, while 2.5 becomes 1.6 and -1 becomes 0.6.
    if (!std::isfinite(z) || z == 0.0)
        return 1.0;
    return std::clamp(z, 0.6, 1.6);
}

void Preferences::setEditorZoom(double zoom)
{
    setValue(QStringLiteral("editorZoom"), zoom);
}

bool Preferences::showButtonsOnly()
{
    return boolValue(QStringLiteral("showButtonsOnly"));
}

void Preferences::setShowButtonsOnly(bool on)
{
    setValue(QStringLiteral("showButtonsOnly"), on);
}

QString Preferences::rolavoHost()
{
    return stringValue(QStringLiteral("rolavoHost"), QStringLiteral("127.0.0.1:8090"));
}

void Preferences::setRolavoHost(const QString &host)
{
    setValue(QStringLiteral("rolavoHost"), host);
}

std::optional<QString> Preferences::startPage()
{
    const QString page = stringValue(QStringLiteral("page"));
    if (page == u"editor" || page == u"show")
        return page;
    return std::nullopt;
}

bool Preferences::arrange()
{
    return boolValue(QStringLiteral("arrange"));
}

int Preferences::fireScene()
{
    return intValue(QStringLiteral("fireScene"));
}

std::optional<QString> Preferences::connectHost()
{
    // Hand-typed: spaces and tabs around it do not count, and nothing left means none.
    QString host = stringValue(QStringLiteral("connect"));
    qsizetype a = 0, b = host.size();
    while (a < b && (host.at(a) == u' ' || host.at(a) == u'\t'))
        ++a;
    while (b > a && (host.at(b - 1) == u' ' || host.at(b - 1) == u'\t'))
        --b;
    host = host.mid(a, b - a);
    if (host.isEmpty())
        return std::nullopt;
    return host;
}

std::optional<QString> Preferences::winSize()
{
    // Asked separately, so a key present with an empty text is still returned as a value.
    if (!contains(QStringLiteral("winSize")))
        return std::nullopt;
    return stringValue(QStringLiteral("winSize"));
}

int Preferences::stillUploadMode()
{
    const int mode = intValue(QStringLiteral("stillUploadMode"));
    return mode >= 1 && mode <= 65535 ? mode : 1;
}

bool Preferences::testNoDialogs()
{
    return boolValue(QStringLiteral("testNoDialogs"));
}

QString Preferences::controlPort()
{
    return stringValue(QStringLiteral("controlPort")).trimmed();
}

QString Preferences::controlAddress()
{
    return stringValue(QStringLiteral("controlAddress")).trimmed();
}

QByteArray Preferences::controlToken()
{
    // Unlike port and address, the token is taken exactly as stored, blanks included.
    return stringValue(QStringLiteral("controlToken")).toUtf8();
}

QString Preferences::oscPort()
{
    return stringValue(QStringLiteral("oscPort")).trimmed();
}

// A list typed into the settings file unquoted ("a,b") reads back as a string list.
static QString listText(const QString &key)
{
    const QVariant v = Preferences::value(key);
    // Needed because a variant holding a list of several entries converts to an empty text;
    // joined, "a" and "b" give "a,b" again.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(u',').trimmed();
    return v.toString().trimmed();
}

QString Preferences::oscAllow()
{
    return listText(QStringLiteral("oscAllow"));
}

QString Preferences::oscFeedback()
{
    return listText(QStringLiteral("oscFeedback"));
}

void Preferences::adoptTestBuildSettings()
{
    QSettings test(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("KALOMIR"), testBuildApplication());
    if (test.status() != QSettings::NoError)
        return;
    QSettings own = store();
    for (const char *key : {"rolavoHost", "editorZoom", "showButtonsOnly"}) {
        const QString k = QString::fromLatin1(key);
        // A key the store already holds wins, so running this again does not undo a later change.
        // Overrides are not consulted, as the check goes to the store itself.
        if (own.contains(k) || !test.contains(k))
            continue;
        own.setValue(k, test.value(k));
    }
}
