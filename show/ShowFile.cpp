#include "ShowFile.h"

#include "Preferences.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

using Json = nlohmann::ordered_json;

namespace {

// Any reason the file does not decode; caught once at the top.
struct Undecodable
{
};

[[noreturn]] void fail() { throw Undecodable{}; }

QString qstr(const std::string &s) { return QString::fromStdString(s); }
std::string stdstr(const QString &s) { return s.toStdString(); }

// A member that is present and not null.
const Json *member(const Json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// An integer within [lo, hi]. A number written with a fraction part of zero counts too.
qint64 integer(const Json &v, qint64 lo, qint64 hi)
{
    qint64 n = 0;
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(hi))
            fail();
        n = static_cast<qint64>(u);
    } else if (v.is_number_integer()) {
        n = v.get<std::int64_t>();
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        if (!std::isfinite(d) || d != std::floor(d) || d < double(lo) || d > double(hi))
            fail();
        n = static_cast<qint64>(d);
    } else {
        fail();
    }
    if (n < lo || n > hi)
        fail();
    return n;
}

int int32(const Json &v)
{
    return int(integer(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

quint16 sourceId(const Json &v) { return quint16(integer(v, 0, 65535)); }

QString text(const Json &v)
{
    if (!v.is_string())
        fail();
    return qstr(v.get<std::string>());
}

const Json &object(const Json &v)
{
    if (!v.is_object())
        fail();
    return v;
}

// A member name of "aux" or "auxNames": a decimal integer, optionally signed.
int indexKey(const std::string &key)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    const QString k = qstr(key);
    if (!pattern.match(k).hasMatch())
        fail();
    bool ok = false;
    const int n = k.toInt(&ok);
    if (!ok)
        fail();
    return n;
}

// A member name of "sourceNames": a source id in decimal, optionally with a "+".
std::optional<quint16> sourceKey(const std::string &key)
{
    static const QRegularExpression pattern(QStringLiteral("^\\+?[0-9]+$"));
    const QString k = qstr(key);
    if (!pattern.match(k).hasMatch())
        return std::nullopt;
    bool ok = false;
    const uint n = k.toUInt(&ok);
    if (!ok || n > 65535)
        return std::nullopt;
    return quint16(n);
}

QUuid uuid(const Json &v)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    const QString s = text(v);
    if (!pattern.match(s).hasMatch())
        fail();
    return QUuid::fromString(s);
}

ShowScene decodeScene(const Json &v)
{
    object(v);
    ShowScene scene;
    if (const Json *m = member(v, "id"))
        scene.id = uuid(*m);
    if (const Json *m = member(v, "name"))
        scene.name = text(*m);
    if (const Json *m = member(v, "icon"))
        scene.icon = text(*m);
    if (const Json *m = member(v, "color"))
        scene.color = int32(*m);
    if (const Json *m = member(v, "program"))
        scene.program = sourceId(*m);
    if (const Json *m = member(v, "aux")) {
        for (const auto &[key, value] : object(*m).items())
            scene.aux.insert(indexKey(key), sourceId(value));
    }
    // Lenient on purpose: an unknown transition is a cut.
    if (const Json *m = member(v, "transition"); m && m->is_string())
        scene.transition = sceneTransitionFromText(qstr(m->get<std::string>()))
                               .value_or(SceneTransition::cut);
    if (const Json *m = member(v, "col"))
        scene.col = int32(*m);
    if (const Json *m = member(v, "row"))
        scene.row = int32(*m);
    if (const Json *m = member(v, "rolavoCue"))
        scene.rolavoCue = text(*m);
    if (const Json *m = member(v, "rolavoTitle"))
        scene.rolavoTitle = text(*m);
    return scene;
}

ATEMSource decodeSource(const Json &v)
{
    object(v);
    const Json *id = member(v, "id");
    const Json *longName = member(v, "longName");
    const Json *shortName = member(v, "shortName");
    if (!id || !longName || !shortName)
        fail();
    return ATEMSource{sourceId(*id), text(*longName), text(*shortName)};
}

const Json &required(const Json &root, const char *name)
{
    const Json *m = member(root, name);
    if (!m)
        fail();
    return *m;
}

SavedShow decodeShow(const Json &root)
{
    object(root);
    SavedShow show;

    const Json &scenes = required(root, "scenes");
    if (!scenes.is_array())
        fail();
    show.scenes.reserve(qsizetype(scenes.size()));
    for (const Json &s : scenes)
        show.scenes.append(decodeScene(s));

    for (const auto &[key, value] : object(required(root, "auxNames")).items())
        show.auxNames.insert(indexKey(key), text(value));

    const Json &known = required(root, "knownSources");
    if (!known.is_array())
        fail();
    for (const Json &s : known)
        show.knownSources.append(decodeSource(s));

    show.auxCount = int32(required(root, "auxCount"));

    if (const Json *m = member(root, "lastHost"))
        show.lastHost = text(*m);

    if (const Json *m = member(root, "sourceNames")) {
        QMap<quint16, QString> names;
        for (const auto &[key, value] : object(*m).items()) {
            const QString name = text(value);
            // Keys that are not source ids are dropped; the next save loses them.
            if (const auto id = sourceKey(key))
                names.insert(*id, name);
        }
        show.sourceNames = names;
    }

    if (const Json *m = member(root, "showColumns"))
        show.showColumns = int32(*m);
    return show;
}

Json encodeScene(const ShowScene &scene)
{
    Json o = Json::object();
    o["id"] = stdstr(uuidText(scene.id));
    o["name"] = stdstr(scene.name);
    o["icon"] = stdstr(scene.icon);
    o["color"] = scene.color;
    if (scene.program)
        o["program"] = *scene.program;
    Json aux = Json::object();
    for (auto it = scene.aux.cbegin(); it != scene.aux.cend(); ++it)
        aux[std::to_string(it.key())] = it.value();
    o["aux"] = std::move(aux);
    o["transition"] = stdstr(toText(scene.transition));
    if (scene.col)
        o["col"] = *scene.col;
    if (scene.row)
        o["row"] = *scene.row;
    if (scene.rolavoCue)
        o["rolavoCue"] = stdstr(*scene.rolavoCue);
    if (scene.rolavoTitle)
        o["rolavoTitle"] = stdstr(*scene.rolavoTitle);
    return o;
}

} // namespace

