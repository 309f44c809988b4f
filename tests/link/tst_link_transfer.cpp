/*
 * Plays the switcher's side of a still upload against the core and checks the commands sent, the
 * operator's messages and the log. The fixture feeds packets in and reads output back; each read
 * also takes what it returns, so a check sees just what came since the last one. The normal path
 * runs LOCK, LKOB, FTSD, FTCD, FTFD with FTDa chunks, FTDC and the unlock; errors, timeouts and a
 * reconnect branch off it. Tests step the clock by hand, so limits are checked at their edge. One
 * test drives StillTransfer directly, without the core around it.
 */
#include "CoreFixture.h"
#include "StillTransfer.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// The command blocks inside the reliable packets the core sent.
wire::Commands sentCommands(const QList<QByteArray> &datagrams)
{
    wire::Commands out;
    for (const QByteArray &d : datagrams) {
        // Packets without the reliable flag are left out, so a check for "nothing sent" is not
        // disturbed by them.
        if (!(wire::flags(d) & wire::FlagReliable))
            continue;
        // The command blocks start behind the 12-byte packet header.
        int a = 12;
        while (a + 8 <= d.size()) {
            // The length includes the block's own 8-byte head, with the code at offset 4. A LOCK
            // with its 4-byte body has length 12: mid takes 12 - 8 = 4 bytes, and the next block
            // starts 12 bytes further on.
            const int len = wire::u16(d, a);
            out.append({d.mid(a + 4, 4), d.mid(a + 8, len - 8)});
            a += len;
        }
    }
    return out;
}

// A grant of 10 bytes: the id at offset 0, the largest chunk at 6, the number of chunks at 8. The
// four zero bytes keep the last two fields in place.
QByteArray ftcd(quint16 id, quint16 maxChunk, quint16 count)
{
    QByteArray b;
    wire::appendU16(b, id);
    b.append(4, '\0');
    wire::appendU16(b, maxChunk);
    wire::appendU16(b, count);
    return b;
}

// The error code is one byte at offset 2, so codes from 0 to 255 fit.
QByteArray ftde(quint16 id, int code)
{
    QByteArray b;
    wire::appendU16(b, id);
    b.append(char(code));
    b.append('\0');
    return b;
}

QByteArray idOnly(quint16 id)
{
    QByteArray b;
    wire::appendU16(b, id);
    b.append(2, '\0');
    return b;
}

// The length is given because the literal starts with a NUL; without it the array would be empty.
const QByteArray Lock("\x00\x00\x01\x00", 4);
const QByteArray Unlock("\x00\x00\x00\x00", 4);

// An upload update with its message in the operator's words.
struct Published
{
    // Two levels keep two cases apart: an empty outer optional means the update leaves the
    // progress alone, a set outer with an empty inner one means the progress is taken away. 0.0 to
    // 1.0 is the share sent.
    std::optional<std::optional<double>> progress;
    std::optional<QString> message;
    std::optional<bool> failed;
    // Lets QCOMPARE check whole lists of updates at once.
    friend bool operator==(const Published &, const Published &) = default;
};

// The session must stand before fromSwitcher is used, either through start and startAndLock or by
// calling establish directly, because its packets carry the session id 0x8001.
struct TransferFixture : CoreFixture
{
    quint16 remote = 1;                   // the switcher numbers its packets from 1
    // Logged in decimal, as 4660.
    static constexpr quint16 Id = 0x1234; // the fixture's draw

