/*
 * Builds the simulator's configuration from built-in defaults and an optional JSON text, and
 * writes it back as JSON. load() reads the file and hands its bytes to fromJson(), which starts
 * from defaults() and overwrites the members that are present. Each value goes through a range or
 * length check before it is used, and the first failure ends the parse with a message and no
 * configuration. Rules that span two members are checked at the end, when both have their final
 * values.
 */
#include "SimConfig.h"

#include "Wire.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

// Wire limits: names are fixed-size byte fields, most indices are single bytes.
constexpr int ProductNameBytes = 44;
constexpr int LongNameBytes = 20;
// Counted in bytes, so "CAM1" just fits.
constexpr int ShortNameBytes = 4;
constexpr int MaxInputs = 1000; // keeps the initial dump a sensible size
constexpr int MaxAux = 256;
constexpr int MaxPlayers = 256;

// Returns false in every case, so a reader can report and leave in one statement; a null error
// pointer drops the message.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// A whole number in [lo, hi], or an error naming the member.
bool readInt(const QJsonValue &v, const QString &what, qint64 lo, qint64 hi, qint64 *out, QString *error)
{
    // An absent member arrives as an undefined value, fails isDouble() and gets the same message
    // as a wrong type. A fraction such as 2.5 fails because it does not survive the trip through
    // an integer, while 3.0 passes as 3. The output is written on success alone.
    const double d = v.toDouble(-1e300);
    if (!v.isDouble() || d != double(qint64(d)) || d < double(lo) || d > double(hi))
        return fail(error, QStringLiteral("%1 must be a whole number from %2 to %3").arg(what).arg(lo).arg(hi));
    *out = qint64(d);
    return true;
}

bool readText(const QJsonValue &v, const QString &what, int maxBytes, QString *out, QString *error)
{
    if (!v.isString())
        return fail(error, QStringLiteral("%1 must be a text").arg(what));
    // The limit applies to the UTF-8 form, not to the number of characters: "CAMÄ" has four
    // characters but five bytes, so it is refused as a short name.
    if (v.toString().toUtf8().size() > maxBytes)
        return fail(error, QStringLiteral("%1 is longer than %2 bytes").arg(what).arg(maxBytes));
    *out = v.toString();
    return true;
}

} // namespace

// Also the starting point of fromJson(), so a change here alters what a config gets for members it
// leaves out.
SimConfig SimConfig::defaults()
{
    SimConfig c;
    c.productName = QStringLiteral("Orvella Sim Mischer");
    for (int i = 1; i <= 4; ++i)
        c.inputs.append({quint16(i), QStringLiteral("Kamera %1").arg(i), QStringLiteral("CAM%1").arg(i)});
    c.inputs.append({1000, QStringLiteral("Color Bars"), QStringLiteral("BARS")});
    c.inputs.append({2001, QStringLiteral("Color 1"), QStringLiteral("COL1")});
    c.inputs.append({2002, QStringLiteral("Color 2"), QStringLiteral("COL2")});
    c.inputs.append({3010, QStringLiteral("Media Player 1"), QStringLiteral("MP1")});
    c.inputs.append({3020, QStringLiteral("Media Player 2"), QStringLiteral("MP2")});
    c.inputs.append({10010, QStringLiteral("Program"), QStringLiteral("PGM")});
    // These are source ids, each present in the inputs above; the media players below hold still
    // indices instead.
    c.aux = {10010, 1, 2, 1000};
    c.mediaPlayers = {0, 1};
    return c;
}

std::optional<SimConfig> SimConfig::load(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        fail(error, QStringLiteral("cannot read config %1: %2").arg(path, f.errorString()));
        return std::nullopt;
    }
    // A config is a few kilobytes; refuse anything absurd rather than read it whole.
    if (f.size() > 4 * 1024 * 1024) {
        fail(error, QStringLiteral("config %1 is too large").arg(path));
        return std::nullopt;
    }
    // The reason is collected separately so that the path can be put in front of it. Passing both
    // strings to one arg() call keeps a "%2" inside the path from being taken for a placeholder.
    QString why;
    auto c = fromJson(f.readAll(), &why);
    if (!c)
        fail(error, QStringLiteral("config %1: %2").arg(path, why));
    return c;
}

