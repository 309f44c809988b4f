/*
 * Turns a show into compact JSON and back, and does the disk work around it: bounded reads, writes
 * that replace a file in one go, checksums and backup copies. Reading goes from bytes through a
 * nesting check and a SAX builder to a JSON tree, which the decode helpers walk; a helper that
 * meets a wrong value throws, and decode() turns that into an empty result. Writing skips the tree
 * and appends text to one buffer. writeOver() compares the MD5 of the file on disk with the one
 * its caller last knew before it replaces anything.
 */
#include "ShowFile.h"

#include "JsonDepth.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using Json = nlohmann::ordered_json;

namespace {

// Any reason the file does not decode; caught once at the top.
struct Undecodable
{};

// Being noreturn lets callers dereference a pointer right after the check that calls this, with no
// else branch.
[[noreturn]] void fail()
{
    throw Undecodable{};
}

QString qstr(const std::string &s)
{
    return QString::fromStdString(s);
}

// A member that is present and not null.
const Json *member(const Json &object, const char *name)
{
    // A missing member and an explicit null look the same to callers: optional fields keep their
    // default, required() refuses both. The pointer leads into the tree, so it is good only while
    // the root lives.
    const auto it = object.find(name);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

// An integer within [lo, hi]. A number written with a fraction part of zero counts too.
qint64 integer(const Json &v, qint64 lo, qint64 hi)
{
    qint64 n = 0;
    // Unsigned has to be asked first: is_number_integer() is true for unsigned values as well, and
    // a number above the signed 64-bit range would then be converted before its range was checked.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        // Compared as unsigned, before narrowing, which needs `hi` to be non-negative.
        if (u > static_cast<std::uint64_t>(hi))
            fail();
        n = static_cast<qint64>(u);
    } else if (v.is_number_integer()) {
        n = v.get<std::int64_t>();
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        // 4.0 passes as 4, while 4.5 is refused. The range is tested before the cast, because
        // casting a double that does not fit the integer type is undefined.
        if (!std::isfinite(d) || d != std::floor(d) || d < double(lo) || d > double(hi))
            fail();
        n = static_cast<qint64>(d);
    } else {
        fail();
    }
    // The unsigned branch has tested only the upper bound and the signed branch neither. With lo =
    // 1, a 0 gets through the unsigned branch and is refused here.
    if (n < lo || n > hi)
        fail();
    return n;
}

int int32(const Json &v)
{
    return int(integer(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

quint16 sourceId(const Json &v)
{
    return quint16(integer(v, 0, 65535));
}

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
    // The pattern admits any run of digits, so `ok` is what catches a number too large for an int,
    // such as 3000000000.
    bool ok = false;
    const int n = k.toInt(&ok);
    if (!ok)
        fail();
    return n;
}

// A member name of "sourceNames": a source id in decimal, optionally with a "+".
std::optional<quint16> sourceKey(const std::string &key)
{
    // Gives none instead of throwing, so one odd key costs only itself: "-1" and "70000" are
    // dropped here, whereas indexKey() accepts "-1" and refuses the whole file for a key like "x".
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
    // Only the plain form of 36 characters without braces is accepted. The check comes first
    // because QUuid::fromString() reports bad text by returning a null id, not by an error.
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    const QString s = text(v);
    if (!pattern.match(s).hasMatch())
        fail();
    return QUuid::fromString(s);
}

// Every member is optional: one that is absent or null leaves what the constructor set. One that
// is present with a wrong type or range fails the whole file, the transition excepted.
ShowScene decodeScene(const Json &v)
{
    object(v);
    const Json *id = member(v, "id");
    ShowScene scene = id ? ShowScene(uuid(*id)) : ShowScene();
    if (const Json *m = member(v, "name"))
        scene.name = text(*m);
    if (const Json *m = member(v, "icon"))
        scene.icon = text(*m);
    if (const Json *m = member(v, "color"))
        scene.color = int32(*m);
    if (const Json *m = member(v, "program"))
        scene.program = sourceId(*m);
    if (const Json *m = member(v, "aux")) {
        // One bad key or source id refuses the file. "1" and "+1" are different JSON names but the
        // same index; the later one in the file wins, because insert() replaces.
        for (const auto &[key, value] : object(*m).items())
            scene.aux.insert(indexKey(key), sourceId(value));
    }
    // Lenient on purpose: an unknown transition is a cut.
    if (const Json *m = member(v, "transition"); m && m->is_string())
        scene.transition = sceneTransitionFromText(qstr(m->get<std::string>())).value_or(SceneTransition::cut);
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

// Unlike a scene, a source needs all three members; an empty name is accepted, a null one is not.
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

// All or nothing: the first wrong value throws and the half-filled show is discarded. Scenes, aux
// names, known sources and the aux count must be there, the other members may be absent. The aux
// count and the columns are returned as read, checked only for fitting an int.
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
        // Filled apart and then assigned, so a member that is present but empty gives an empty
        // map, which differs from the unset value of a file without the member.
        QMap<quint16, QString> names;
        for (const auto &[key, value] : object(*m).items()) {
            // The value is read before the key is judged, so a name that is not a string refuses
            // the file even under a key that would be dropped.
            const QString name = text(value);
            // Keys that are not source ids are dropped; the next save loses them.
            if (const auto id = sourceKey(key))
                names.insert(*id, name);
        }
        show.sourceNames = names;
    }

    if (const Json *m = member(root, "showColumns"))
        show.showColumns = int32(*m);

    // Read as strictly as the scenes: a wrong value would mean a wrong show. Ids of
    // scenes that are gone stay (an undo may bring the scene back); a repeated id
    // keeps its first place.
    if (const Json *m = member(root, "runningOrder")) {
        if (!m->is_array())
            fail();
        // An empty array gives a running order that is set but has no entries; only an absent or
        // null member leaves it unset.
        QList<RunningEntry> order;
        QSet<QUuid> seen;
        for (const Json &e : *m) {
            object(e);
            const Json *id = member(e, "id");
            if (!id)
                fail();
            RunningEntry entry;
            entry.id = uuid(*id);
            // The file states the exception, the entry the rule: "out": true becomes inOrder =
            // false. encode() writes the member only for entries that are out.
            if (const Json *out = member(e, "out")) {
                if (!out->is_boolean())
                    fail();
                entry.inOrder = !out->get<bool>();
            }
            // 0 is refused here, not read as "no auto-follow"; that is expressed by leaving the
            // member out.
            if (const Json *follow = member(e, "followSeconds"))
                entry.followSeconds = int(integer(*follow, 1, RunningEntry::maxFollowSeconds));
            // Tested only after the entry is fully decoded, so a wrong value in a repeated entry
            // still fails the file.
            if (!seen.contains(entry.id)) {
                seen.insert(entry.id);
                order.append(entry);
            }
        }
        show.runningOrder = order;
    }
    return show;
}

// Compact JSON, written straight into one buffer: the show is saved on every change,
// and building a document tree first costs more than the file itself.
class Writer
{
public:
    explicit Writer(qsizetype reserve) { m_out.reserve(reserve); }

    // Moves the buffer out, so the writer is finished after this call.
    QByteArray take() { return std::move(m_out); }

    Writer &raw(const char *text)
    {
        m_out.append(text);
        return *this;
    }
    // The name goes out unescaped, so it must hold no quote, backslash or control character; the
    // callers pass literals and decimal numbers.
    Writer &key(const char *name)
    {
        if (m_needComma)
            m_out.append(',');
        m_out.append('"').append(name).append("\":");
        m_needComma = false;
        return *this;
    }
    Writer &boolean(bool b)
    {
        m_out.append(b ? "true" : "false");
        m_needComma = true;
        return *this;
    }
    Writer &number(qint64 n)
    {
        m_out.append(QByteArray::number(n));
        m_needComma = true;
        return *this;
    }
    // Copies stretches that need no escape in one append; `run` marks where the current stretch
    // begins. For a"b the quote flushes a, moves `run` to b and writes the escaped quote; the
    // append after the loop adds b.
    Writer &string(const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        m_out.append('"');
        const char *p = utf8.constData();
        const char *end = p + utf8.size();
        const char *run = p;
        for (; p < end; ++p) {
            // Unsigned matters: the bytes of a multi-byte UTF-8 character are 0x80 and above and
            // pass through unchanged, where a signed char would make them negative and so less
            // than 0x20.
            const auto c = static_cast<unsigned char>(*p);
            if (c >= 0x20 && c != '"' && c != '\\')
                continue;
            m_out.append(run, p - run);
            run = p + 1;
            switch (c) {
            case '"': m_out.append("\\\""); break;
            case '\\': m_out.append("\\\\"); break;
            case '\b': m_out.append("\\b"); break;
            case '\f': m_out.append("\\f"); break;
            case '\n': m_out.append("\\n"); break;
            case '\r': m_out.append("\\r"); break;
            case '\t': m_out.append("\\t"); break;
            default: {
                static const char hex[] = "0123456789abcdef";
                const char u[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15], 0};
                m_out.append(u);
            }
            }
        }
        m_out.append(run, p - run).append('"');
        m_needComma = true;
        return *this;
    }
    // Opens a container that is an element of an array, hence the comma after a previous element;
    // openValue() is for the one that follows a key.
    Writer &open(char bracket)
    {
        if (m_needComma)
            m_out.append(',');
        m_out.append(bracket);
        m_needComma = false;
        return *this;
    }
    // After a key the value needs no comma of its own.
    Writer &openValue(char bracket)
    {
        m_out.append(bracket);
        m_needComma = false;
        return *this;
    }
    // A closed container is a complete value, so whatever follows on the same level needs a comma.
    Writer &close(char bracket)
    {
        m_out.append(bracket);
        m_needComma = true;
        return *this;
    }

private:
    QByteArray m_out;
    // True once a value is complete, false after an opening bracket or a key. number(), string()
    // and boolean() write no comma themselves, so they belong after key(): in {"a":1,"b":2} the 1
    // sets the flag and key("b") writes the comma.
    bool m_needComma = false;
};

// Unset optional members are left out, so they are unset again when read back. "aux" is written
// even when empty.
void writeScene(Writer &w, const ShowScene &scene)
{
    w.open('{');
    w.key("id").string(uuidText(scene.id));
    w.key("name").string(scene.name);
    w.key("icon").string(scene.icon);
    w.key("color").number(scene.color);
    if (scene.program)
        w.key("program").number(*scene.program);
    w.key("aux").openValue('{');
    // The temporary number text lives until the end of the whole statement, so the pointer handed
    // to key() stays valid while it is used.
    for (auto it = scene.aux.cbegin(); it != scene.aux.cend(); ++it)
        w.key(QByteArray::number(it.key()).constData()).number(it.value());
    w.close('}');
    w.key("transition").string(toText(scene.transition));
    if (scene.col)
        w.key("col").number(*scene.col);
    if (scene.row)
        w.key("row").number(*scene.row);
    if (scene.rolavoCue)
        w.key("rolavoCue").string(*scene.rolavoCue);
    if (scene.rolavoTitle)
        w.key("rolavoTitle").string(*scene.rolavoTitle);
    w.close('}');
}

// Builds the document as Json::parse() does, with the same rules for repeated names
// (the first place, the last value), but makes each object only once its members are
// known. The ordered map copies its members each time it grows (its names are const,
// so they cannot move): for the root object that copied every scene twice.
class DocumentBuilder final : public nlohmann::json_sax<Json>
{
public:
    // Gives the whole document only after a parse that succeeded.
    Json take() { return std::move(m_root); }