    // The switcher acknowledges everything sent so far, then sends its blocks.
    void fromSwitcher(const wire::Commands &commands)
    {
        feed(ackOf(0x8001, core.lastPacketId()));
        // The number goes up with each call, so the core sees a new packet and not a repeat of the
        // last one.
        feed(packet(0x8001, remote++, commands));
    }
    // Taking the datagrams empties the list: two calls in a row give the new commands and then
    // nothing.
    wire::Commands sent() { return sentCommands(datagrams()); }
    QStringList uploadLogs() { return logs().filter(QRegularExpression(QStringLiteral("^upload: "))); }
    QList<Published> uploads()
    {
        QList<Published> out;
        for (const auto &u : take<LinkCore::Upload>()) {
            const UploadUpdate &v = u.update;
            // Turns the message into its text here, so that tests compare the sentence the
            // operator reads and not the message's parts.
            out.append({v.progress, v.message ? std::optional(uploadMessageText(*v.message)) : std::nullopt, v.failed});
        }
        return out;
    }
    // The slot counts from 0 here and on the wire, while the operator's text counts from 1: slot 2
    // is "Platz 3".
    void start(const QByteArray &data, int slot = 2, const QString &name = QStringLiteral("Logo"))
    {
        establish();
        core.startUpload(data, QByteArray(16, '\xAB'), slot, name, 1, now);
    }
    void startAndLock(const QByteArray &data)
    {
        start(data);
        fromSwitcher({{"LKOB", {}}});
        // Drops the LOCK, the FTSD and the first message, so a test starts with the transfer
        // waiting for its first grant.
        clear();
    }
};

} // namespace

Q_DECLARE_METATYPE(UploadMessage)

class LinkTransferTest : public QObject
{
    Q_OBJECT

private slots:
    void fullHandshake()
    {
        TransferFixture f;
        const QByteArray data(10000, '\x5A');
        f.start(data);
        QCOMPARE(f.uploadLogs(), QStringList{QStringLiteral("upload: lock pool, 10000 bytes → slot 2")});
        QCOMPARE(f.sent(), (wire::Commands{{"LOCK", Lock}}));

        f.fromSwitcher({{"LKOB", {}}});
        const wire::Commands announce = f.sent();
        QCOMPARE(announce.size(), 1);
        QCOMPARE(announce[0].code, QByteArray("FTSD"));
        // In order: id 12 34, slot 2 at offset 6, the size 00 00 27 10 = 10000 at offset 8, and
        // the mode 1 at offset 12.
        QCOMPARE(announce[0].body.toHex(' '), QByteArray("12 34 00 00 00 00 00 02 00 00 27 10 00 01 00 00"));
        QCOMPARE(f.uploadLogs(), QStringList{QStringLiteral("upload: FTSD id 4660 slot 2 size 10000 mode 1")});
        QCOMPARE(f.uploads(), (QList<Published>{{std::nullopt, QStringLiteral("Übertrage Bild …"), std::nullopt}}));

        // Grants 20 chunks although 8 are enough, and adds six bytes behind the known fields,
        // which must not disturb the reading of them.
        f.fromSwitcher({{"FTCD", ftcd(TransferFixture::Id, 1364, 20) + QByteArray(6, '\x01')}});
        const wire::Commands chunks = f.sent();
        QCOMPARE(chunks.size(), 1 + 8);
        QCOMPARE(chunks[0].code, QByteArray("FTFD"));
        const QByteArray &desc = chunks[0].body;
        // 2 bytes id + 64 name + 128 zeros + 16 hash + 2 zeros = 212.
        QCOMPARE(desc.size(), 212);
        QCOMPARE(desc.left(2), QByteArray("\x12\x34"));
        QCOMPARE(desc.mid(2, 64), QByteArray("Logo").leftJustified(64, '\0'));
        QCOMPARE(desc.mid(66, 128), QByteArray(128, '\0'));
        QCOMPARE(desc.mid(194, 16), QByteArray(16, '\xAB'));
        QCOMPARE(desc.mid(210, 2), QByteArray(2, '\0'));
        QByteArray received;
        for (int i = 1; i <= 8; ++i) {
            QCOMPARE(chunks[i].code, QByteArray("FTDa"));
            const int len = wire::u16(chunks[i].body, 2);
            // A limit of 1364 leaves 1360 bytes of data per chunk: 7 × 1360 = 9520, and the eighth
            // carries the remaining 480.
            QCOMPARE(len, i < 8 ? 1360 : 480);
            QCOMPARE(chunks[i].body.size(), 4 + len);
            // The data follows the id and the length, two bytes each.
            received += chunks[i].body.mid(4);
        }
        QCOMPARE(received, data);
        // Full progress means that all data has been sent; the upload still runs until FTDC
        // confirms it.
        QCOMPARE(f.uploads().last().progress, std::optional<std::optional<double>>(1.0));

        f.fromSwitcher({{"FTDC", idOnly(TransferFixture::Id)}});
        QCOMPARE(f.uploadLogs(), QStringList{QStringLiteral("upload: complete")});
        // The pool is given back on success too, in the same step as the final message.
        QCOMPARE(f.sent(), (wire::Commands{{"LOCK", Unlock}}));
        const auto done = f.uploads();
        QCOMPARE(done.size(), 1);
        // Outer set, inner empty: the progress is taken away, not left at 1.0.
        QCOMPARE(done[0].progress, std::optional<std::optional<double>>(std::optional<double>()));
        QCOMPARE(done[0].message, QStringLiteral("Bild „Logo“ ist im Media Pool (Platz 3)"));
        QCOMPARE(done[0].failed, false);
        QVERIFY(!f.core.uploadRunning());
    }

