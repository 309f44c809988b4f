/*
 * Turns a received datagram into commands plus German drop reasons, and tally state into OSC
 * messages to send. decodePacket checks the size, walk unpacks nested bundles, and decodeMessage
 * adds each message's outcome to one shared Walk, so a bad element does not cost the commands
 * decoded before it. The parsers for sender and target lists refuse the whole text at its first
 * bad entry. Subscribers and DropLog keep state between calls but read no clock: the caller passes
 * nowMs, and the times given to one instance must come from the same clock.
 */
#include "OscRules.h"

#include <lo/lo_lowlevel.h>

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <vector>

namespace osc {

namespace {

// The length is spelled out because the closing NUL is part of the tag; a construction that stops
// at the first NUL would compare seven bytes only.
const QByteArray bundleTag("#bundle\0", 8);

// IPv4 written out in full: the short forms inet_aton takes ("192.168.10" is
// 192.168.0.10) are a typo far more often than meant.
bool shortIPv4(const QString &entry)
{
    const QString address = entry.section(u'/', 0, 0);
    return !address.contains(u':') && address.count(u'.') != 3;
}

// Only what addresses and prefixes are written with: the address parser below stops at
// the first NUL and forgives other oddities, which must not pass as an entry.
bool addressCharacters(const QString &text, bool slash)
{
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [slash](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u'.'
               || c == u':' || (slash && c == u'/');
    });
}

// Gives an address with its prefix length. A single address gets the full length, 32 or 128, so
// the subnet test in allows() matches exactly that host. "localhost" is exempt from the character
// test, which its letters would fail; "localhost/8" is not exempt and is refused.
std::optional<QPair<QHostAddress, int>> parseEntry(const QString &entry)
{
    if (entry.compare(u"localhost", Qt::CaseInsensitive) != 0 && (!addressCharacters(entry, true) || shortIPv4(entry)))
        return std::nullopt;
    if (entry.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return qMakePair(QHostAddress(QHostAddress::LocalHost), 32);
    if (entry.contains(u'/')) {
        const auto net = QHostAddress::parseSubnet(entry);
        if (net.first.isNull() || net.second < 0)
            return std::nullopt;
        return net;
    }
    QHostAddress a;
    if (!a.setAddress(entry))
        return std::nullopt;
    return qMakePair(a, a.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128);
}

// An IPv4 sender seen through a dual-stack socket ("::ffff:10.0.0.1") as plain IPv4.
QHostAddress plain(const QHostAddress &a)
{
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : a;
}

// One per datagram, passed by reference through the recursion: the budget counts the messages of
// all nested bundles together, not per bundle.
struct Walk
{
    Decoded out;
    int budget = maxMessagesPerPacket;
    bool overBudget = false;
};

// An argument that says press (true) or release (false); none when it says neither.
std::optional<bool> pressArgument(const char *types, lo_arg **argv, QString *why)
{
    const QByteArray t(types ? types : "");
    if (t.isEmpty())
        return true;
    // Beyond this check there is exactly one type tag, which is what makes reading argv[0] below
    // valid.
    if (t.size() > 1) {
        *why = QStringLiteral("mehr als ein Argument (,%1)").arg(printable(t));
        return std::nullopt;
    }
    double v = 0;
    if (t == "i")
        v = argv[0]->i;
    else if (t == "f")
        v = argv[0]->f;
    else {
        *why = QStringLiteral("Argument vom Typ ,%1 statt int oder float").arg(printable(t));
        return std::nullopt;
    }
    // The comparison is exact: 0.5 is neither press nor release. NaN compares unequal to both and
    // so ends in the reason below as well.
    if (v == 1.0)
        return true;
    if (v == 0.0)
        return false;
    *why = QStringLiteral("Argument %1 ist weder 1 noch 0")
               .arg(std::isfinite(v) ? QString::number(v) : QStringLiteral("NaN/∞"));
    return std::nullopt;
}

// A decimal number from 1 without sign or spaces; none otherwise.
std::optional<int> sceneNumber(const QByteArray &text)
{
    // Six digits at most keep n at 999999 or below, so the sum cannot overflow an int. Leading
    // zeros pass, "007" being 7, while "000" fails the final test for at least 1.
    if (text.isEmpty() || text.size() > 6)
        return std::nullopt;
    int n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n >= 1 ? std::optional<int>(n) : std::nullopt;
}

void decodeMessage(const QByteArray &bytes, Walk &w)
{
    // The budget is charged before parsing, so malformed messages use it up too. The 65th message
    // adds the one reason and sets overBudget, which ends the loops in walk at every depth.
    if (w.budget <= 0) {
        if (!w.overBudget)
            w.out.dropped.append(QStringLiteral("mehr als %1 Nachrichten in einem Paket").arg(maxMessagesPerPacket));
        w.overBudget = true;
        return;
    }
    --w.budget;
    // liblo reads from a buffer of its own; the datagram stays untouched.
    std::vector<char> buffer(bytes.cbegin(), bytes.cend());
    int result = 0;
    lo_message m = buffer.empty() ? nullptr : lo_message_deserialise(buffer.data(), buffer.size(), &result);
    const char *pathText = m ? lo_get_path(buffer.data(), ssize_t(buffer.size())) : nullptr;
    // This early exit has to free m itself; every branch further down runs on to the single free
    // at the end.
    if (!m || !pathText) {
        if (m)
            lo_message_free(m);
        w.out.dropped.append(QStringLiteral("kein gültiges OSC-Paket"));
        return;
    }
    const QByteArray path(pathText);
    const char *types = lo_message_get_types(m);
    lo_arg **argv = lo_message_get_argv(m);
    // Both texts go into one arg() call, which fills the placeholders in a single pass. With
    // chained calls a "%2" inside the first text would be taken for a placeholder.
    const auto drop = [&](const QString &why) {
        w.out.dropped.append(QStringLiteral("%1 an „%2“").arg(why, printable(path)));
    };

    const QList<QByteArray> parts = path.split('/');
    Command c;
    c.path = path;
    QString why;
    // The leading slash yields an empty first part: "/orvella/scene/3/fire" splits into "",
    // "orvella", "scene", "3", "fire", five parts, and the id form into six. The size test must
    // come first, since at() needs a valid index.
    const bool fireShape = parts.size() >= 5 && parts.at(0).isEmpty() && parts.at(1) == "orvella"
                           && parts.at(2) == "scene" && parts.last() == "fire";
    if (fireShape && parts.size() == 5) {
        const auto n = sceneNumber(parts.at(3));
        if (!n) {
            drop(QStringLiteral("keine Szenennummer"));
        } else if (const auto press = pressArgument(types, argv, &why)) {
            c.kind = Command::Kind::fireNumber;
            c.number = *n;
            c.press = *press;
            w.out.commands.append(c);
        } else {
            drop(why);
        }
    } else if (fireShape && parts.size() == 6 && parts.at(3) == "id") {
        const QByteArray text = parts.at(4);
        // The length of 36 admits just the plain hyphenated form; with braces it would be 38. The
        // all-zero id is refused together with unreadable text, as both are null.
        const QUuid id = text.size() == 36 ? QUuid::fromString(QLatin1String(text)) : QUuid();
        if (id.isNull()) {
            drop(QStringLiteral("keine Szenen-ID"));
        } else if (const auto press = pressArgument(types, argv, &why)) {
            c.kind = Command::Kind::fireId;
            c.id = id;
            c.press = *press;
            w.out.commands.append(c);
        } else {
            drop(why);
        }
    } else if (path == "/orvella/subscribe") {
        const QByteArray t(types ? types : "");
        c.kind = Command::Kind::subscribe;
        // Without an argument port stays 0, which stands for the sender's own port. A given 0 is
        // refused, and so is a float such as 9000.0.
        if (t.isEmpty()) {
            w.out.commands.append(c);
        } else if (t == "i" && argv[0]->i >= 1 && argv[0]->i <= 65535) {
            c.port = quint16(argv[0]->i);
            w.out.commands.append(c);
        } else {
            drop(QStringLiteral("Antwortport muss ein int von 1 bis 65535 sein"));
        }
    } else {
        drop(QStringLiteral("unbekannte Adresse"));
    }
    // types and argv point into m, so it may be released only after the branches above have
    // finished with them.
    lo_message_free(m);
}

// The datagram itself is depth 0, so bundles at depths 0 to 3 are opened and one at depth 4 is
// dropped. A plain message is recognised before the depth check and is still decoded at depth 4.
void walk(const QByteArray &bytes, int depth, Walk &w)
{
    if (!bytes.startsWith(bundleTag)) {
        decodeMessage(bytes, w);
        return;
    }
    if (depth >= maxBundleDepth) {
        w.out.dropped.append(QStringLiteral("Bündel zu tief verschachtelt"));
        return;
    }
    // "#bundle\0", an 8-byte time tag, then elements: a big-endian int32 size and that
    // many bytes, a message or a bundle, each a multiple of 4.
    if (bytes.size() < 16) {
        w.out.dropped.append(QStringLiteral("Bündel unvollständig"));
        return;
    }
    // Elements begin after the 8-byte tag and the 8-byte time tag. A bundle of exactly 16 bytes is
    // empty and gives neither a command nor a reason.
    qsizetype pos = 16;
    while (pos < bytes.size() && !w.overBudget) {
        if (bytes.size() - pos < 4) {
            w.out.dropped.append(QStringLiteral("Bündel unvollständig"));
            return;
        }
        const qint32 length = qFromBigEndian<qint32>(bytes.constData() + pos);
        pos += 4;
        // The length comes from the sender and is checked before any use. In a 44-byte bundle pos
        // is 20 after the first size, so 24 fits and 28 does not. Comparing with the remainder
        // avoids adding an unchecked length to pos. After a wrong length the next element cannot
        // be found, so this bundle ends here, while an enclosing one goes on.
        if (length <= 0 || length % 4 != 0 || length > bytes.size() - pos) {
            w.out.dropped.append(QStringLiteral("Bündelelement mit falscher Länge"));
            return;
        }
        walk(bytes.mid(pos, length), depth + 1, w);
        pos += length;
    }
}

// Takes over m and frees it, so callers must not use it afterwards. An empty array means that
// serialising failed.
QByteArray serialise(lo_message m, const QByteArray &path)
{
    QByteArray out;
    if (!m)
        return out;
    // The length covers padded path, type tags and arguments: "/orvella/scene/3/fire" with one int
    // is 24 + 4 + 4 = 32 bytes.
    size_t size = lo_message_length(m, path.constData());
    out.resize(qsizetype(size));
    if (!lo_message_serialise(m, path.constData(), out.data(), &size))
        out.clear();
    lo_message_free(m);
    return out;
}

QByteArray sceneLivePath(int number)
{
    return "/orvella/scene/" + QByteArray::number(number) + "/live";
}

} // namespace

// ---------------------------------------------------------------- AllowList

AllowList::AllowList()
{
    m_nets = {qMakePair(QHostAddress(QStringLiteral("127.0.0.0")), 8),
              qMakePair(QHostAddress(QHostAddress::LocalHostIPv6), 128)};
}

std::optional<AllowList> AllowList::parse(const QString &text, QString *bad)
{
    AllowList list;
    QList<QPair<QHostAddress, int>> nets;
    for (const QString &raw : text.split(u',')) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty())
            continue;
        const auto net = parseEntry(entry);
        if (!net) {
            if (bad)
                *bad = entry;
            return std::nullopt;
        }
        nets.append(*net);
    }
    if (!nets.isEmpty())
        list.m_nets = nets;
    return list;
}

