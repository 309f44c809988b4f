#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

// The per-user preference store ("KALOMIR"/"Orvella" in QSettings) plus one-run
// overrides from the command line: "-key value" pairs override the stored value for
// this process only and are never written back.
class Preferences
{
public:
    // Reads "-key value" pairs from the process arguments (the program path first).
    // A later pair replaces an earlier one. Only arguments with exactly one leading
    // hyphen and a following value count.
    static void setCommandLine(const QStringList &arguments);
    static void clearOverrides();

    static QVariant value(const QString &key, const QVariant &fallback = {});
    static bool contains(const QString &key);
    // Writes the store. A command-line override of the same key ends with it, so the
    // operator's change is what the rest of the run sees.
    static void setValue(const QString &key, const QVariant &value);
    static void remove(const QString &key);

    // Typed reads; a missing or unreadable value gives the fallback.
    static int intValue(const QString &key, int fallback = 0);
    static double doubleValue(const QString &key, double fallback = 0.0);
    static bool boolValue(const QString &key, bool fallback = false);
    static QString stringValue(const QString &key, const QString &fallback = {});

private:
    static QHash<QString, QString> &overrides();
};