    // The chunk is the limit less 4 bytes, rounded down to a multiple of 8 and kept between 8 and
    // 1360. 1363 gives 1359, so 1352; 11 gives 7, which would round to 0 and is raised to 8; 65535
    // is held at 1360.
    void chunkSize_data()
    {
        QTest::addColumn<int>("maxChunk");
        QTest::addColumn<int>("chunk");
        QTest::newRow("1363") << 1363 << 1352;
        QTest::newRow("1364") << 1364 << 1360;
        QTest::newRow("65535") << 65535 << 1360;
        QTest::newRow("100") << 100 << 96;
        QTest::newRow("12") << 12 << 8;
        QTest::newRow("11") << 11 << 8;
        QTest::newRow("0") << 0 << 8;
    }
    void chunkSize()
    {
        QFETCH(int, maxChunk);
        QFETCH(int, chunk);
        TransferFixture f;
        // More data than the largest chunk, so the chunk's length comes from the limit and not
        // from the end of the data.
        f.startAndLock(QByteArray(5000, 'x'));
        f.fromSwitcher({{"FTCD", ftcd(TransferFixture::Id, quint16(maxChunk), 1)}});
        const wire::Commands sent = f.sent();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(int(wire::u16(sent[1].body, 2)), chunk);
    }

    // Five chunks of data against grants of 0, 2 and 9: a grant sends at most its count, and the
    // next one carries on where the last stopped, so 0, 2 and then the remaining 3 go out.
    void grantsAreRespected()
    {
        TransferFixture f;
        f.startAndLock(QByteArray(1360 * 5, 'x'));
        f.fromSwitcher({{"FTCD", ftcd(TransferFixture::Id, 1364, 0)}}); // no chunk yet
        QCOMPARE(f.sent().size(), 1);                                   // the description only
        QCOMPARE(f.uploads().last().progress, std::optional<std::optional<double>>(0.0));
        f.fromSwitcher({{"FTCD", ftcd(TransferFixture::Id, 1364, 2)}});
        QCOMPARE(f.sent().size(), 2);                                       // no second description
        f.fromSwitcher({{"FTCD", ftcd(TransferFixture::Id + 1, 1364, 2)}}); // another transfer
        QCOMPARE(f.sent().size(), 0);
        f.fromSwitcher({{"FTCD", ftcd(TransferFixture::Id, 1364, 9)}});
        QCOMPARE(f.sent().size(), 3); // stops at the end of the data
    }

    void longNamesAreCut()
    {
        TransferFixture f;
        f.establish();
        const QString name = QString(62, u'a') + QStringLiteral("ä"); // byte 63 is inside "ä"
        f.core.startUpload(QByteArray(8, 'x'), QByteArray(3, '\x01'), 0, name, 7, f.now);
        f.fromSwitcher({{"LKOB", {}}});
        f.clear();
        f.fromSwitcher({{"FTCD", ftcd(TransferFixture::Id, 1364, 1)}});
        const QByteArray desc = f.sent().value(0).body;
        // 62 letters and the two bytes of "ä" make 64, but the last byte of the field stays NUL.
        // The cut counts bytes, not characters: c3 is kept, and the a4 behind it gives way to the
        // NUL.
        QCOMPARE(desc.mid(2, 64), QByteArray(62, 'a') + QByteArray("\xc3\x00", 2));
        QCOMPARE(desc.mid(194, 16), QByteArray("\x01\x01\x01").leftJustified(16, '\0')); // short hash
    }

