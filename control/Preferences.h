#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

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

    // The program's keys. Start options ("page", "arrange", "fireScene", "connect",
    // "winSize") and test switches ("stillUploadMode", "testNoDialogs") are read here
    // and never written.

    // Editor scale at start: absent, 0 or not a number gives 1.0, else clamped to 0.6...1.6.
    static double editorZoom();
    static void setEditorZoom(double zoom); // stored as given, unclamped
    static bool showButtonsOnly();          // absent = false
    static void setShowButtonsOnly(bool on);
    // The cue server's address; absent gives "127.0.0.1:8090".
    static QString rolavoHost();
    static void setRolavoHost(const QString &host);
    // "editor" or "show"; any other text is none.
    static std::optional<QString> startPage();
    static bool arrange();
    static int fireScene(); // 0 when absent or not an integer
    // The switcher address to connect to at start; none when absent or blank.
    static std::optional<QString> connectHost();
    static std::optional<QString> winSize();
    // Still transfer mode: absent, 0 or out of 1...65535 gives 1.
    static int stillUploadMode();
    static bool testNoDialogs();
    // The control interface, read once at start and never written: the port as typed
    // (blank or "0" is off), the address to listen on (blank is 127.0.0.1) and the token,
    // a secret the program never logs or shows.
    static QString controlPort();
    static QString controlAddress();
    static QByteArray controlToken();
    // The OSC way in, read once at start and never written: the port as typed (blank or
    // "0" is off), the senders allowed to fire (addresses and subnets, comma-separated;
    // blank is this machine only) and fixed tally targets ("host:port,…").
    static QString oscPort();
    static QString oscAllow();
    static QString oscFeedback();

    // The test build's own preference domain (same organisation, this application name).
    static QString testBuildApplication() { return QStringLiteral("Orvella-RolavoTest"); }
    // Copies "rolavoHost", "editorZoom" and "showButtonsOnly" from the test build's
    // domain for each key the store does not hold yet.
    static void adoptTestBuildSettings();

private:
    static QHash<QString, QString> &overrides();
};