bool AllowList::allows(const QHostAddress &sender) const
{
    const QHostAddress a = plain(sender);
    return std::any_of(m_nets.cbegin(), m_nets.cend(), [&a](const auto &net) { return a.isInSubnet(net); });
}

bool AllowList::loopbackOnly() const
{
    return std::all_of(m_nets.cbegin(), m_nets.cend(), [](const auto &net) {
        const bool v4 = net.first.protocol() == QAbstractSocket::IPv4Protocol;
        return net.first.isLoopback() && (v4 ? net.second >= 8 : net.second == 128);
    });
}

bool AllowList::hasIPv4() const
{
    return std::any_of(m_nets.cbegin(), m_nets.cend(),
                       [](const auto &net) { return net.first.protocol() == QAbstractSocket::IPv4Protocol; });
}

QString AllowList::text() const
{
    QStringList parts;
    for (const auto &[address, prefix] : m_nets) {
        const int full = address.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128;
        parts.append(prefix == full ? address.toString() : address.toString() + u'/' + QString::number(prefix));
    }
    return parts.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------- messages

Decoded decodePacket(const QByteArray &datagram)
{
    Walk w;
    // An oversized datagram gives one reason and no commands; exactly 4096 bytes still pass.
    if (datagram.size() > maxDatagramBytes) {
        w.out.dropped.append(QStringLiteral("Paket größer als %1 Byte").arg(maxDatagramBytes));
        return w.out;
    }
    walk(datagram, 0, w);
    return w.out;
}

QByteArray encodeMessage(const QByteArray &path, const QList<int> &ints)
{
    lo_message m = lo_message_new();
    for (const int v : ints)
        lo_message_add_int32(m, v);
    return serialise(m, path);
}

QByteArray encodeMessage(const QByteArray &path, const QString &word)
{
    lo_message m = lo_message_new();
    lo_message_add_string(m, word.toUtf8().constData());
    return serialise(m, path);
}

// ---------------------------------------------------------------- tally

QList<QByteArray> tallyMessages(const Tally &now)
{
    QList<QByteArray> out;
    // Scenes that are not live are sent too, as 0, because the receiver has no earlier state to
    // compare with. Index 0 goes out as scene 1.
    for (qsizetype i = 0; i < now.sceneLive.size(); ++i)
        out.append(encodeMessage(sceneLivePath(int(i + 1)), QList<int>{now.sceneLive.at(i) ? 1 : 0}));
    out.append(encodeMessage("/orvella/live", QList<int>{now.live}));
    out.append(encodeMessage("/orvella/link", now.link));
    return out;
}

QList<QByteArray> tallyMessages(const Tally &before, const Tally &now)
{
    QList<QByteArray> out;
    // Running to the longer list and reading missing places as false covers added and removed
    // scenes. From three scenes with the third live to two scenes, scene 3 gets a 0; an added
    // scene that is not live gets nothing.
    const qsizetype n = std::max(before.sceneLive.size(), now.sceneLive.size());
    for (qsizetype i = 0; i < n; ++i) {
        const bool was = before.sceneLive.value(i, false);
        const bool is = now.sceneLive.value(i, false);
        if (was != is)
            out.append(encodeMessage(sceneLivePath(int(i + 1)), QList<int>{is ? 1 : 0}));
    }
    if (before.live != now.live)
        out.append(encodeMessage("/orvella/live", QList<int>{now.live}));
    if (before.link != now.link)
        out.append(encodeMessage("/orvella/link", now.link));
    return out;
}

std::optional<QList<Target>> parseTargets(const QString &text, QString *bad)
{
    QList<Target> out;
    for (const QString &raw : text.split(u',')) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty())
            continue;
        QString host;
        QString port;
        if (entry.startsWith(u'[')) {
            // For "[::1]:9000" close is 4, so the host is the 3 characters from index 1 and the
            // port starts at index 6. Without "]:" both stay empty and the entry is refused below.
            const qsizetype close = entry.indexOf(QStringLiteral("]:"));
            if (close > 0) {
                host = entry.mid(1, close - 1);
                port = entry.mid(close + 2);
            }
        } else if (entry.count(u':') == 1) {
            host = entry.section(u':', 0, 0);
            port = entry.section(u':', 1);
        }
        Target t;
        bool ok = false;
        const uint p = port.toUInt(&ok);
        if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
            t.address = QHostAddress(QHostAddress::LocalHost);
        else if (addressCharacters(host, false) && !shortIPv4(host))
            t.address.setAddress(host);
        // A host that failed its checks has left the address null, so bad hosts and bad ports are
        // refused in this one place.
        if (!ok || p < 1 || p > 65535 || t.address.isNull() || t.address.isMulticast()
            || t.address == QHostAddress(QHostAddress::Broadcast)) {
            if (bad)
                *bad = entry;
            return std::nullopt;
        }
        t.port = quint16(p);
        // A repeated target is kept once, so it is not sent everything twice.
        if (!out.contains(t))
            out.append(t);
    }
    return out;
}