    // The first three errors with code 1 each lead to a new FTSD after half a second, under the
    // lock already held; the fourth ends the upload.
    void errorOneRetriesThreeTimes()
    {
        TransferFixture f;
        f.startAndLock(QByteArray(100, 'x'));
        for (int attempt = 1; attempt <= 3; ++attempt) {
            f.fromSwitcher({{"FTDE", ftde(TransferFixture::Id, 1)}});
            QCOMPARE(f.uploadLogs(), QStringList{QStringLiteral("upload: error 1")});
            f.run(450ms);
            QVERIFY(f.sent().isEmpty()); // not before 0.5 s
            f.run(100ms);
            const wire::Commands again = f.sent();
            QCOMPARE(again.size(), 1);
            QCOMPARE(again[0].code, QByteArray("FTSD"));
            // The operator hears nothing of a retry; only the log names the error.
            QVERIFY(f.uploads().isEmpty());
            f.clear();
        }
        f.fromSwitcher({{"FTDE", ftde(TransferFixture::Id, 1)}});
        const auto end = f.uploads();
        QCOMPARE(end.size(), 1);
        QCOMPARE(end[0].message, QStringLiteral("Mischer hat die Übertragung abgelehnt (Fehler 1)"));
        QCOMPARE(end[0].failed, true);
        QCOMPARE(f.sent(), (wire::Commands{{"LOCK", Unlock}}));
    }

    // Codes other than 1 are not retried; 5 stands for them here.
    void otherErrorEndsAtOnce()
    {
        TransferFixture f;
        f.startAndLock(QByteArray(100, 'x'));
        f.fromSwitcher({{"FTDE", ftde(TransferFixture::Id, 5)}});
        QCOMPARE(f.uploads().value(0).message, QStringLiteral("Mischer hat die Übertragung abgelehnt (Fehler 5)"));
        QVERIFY(!f.core.uploadRunning());
    }