    bool null() override { return add(Json(nullptr)); }
    bool boolean(bool value) override { return add(Json(value)); }
    bool number_integer(number_integer_t value) override { return add(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return add(Json(value)); }
    bool number_float(number_float_t value, const string_t &) override { return add(Json(value)); }
    bool string(string_t &value) override { return add(Json(std::move(value))); }
    bool binary(binary_t &value) override { return add(Json::binary(std::move(value))); }

    bool start_object(std::size_t) override
    {
        m_open.push_back(Level{true, {}, {}});
        return true;
    }
    bool key(string_t &name) override
    {
        // The null is a placeholder; add() puts the value in once it is complete, which for a
        // nested container is at its closing bracket.
        m_open.back().members.emplace_back(std::move(name), Json());
        return true;
    }
    bool end_object() override
    {
        // The level is popped before add() runs, so the finished object goes to its parent, or
        // becomes the root when nothing else is open.
        Level level = std::move(m_open.back());
        m_open.pop_back();
        Json object(Json::value_t::object);
        // The room is made in one go, so the loop below never regrows the object. Assigning by
        // name settles repeats: {"a":1,"b":2,"a":3} ends as a = 3, then b = 2.
        object.get_ref<Json::object_t &>().reserve(level.members.size());
        for (auto &[name, value] : level.members)
            object[name] = std::move(value);
        return add(std::move(object));
    }
    bool start_array(std::size_t) override
    {
        m_open.push_back(Level{false, {}, Json(Json::value_t::array)});
        return true;
    }
    bool end_array() override
    {
        Json array = std::move(m_open.back().array);
        m_open.pop_back();
        return add(std::move(array));
    }
    // Returning false ends the parse, and sax_parse() then returns false without throwing;
    // decode() relies on that.
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

private:
    struct Level
    {
        bool object = false;
        std::vector<std::pair<std::string, Json>> members; // an object's, in file order
        Json array;
    };

    // Takes each finished value to its place: the root when nothing is open, the latest key's
    // placeholder in an object, the end of an array. In an object, key() must have run before it,
    // as back() needs a member.
    bool add(Json value)
    {
        if (m_open.empty())
            m_root = std::move(value);
        else if (m_open.back().object)
            m_open.back().members.back().second = std::move(value);
        else
            m_open.back().array.get_ref<Json::array_t &>().push_back(std::move(value));
        return true;
    }

    // The containers still open, innermost last.
    std::vector<Level> m_open;
    Json m_root;
};

} // namespace

namespace ShowFile {

std::optional<SavedShow> decode(const QByteArray &bytes)
{
    // Checked on the raw bytes, so a file nested too deeply is refused before any tree is built.
    if (json::nestsDeeperThan(bytes, maxDepth))
        return std::nullopt;
    DocumentBuilder builder;
    if (!Json::sax_parse(bytes.cbegin(), bytes.cend(), &builder))
        return std::nullopt;
    const Json root = builder.take();
    // Two kinds of failure end here: the helpers' own refusal and the JSON library's exceptions.
    // The decoded show holds copies of its values, so the tree can go when this returns.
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
    // An estimate, not a limit: ten scenes reserve 2816 bytes, and the buffer grows if they need
    // more.
    Writer w(256 + show.scenes.size() * 256);
    w.openValue('{');
    w.key("scenes").openValue('[');
    for (const ShowScene &s : show.scenes)
        writeScene(w, s);
    w.close(']');

    w.key("auxNames").openValue('{');
    for (auto it = show.auxNames.cbegin(); it != show.auxNames.cend(); ++it)
        w.key(QByteArray::number(it.key()).constData()).string(it.value());
    w.close('}');

    w.key("knownSources").openValue('[');
    for (const ATEMSource &s : show.knownSources) {
        w.open('{');
        w.key("id").number(s.id);
        w.key("longName").string(s.longName);
        w.key("shortName").string(s.shortName);
        w.close('}');
    }
    w.close(']');

    w.key("auxCount").number(show.auxCount);
    if (show.lastHost)
        w.key("lastHost").string(*show.lastHost);
    // Written even when unset, like the columns below, so these two do not survive a round trip as
    // unset: they come back as an empty map and 4.
    w.key("sourceNames").openValue('{');
    if (show.sourceNames) {
        for (auto it = show.sourceNames->cbegin(); it != show.sourceNames->cend(); ++it)
            w.key(QByteArray::number(it.key()).constData()).string(it.value());
    }
    w.close('}');
    w.key("showColumns").number(show.showColumns.value_or(4));
    // Left out when unset but written as [] when set and empty, because decodeShow() tells the two
    // apart.
    if (show.runningOrder) {
        w.key("runningOrder").openValue('[');
        for (const RunningEntry &e : *show.runningOrder) {
            w.open('{');
            w.key("id").string(uuidText(e.id));
            if (!e.inOrder)
                w.key("out").boolean(true);
            if (e.followSeconds)
                w.key("followSeconds").number(*e.followSeconds);
            w.close('}');
        }
        w.close(']');
    }
    w.close('}');
    return w.take();
}

// None means the file could not be opened or read, or is larger than `limit`; an empty file gives
// an empty array.
std::optional<QByteArray> readBytes(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return std::nullopt;
    // A buffer of the file's size, not of the limit: the limit is far above any show.
    // One byte more tells a file that grew since it was opened; it is read on to its
    // end then, the limit still holding.
    QByteArray bytes = file.read(file.size() + 1);
    while (file.error() == QFileDevice::NoError && bytes.size() <= limit && !file.atEnd()) {
        // Asks for at most one byte past the limit, enough for the last check to notice the
        // excess. With a limit of 100 and 90 bytes held it asks for 11; if all arrive, the 101
        // bytes end the loop and are refused. One step is at most 1 MiB.
        const QByteArray more = file.read(std::min<qint64>(limit + 1 - bytes.size(), 1 << 20));
        // Without this, a read that gives nothing while the end is not reported would loop
        // forever.
        if (more.isEmpty())
            break;
        bytes += more;
    }
    if (file.error() != QFileDevice::NoError || bytes.size() > limit)
        return std::nullopt;
    return bytes;
}

// An unreadable file and one that does not decode give the same empty result; a caller that must
// tell them apart needs readBytes() and decode() separately.
std::optional<SavedShow> read(const QString &path)
{
    const auto bytes = readBytes(path);
    return bytes ? decode(*bytes) : std::nullopt;
}

bool write(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and puts it in place of the target only in commit(), so
    // a write that fails midway leaves the old show as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        // After cancelWriting(), commit() discards the temporary file instead of installing it.
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

// Three outcomes: an empty array when there is no file, none when it is there but cannot be read
// or is too large, otherwise the 16-byte digest. An empty file has a digest too, so it is not
// mistaken for a missing one.
std::optional<QByteArray> md5Of(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxFileSize)
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result();
}

Guarded writeOver(const QString &path, const QByteArray &bytes, const QByteArray &expectedMd5)
{
    const auto now = md5Of(path);
    // A file that is there but cannot be read may hold anything, so it is left alone.
    if (!now)
        return Guarded::Failed;
    // A file that is gone holds nothing to lose; one with other bytes is someone else's.
    if (!now->isEmpty() && *now != expectedMd5)
        return Guarded::ChangedElsewhere;
    // Reached when the file is missing or still has the expected bytes. A caller that expects no
    // file passes an empty MD5, and any file found then counts as changed elsewhere.
    return write(path, bytes) ? Guarded::Written : Guarded::Failed;
}

// Must not run while a save to `path` is under way: the temporary file of that save has the same
// form of name as a leftover.
int removeInterruptedWrites(const QString &path)
{
    const QFileInfo info(path);
    QDir dir = info.dir();
    // The wildcard below lets any six characters through; this keeps only letters, as QSaveFile
    // uses them. For show.json it matches show.json.aBcDeF but not show.json.123456. The file name
    // is escaped so that its dots match only dots.
    const QRegularExpression leftover(QStringLiteral("^") + QRegularExpression::escape(info.fileName())
                                      + QStringLiteral("\\.[A-Za-z]{6}$"));
    int removed = 0;
    const QStringList names = dir.entryList({info.fileName() + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        if (leftover.match(name).hasMatch() && dir.remove(name))
            ++removed;
    }
    return removed;
}

qint64 stamp()
{
    return QDateTime::currentSecsSinceEpoch();
}

// The form for damaged files: show.json with stamp 1000 gives show.defekt-1000.json in the same
// folder.
QString backupPath(const QString &path, qint64 stamp)
{
    return backupPath(path, QStringLiteral("defekt"), stamp);
}

QString backupPath(const QString &path, const QString &word, qint64 stamp)
{
    // completeBaseName() cuts only the last suffix, so a.b.json keeps a.b in the backup's name.
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + QLatin1Char('.') + word + QLatin1Char('-')
                               + QString::number(stamp) + QStringLiteral(".json"));
}

bool backUp(const QString &path, qint64 stamp)
{
    const QString target = backupPath(path, stamp);
    // QFile::copy() does not overwrite, so false can mean that the target exists already or that
    // the copy failed; the comparison below tells which.
    if (QFile::copy(path, target))
        return true;
    // Two damaged starts within one second: the first backup already holds these bytes.
    QFile a(path);
    QFile b(target);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        return false;
    if (a.size() != b.size())
        return false;
    // The sizes are equal here, so both files are compared in step, 64 KiB at a time.
    while (!a.atEnd()) {
        if (a.read(1 << 16) != b.read(1 << 16))
            return false;
    }
    // A failed read gives empty data, which could pass for equal when both files fail; only two
    // reads without error count as a backup.
    return a.error() == QFileDevice::NoError && b.error() == QFileDevice::NoError;
}

bool mergeRolavoTest(const QString &dir, const QString &mainPath)
{
    const QDir folder(dir);
    const QString test = folder.filePath(QStringLiteral("show-rolavotest.json"));
    if (!QFileInfo::exists(test))
        return false;
    // One stamp for both renames, so the two files set aside by one merge can be matched by name.
    const QString s = QString::number(stamp());
    // The main file has to be moved away first, because QFile::copy() does not replace an existing
    // target.
    if (QFileInfo::exists(mainPath))
        QFile::rename(mainPath,
                      folder.filePath(QStringLiteral("show.vor-zusammenfuehrung-") + s + QStringLiteral(".json")));
    QFile::copy(test, mainPath);
    // With the test file under this name, the next call finds nothing to merge and returns false
    // at the top.
    QFile::rename(test, folder.filePath(QStringLiteral("show-rolavotest.uebernommen-") + s + QStringLiteral(".json")));
    return true;
}

} // namespace ShowFile