// Members that are left out keep their defaults, while a list that is present replaces the default
// list as a whole, even when it is empty. Nothing half-filled gets out: an error returns nullopt
// and drops the local copy.
std::optional<SimConfig> SimConfig::fromJson(const QByteArray &json, QString *error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError) {
        fail(error, QStringLiteral("not valid JSON at offset %1: %2").arg(pe.offset).arg(pe.errorString()));
        return std::nullopt;
    }
    if (!doc.isObject()) {
        fail(error, QStringLiteral("the top level must be an object"));
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    SimConfig c = defaults();
    qint64 n = 0;

    // A misspelt member is reported instead of silently leaving the default in place. A new member
    // must be added here as well, or configs that use it are refused.
    static const QSet<QString> known = {"productName", "version", "videoMode", "stillCount",   "inputs",
                                        "program",     "preview", "aux",       "mediaPlayers", "stills"};
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!known.contains(it.key())) {
            fail(error, QStringLiteral("unknown member \"%1\"").arg(it.key()));
            return std::nullopt;
        }
    }

    if (o.contains("productName")
        && !readText(o["productName"], "productName", ProductNameBytes, &c.productName, error))
        return std::nullopt;
    if (o.contains("version")) {
        const QJsonArray v = o["version"].toArray();
        qint64 major = 0, minor = 0;
        // toArray() turns a wrong type into an empty array, so the type is tested on the value
        // itself.
        if (!o["version"].isArray() || v.size() != 2) {
            fail(error, QStringLiteral("version must be [major, minor]"));
            return std::nullopt;
        }
        if (!readInt(v[0], "version major", 0, 65535, &major, error)
            || !readInt(v[1], "version minor", 0, 65535, &minor, error))
            return std::nullopt;
        c.versionMajor = quint16(major);
        c.versionMinor = quint16(minor);
    }
    if (o.contains("videoMode")) {
        if (!readInt(o["videoMode"], "videoMode", 0, 255, &n, error))
            return std::nullopt;
        c.videoMode = int(n);
    }
    if (o.contains("stillCount")) {
        if (!readInt(o["stillCount"], "stillCount", 0, 255, &n, error))
            return std::nullopt;
        c.stillCount = int(n);
    }
    if (o.contains("inputs")) {
        // Without this test a text or number would read as an empty list and wipe the default
        // inputs.
        if (!o["inputs"].isArray()) {
            fail(error, QStringLiteral("inputs must be a list"));
            return std::nullopt;
        }
        const QJsonArray list = o["inputs"].toArray();
        if (list.size() > MaxInputs) {
            fail(error, QStringLiteral("more than %1 inputs").arg(MaxInputs));
            return std::nullopt;
        }
        c.inputs.clear();
        // Ids identify the inputs, so each may occur once: a second entry with id 1 is an error,
        // not an override.
        QSet<quint16> seen;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QString at = QStringLiteral("inputs[%1]").arg(i);
            const QJsonObject in = list[i].toObject();
            SimInput input;
            // toObject() gives an empty object for a wrong type; this test comes before the reads
            // so that the message names the real problem, not a missing id.
            if (!list[i].isObject()) {
                fail(error, at + QStringLiteral(" must be an object"));
                return std::nullopt;
            }
            if (!readInt(in["id"], at + ".id", 0, 65535, &n, error)
                || !readText(in["longName"], at + ".longName", LongNameBytes, &input.longName, error)
                || !readText(in["shortName"], at + ".shortName", ShortNameBytes, &input.shortName, error))
                return std::nullopt;
            // n is shared by all the integer reads, so it has to be copied out before the next
            // one; readInt() has already limited it to 16 bits.
            input.id = quint16(n);
            if (seen.contains(input.id)) {
                fail(error, at + QStringLiteral(".id %1 appears twice").arg(input.id));
                return std::nullopt;
            }
            seen.insert(input.id);
            c.inputs.append(input);
        }
    }
    // Both buses take the same check. The comparison goes through QByteArray because comparing two
    // char pointers would compare addresses, not text.
    for (const char *bus : {"program", "preview"}) {
        if (!o.contains(bus))
            continue;
        if (!readInt(o[bus], bus, 0, 65535, &n, error))
            return std::nullopt;
        (QByteArray(bus) == "program" ? c.program : c.preview) = quint16(n);
    }
    if (o.contains("aux")) {
        const QJsonArray list = o["aux"].toArray();
        // The type and the length share one message; a wrong type has size 0 here and is caught by
        // isArray() alone.
        if (!o["aux"].isArray() || list.size() > MaxAux) {
            fail(error, QStringLiteral("aux must be a list of at most %1 source ids").arg(MaxAux));
            return std::nullopt;
        }
        c.aux.clear();
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (!readInt(list[i], QStringLiteral("aux[%1]").arg(i), 0, 65535, &n, error))
                return std::nullopt;
            c.aux.append(quint16(n));
        }
    }
    if (o.contains("mediaPlayers")) {
        const QJsonArray list = o["mediaPlayers"].toArray();
        if (!o["mediaPlayers"].isArray() || list.size() > MaxPlayers) {
            fail(error, QStringLiteral("mediaPlayers must be a list of at most %1 still indices").arg(MaxPlayers));
            return std::nullopt;
        }
        c.mediaPlayers.clear();
        for (qsizetype i = 0; i < list.size(); ++i) {
            // Still indices count from 0 and are limited to one byte, unlike the 16-bit source ids
            // in aux.
            if (!readInt(list[i], QStringLiteral("mediaPlayers[%1]").arg(i), 0, 255, &n, error))
                return std::nullopt;
            c.mediaPlayers.append(int(n));
        }
    }
    if (o.contains("stills")) {
        if (!o["stills"].isArray()) {
            fail(error, QStringLiteral("stills must be a list"));
            return std::nullopt;
        }
        const QJsonArray list = o["stills"].toArray();
        c.stills.clear();
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QString at = QStringLiteral("stills[%1]").arg(i);
            const QJsonObject s = list[i].toObject();
            SimStill still;
            if (!list[i].isObject()) {
                fail(error, at + QStringLiteral(" must be an object"));
                return std::nullopt;
            }
            // stillCount is at most 255, so 254 is the highest slot that can exist. 63 bytes is
            // also as much of a name as MediaPool::describe() sends.
            if (!readInt(s["slot"], at + ".slot", 0, 254, &n, error)
                || !readText(s["name"], at + ".name", 63, &still.name, error))
                return std::nullopt;
            still.slot = int(n);
            c.stills.append(still);
        }
    }
    // Done last because it needs the final stillCount and the final stills, whichever of them the
    // text supplied. With stillCount 20, slot 19 passes and slot 20 is refused; with 0, no still
    // is allowed.
    for (const SimStill &s : c.stills) {
        if (s.slot >= c.stillCount) {
            fail(error, QStringLiteral("still slot %1 is not below stillCount %2").arg(s.slot).arg(c.stillCount));
            return std::nullopt;
        }
    }
    return c;
}