    // Waiting for the lock has a shorter limit than waiting for an answer once the lock is held,
    // and each has its own sentence.
    void timeouts_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<int>("quietMs");
        QTest::addColumn<QString>("message");
        QTest::newRow("no lock") << false << 4000
                                 << "Media Pool ist gesperrt – evtl. lädt gerade die ATEM Software Control";
        QTest::newRow("no answer") << true << 10000 << "Mischer antwortet nicht mehr – Bild nicht übertragen";
    }
    void timeouts()
    {
        QFETCH(bool, locked);
        QFETCH(int, quietMs);
        QFETCH(QString, message);
        TransferFixture f;
        if (locked)
            f.startAndLock(QByteArray(100, 'x'));
        else
            f.start(QByteArray(100, 'x'));
        f.clear();
        // Keep the session alive with empty packets that say nothing about the transfer.
        for (int t = 0; t < quietMs; t += 50) {
            f.run(50ms);
            // These packets must not count as transfer activity, or the timeout would never come.
            f.fromSwitcher({});
        }
        QVERIFY(f.core.uploadRunning()); // exactly at the limit: still running
        f.run(50ms);
        const auto end = f.uploads();
        QCOMPARE(end.size(), 1);
        QCOMPARE(end[0].message, message);
        QCOMPARE(end[0].failed, true);
        // The unlock goes out in the "no lock" row too, where the lock was asked for but LKOB
        // never came.
        QCOMPARE(f.sent(), (wire::Commands{{"LOCK", Unlock}}));
    }

    void newSocketEndsTransferWithoutUnlock()
    {
        TransferFixture f;
        f.startAndLock(QByteArray(100, 'x'));
        f.core.connectTo(QStringLiteral("127.0.0.1"), f.now);
        const auto end = f.uploads();
        QCOMPARE(end.size(), 1);
        QCOMPARE(end[0].message, QStringLiteral("Verbindung unterbrochen – Bild nicht übertragen"));
        QCOMPARE(end[0].failed, true);
        // No unlock goes out on reconnect, in contrast to the other ways an upload fails here.
        QVERIFY(f.sent().isEmpty());
    }

    // An LKOB that no upload is waiting for is answered with an unlock, so the pool does not stay
    // locked for nothing.
    void lockWithoutTransferIsReleased()
    {
        TransferFixture f;
        f.establish();
        f.fromSwitcher({{"LKOB", {}}});
        QCOMPARE(f.sent(), (wire::Commands{{"LOCK", Unlock}}));
    }

    void secondRequestIsDropped()
    {
        TransferFixture f;
        f.start(QByteArray(100, 'x'));
        f.clear();
        // Comes while the first upload still waits for its lock. The different slot, 9, would show
        // if it replaced the first.
        f.core.startUpload(QByteArray(5, 'y'), {}, 9, QStringLiteral("B"), 1, f.now);
        QVERIFY(f.sent().isEmpty());
        f.fromSwitcher({{"LKOB", {}}});
        QCOMPARE(wire::u16(f.sent().value(0).body, 6), quint16(2)); // still the first slot
    }

    // After error 1 the transfer starts over: the next grant brings the description
    // again and the data from its first byte, not from where the failed attempt stopped.
    void retryStartsFromTheFirstByte()
    {
        StillTransfer t;
        StillTransfer::Time now{};
        const auto sent = [&t] {
            wire::Commands out;
            // Taking the output empties it, so each call of sent gives the commands since the last
            // one; outputs other than Send are dropped.
            for (auto &o : t.takeOutput())
                if (auto *s = std::get_if<StillTransfer::Send>(&o))
                    out += s->commands;
            return out;
        };
        QByteArray data(3000, 'a');
        // Marks the first byte. A retry that went on at byte 1360 would carry an 'a' there.
        data[0] = 'F';
        t.start(7, data, QByteArray(16, '\x01'), 0, QStringLiteral("Logo"), 1, now);
        t.handle("LKOB", {}, now);
        t.handle("FTCD", ftcd(7, 1364, 1), now);
        QCOMPARE(sent().size(), 4); // LOCK, FTSD, FTFD and one chunk
        t.handle("FTDE", ftde(7, 1), now);
        // The delay is checked on both sides: nothing 1 ms before it, the new FTSD exactly at it.
        t.tick(now + StillTransfer::RetryDelay - 1ms);
        QVERIFY(sent().isEmpty());
        t.tick(now + StillTransfer::RetryDelay);
        QCOMPARE(sent().value(0).code, QByteArray("FTSD"));
        t.handle("FTCD", ftcd(7, 1364, 1), now + 600ms);
        const wire::Commands again = sent();
        QCOMPARE(again.size(), 2);
        QCOMPARE(again[0].code, QByteArray("FTFD"));
        QCOMPARE(again[1].body.mid(4, 1), QByteArray("F"));
        // The attempt counts as activity from its grant: quiet 10 s after it, not before.
        t.tick(now + 600ms + StillTransfer::TransferTimeout);
        // The limit itself still counts as running; one millisecond more ends the transfer.
        QVERIFY(t.running());
        t.tick(now + 601ms + StillTransfer::TransferTimeout);
        QVERIFY(!t.running());
    }

    // The operator's sentences, word for word; a name is inserted as it is.
    void wording_data()
    {
        QTest::addColumn<UploadMessage>("message");
        QTest::addColumn<QString>("text");
        QTest::newRow("locking") << UploadMessage{UploadMessage::locking} << "Media Pool wird gesperrt …";
        QTest::newRow("stored") << UploadMessage::storedAs(QStringLiteral("Logo"), 0)
                                << "Bild „Logo“ ist im Media Pool (Platz 1)";
        // The name holds placeholders of its own. Filling the text in one argument after another
        // would replace them too, and the place number would land inside the name.
        QTest::newRow("name with %2") << UploadMessage::storedAs(QStringLiteral("50%2 %1"), 19)
                                      << "Bild „50%2 %1“ ist im Media Pool (Platz 20)";
        QTest::newRow("rejected") << UploadMessage::rejectedWith(255)
                                  << "Mischer hat die Übertragung abgelehnt (Fehler 255)";
    }
    void wording()
    {
        QFETCH(UploadMessage, message);
        QFETCH(QString, text);
        QCOMPARE(uploadMessageText(message), text);
    }
};

QTEST_GUILESS_MAIN(LinkTransferTest)
#include "tst_link_transfer.moc"