// ---------------------------------------------------------------- Subscribers

Subscribers::Result Subscribers::subscribe(const Target &target, qint64 nowMs)
{
    // Renewal is tried before expiry and the limit, so a listed target can extend its time even
    // when all 16 places are taken, and it keeps its position.
    for (auto &[t, until] : m_until) {
        if (t == target) {
            until = nowMs + lifetimeMs;
            return Result::renewed;
        }
    }
    // Ended registrations go before the count, otherwise they would hold places against new
    // senders.
    expire(nowMs);
    if (m_until.size() >= maxCount)
        return Result::full;
    m_until.append(qMakePair(target, nowMs + lifetimeMs));
    return Result::added;
}

void Subscribers::expire(qint64 nowMs)
{
    // The end itself counts as over: registered at 0, an entry is gone at 300000.
    m_until.removeIf([nowMs](const auto &entry) { return entry.second <= nowMs; });
}

QList<Target> Subscribers::targets() const
{
    // Nothing is expired here; ended entries are listed until expire() or a new registration
    // removes them.
    QList<Target> out;
    for (const auto &entry : m_until)
        out.append(entry.first);
    return out;
}

// ---------------------------------------------------------------- DropLog

std::optional<QString> DropLog::drop(const QString &reason, qint64 nowMs)
{
    ++m_total;
    m_lastReason = reason;
    // With drops at 0, 200, 400 and 1000 ms, the first is reported, the next two are held, and the
    // last is reported with "2 weitere".
    if (m_lastLine && nowMs - *m_lastLine < intervalMs) {
        ++m_held;
        return std::nullopt;
    }
    QString line = QStringLiteral("OSC verworfen: ") + reason;
    if (m_held > 0)
        line += QStringLiteral(" (und %1 weitere seit der letzten Meldung)").arg(m_held);
    m_held = 0;
    m_lastLine = nowMs;
    return line;
}

std::optional<QString> DropLog::flush(qint64 nowMs)
{
    // A flushed line also restarts the interval, so a drop shortly after it is held again.
    if (m_held == 0 || (m_lastLine && nowMs - *m_lastLine < intervalMs))
        return std::nullopt;
    // The reason is filled in last because it can carry a sender's text, whose "%1" a later arg()
    // would replace.
    const QString line = QStringLiteral("OSC verworfen: %1 weitere, zuletzt %2").arg(m_held).arg(m_lastReason);
    m_held = 0;
    m_lastLine = nowMs;
    return line;
}

QString printable(const QByteArray &bytes)
{
    QString out;
    for (const char c : bytes.left(64))
        out.append(c >= 0x20 && c < 0x7f ? QChar::fromLatin1(c) : QChar(u'?'));
    if (bytes.size() > 64)
        out.append(u'…');
    return out;
}

} // namespace osc