namespace ShowFile {

std::optional<SavedShow> decode(const QByteArray &bytes)
{
    const Json root = Json::parse(bytes.cbegin(), bytes.cend(), nullptr, false);
    if (root.is_discarded())
        return std::nullopt;
    try {
        return decodeShow(root);
    } catch (const Undecodable &) {
        return std::nullopt;
    } catch (const Json::exception &) {
        return std::nullopt;
    }
}

std::optional<QByteArray> encode(const SavedShow &show)
{
    try {
        Json root = Json::object();
        Json scenes = Json::array();
        for (const ShowScene &s : show.scenes)
            scenes.push_back(encodeScene(s));
        root["scenes"] = std::move(scenes);

        Json auxNames = Json::object();
        for (auto it = show.auxNames.cbegin(); it != show.auxNames.cend(); ++it)
            auxNames[std::to_string(it.key())] = stdstr(it.value());
        root["auxNames"] = std::move(auxNames);

        Json known = Json::array();
        for (const ATEMSource &s : show.knownSources) {
            Json o = Json::object();
            o["id"] = s.id;
            o["longName"] = stdstr(s.longName);
            o["shortName"] = stdstr(s.shortName);
            known.push_back(std::move(o));
        }
        root["knownSources"] = std::move(known);

        root["auxCount"] = show.auxCount;
        if (show.lastHost)
            root["lastHost"] = stdstr(*show.lastHost);

        Json names = Json::object();
        if (show.sourceNames) {
            for (auto it = show.sourceNames->cbegin(); it != show.sourceNames->cend(); ++it)
                names[std::to_string(it.key())] = stdstr(it.value());
        }
        root["sourceNames"] = std::move(names);
        root["showColumns"] = show.showColumns.value_or(4);

        const std::string out = root.dump();
        return QByteArray(out.data(), qsizetype(out.size()));
    } catch (const Json::exception &) {
        return std::nullopt;
    }
}

std::optional<SavedShow> read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.size() > maxFileSize)
        return std::nullopt;
    const QByteArray bytes = file.read(maxFileSize + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > maxFileSize)
        return std::nullopt;
    return decode(bytes);
}

bool write(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

qint64 stamp() { return QDateTime::currentSecsSinceEpoch(); }

QString backupPath(const QString &path, qint64 stamp)
{
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".defekt-")
                               + QString::number(stamp) + QStringLiteral(".json"));
}

bool backUp(const QString &path, qint64 stamp)
{
    const QString target = backupPath(path, stamp);
    if (QFile::copy(path, target))
        return true;
    // Two damaged starts within one second: the first backup already holds these bytes.
    QFile a(path);
    QFile b(target);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        return false;
    if (a.size() != b.size())
        return false;
    while (!a.atEnd()) {
        if (a.read(1 << 16) != b.read(1 << 16))
            return false;
    }
    return a.error() == QFileDevice::NoError && b.error() == QFileDevice::NoError;
}

void mergeRolavoTest(const QString &dir, const QString &mainPath)
{
    const QDir folder(dir);
    const QString test = folder.filePath(QStringLiteral("show-rolavotest.json"));
    if (!QFileInfo::exists(test))
        return;
    const QString s = QString::number(stamp());
    if (QFileInfo::exists(mainPath))
        QFile::rename(mainPath, folder.filePath(QStringLiteral("show.vor-zusammenfuehrung-") + s
                                                + QStringLiteral(".json")));
    QFile::copy(test, mainPath);
    QFile::rename(test, folder.filePath(QStringLiteral("show-rolavotest.uebernommen-") + s
                                        + QStringLiteral(".json")));
    Preferences::adoptTestBuildSettings();
}

} // namespace ShowFile