// Writes the same ten members that fromJson() knows, in the shapes it reads, so the output can
// serve as a config file as long as the values keep to its limits. QJsonObject sorts its keys, so
// the order of the assignments does not show in the text.
QByteArray SimConfig::toJson() const
{
    QJsonObject o;
    o["productName"] = productName;
    o["version"] = QJsonArray{versionMajor, versionMinor};
    o["videoMode"] = videoMode;
    o["stillCount"] = stillCount;
    QJsonArray ins;
    for (const SimInput &i : inputs)
        ins.append(QJsonObject{{"id", i.id}, {"longName", i.longName}, {"shortName", i.shortName}});
    o["inputs"] = ins;
    o["program"] = program;
    o["preview"] = preview;
    QJsonArray a;
    for (quint16 s : aux)
        a.append(s);
    o["aux"] = a;
    QJsonArray mp;
    for (int s : mediaPlayers)
        mp.append(s);
    o["mediaPlayers"] = mp;
    QJsonArray st;
    for (const SimStill &s : stills)
        st.append(QJsonObject{{"slot", s.slot}, {"name", s.name}});
    o["stills"] = st;
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Scans the list from the start and is false for an empty one.
bool SimConfig::hasInput(quint16 id) const
{
    for (const SimInput &i : inputs)
        if (i.id == id)
            return true;
    return false;
}

// Passes the mode on unchanged, so a mode from the config and one used on the wire give the same
// size.
QSize videoPixelSize(int mode)
{
    return wire::videoPixelSize(mode);
}
