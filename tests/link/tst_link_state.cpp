/*
 * Qt Test cases that pin how switcher messages become a mirrored state and which commands a scene
 * change sends. The lower tests hand raw command bodies straight to the decoding functions and
 * look at the SwitcherState or value that comes back. The upper layer is driven through
 * CoreFixture: a session is established, packets with session id 0x8001 are fed in, and the
 * Publish effects, acknowledgements and log lines are compared. Establishing comes before feeding
 * in these tests, and the clock moves only when a script asks for it, so timeouts are
 * reproducible. The last tests check command building and the text form of transitions, which need
 * no session.
 */
#include "CoreFixture.h"
#include "SwitcherState.h"

#include <QTest>

namespace {
// Narrows each int to one byte, so values above 127 such as 0xC2 can be written plainly in a
// braced list without a cast at every call.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// Builds an input description of 2 id bytes, 20 long-name bytes and 4 short-name bytes, 26 in all.
// A larger size appends 0x7f filler, so 36 adds ten bytes that a decoder must not mix into the
// names. A smaller size cuts the end off, so 25 loses the last byte of the short name.
QByteArray inPr(quint16 id, const QByteArray &longName, const QByteArray &shortName, int size = 26)
{
    QByteArray body;
    wire::appendU16(body, id);
    // Names are cut and zero-padded to their field width. A name that fills the field exactly gets
    // no terminating zero, which is the case the 20-letter name in applyDecodes relies on.
    body.append(longName.left(20).leftJustified(20, '\0'));
    body.append(shortName.left(4).leftJustified(4, '\0'));
    body.append(QByteArray(std::max(0, size - 26), '\x7f')); // trailing fields
    return body.left(size);
}
} // namespace

// Qt Test runs the private slots as test functions. A slot ending in _data fills the table for the
// slot of the same name, which then runs once per row, so column names and types must match the
// QFETCH lines exactly.
class LinkStateTest : public QObject
{
    Q_OBJECT

private slots:
    void str_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("text");
        // The explicit length 7 is needed because a QByteArray built from a plain C string would
        // end at the embedded zero, and the bytes after it would never reach the function.
        QTest::newRow("zero terminated") << QByteArray("Cam\0xyz", 7) << 0 << 7 << "Cam";
        QTest::newRow("bounded by max") << QByteArray("Camera") << 0 << 3 << "Cam";
        // Here max is 20 but only two bytes remain after offset 1, so the result stops at the end
        // of the data. The next row starts exactly at the end, offset 3 of 3, and must give an
        // empty text.
        QTest::newRow("bounded by end") << QByteArray("Cam") << 1 << 20 << "am";
        QTest::newRow("start past end") << QByteArray("Cam") << 3 << 5 << "";
        QTest::newRow("trims spaces and tabs") << QByteArray(" \tCam 1\t ") << 0 << 20 << "Cam 1";
        // Line breaks survive while spaces, tabs and no-break spaces go. QString::trimmed() would
        // strip the line breaks as well, so it can't stand in for this trimming.
        QTest::newRow("keeps line breaks") << QByteArray("\nCam\n") << 0 << 20 << "\nCam\n";
        QTest::newRow("no-break space trimmed") << QByteArray("\xc2\xa0X\xc2\xa0") << 0 << 20 << "X";
        // The literal is split because a hex escape takes in all hex digits that follow, and
        // "\xffB" would be read as one oversized escape. The invalid byte becomes U+FFFD and the B
        // after it is kept.
        QTest::newRow("bad utf-8") << QByteArray("A\xff"
                                                 "B")
                                   << 0 << 20 << QString::fromUtf16(u"A\uFFFDB");
        // The limit counts bytes, not characters. Three bytes hold one complete two-byte character
        // and the first half of another, and that half decodes to U+FFFD.
        QTest::newRow("cut inside a character")
            << QByteArray("\xc3\xa4\xc3\xa4") << 0 << 3 << QString::fromUtf16(u"\u00e4\uFFFD");
    }
    void str()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, first);
        QFETCH(int, max);
        QFETCH(QString, text);
        QCOMPARE(switcher::str(data, first, max), text);
    }

    // One state is carried through all the messages, so later steps build on earlier ones. Each
    // apply() must also return true, which reports that the message was accepted.
    void applyDecodes()
    {
        SwitcherState s;
        QVERIFY(switcher::apply(s, "_ver", bytes({0, 2, 0, 30})));
        QCOMPARE(s.version, QStringLiteral("2.30"));
        // 18 bytes of name, a zero and 4 bytes of junk make 23. The name must end at the zero even
        // though the body goes on.
        QVERIFY(switcher::apply(s, "_pin", QByteArray("Test Mischer 2 M/E\0junk", 23)));
        QCOMPARE(s.name, QStringLiteral("Test Mischer 2 M/E"));
        QVERIFY(switcher::apply(s, "InPr", inPr(3010, "Media Player 1", "MP1", 36)));
        QCOMPARE(s.sources.value(3010), (ATEMSource{3010, QStringLiteral("Media Player 1"), QStringLiteral("MP1")}));
        QVERIFY(switcher::apply(s, "InPr", inPr(3010, "Clip", "CL", 26))); // replaces
        QCOMPARE(s.sources.value(3010).longName, QStringLiteral("Clip"));
        QVERIFY(switcher::apply(s, "InPr", inPr(5, "ABCDEFGHIJKLMNOPQRST", "WXYZ")));
        QCOMPARE(s.sources.value(5).longName, QStringLiteral("ABCDEFGHIJKLMNOPQRST")); // full 20 bytes
        QCOMPARE(s.sources.value(5).shortName, QStringLiteral("WXYZ"));
        // Byte 0 is the bus, and the source sits in bytes 2 and 3, high byte first: 0x0B * 256 +
        // 0xC2 = 2816 + 194 = 3010.
        QVERIFY(switcher::apply(s, "PrgI", bytes({0, 0, 0x0B, 0xC2})));
        QCOMPARE(s.program, std::optional<quint16>(3010));
        // The two 9s lie beyond the fields that are read. A body longer than needed is accepted,
        // while one that is too short is refused, as applyIgnores shows.
        QVERIFY(switcher::apply(s, "PrvI", bytes({0, 0, 0, 2, 9, 9})));
        QCOMPARE(s.preview, std::optional<quint16>(2));
        // The bus is byte 0 and the source again bytes 2 and 3: 0x03E8 = 1000 is stored under bus
        // 2.
        QVERIFY(switcher::apply(s, "AuxS", bytes({2, 0, 0x03, 0xE8})));
        QCOMPARE(s.aux.value(2), quint16(1000));
        QVERIFY(switcher::apply(s, "MPCE", bytes({1, 1, 7})));
        QCOMPARE(s.mpStill.value(1), 7);
        QVERIFY(switcher::apply(s, "_mpl", bytes({20, 0})));
        QCOMPARE(s.stillCount, 20);
        // A still slot's description: type 0, slot 2, in use, MD5, two spare bytes, name.
        const QByteArray md5 = QByteArray::fromHex("00112233445566778899aabbccddeeff");
        // The 4 after the two spare bytes matches the length of "Logo". Up to that byte the body
        // is 5 + 16 + 3 = 24 bytes long.
        QVERIFY(switcher::apply(s, "MPfe", bytes({0, 0, 0, 2, 1}) + md5 + bytes({0, 0, 4}) + "Logo"));
        QCOMPARE(s.stillPool.value(2), (PoolEntry{true, md5, QStringLiteral("Logo")}));
        // The same slot is reported again with the in-use byte at 0 and no name. This 24-byte body
        // must be accepted and must replace the earlier entry's used flag.
        QVERIFY(switcher::apply(s, "MPfe", bytes({0, 0, 0, 2, 0}) + QByteArray(16, '\0') + bytes({0, 0, 0})));
        QVERIFY(!s.stillPool.value(2).used);
        QVERIFY(switcher::apply(s, "VidM", bytes({14})));
        QCOMPARE(s.videoMode, std::optional<int>(14));
        QVERIFY(!s.initDone);
        // An empty body is enough here: the arrival of the code itself marks the dump as done.
        QVERIFY(switcher::apply(s, "InCm", {}));
        QVERIFY(s.initDone);
    }

    // The touched column is the expected return value of apply(). The short bodies sit just below
    // what the decoder accepts, for example 25 bytes where InPr needs 26.
    void applyIgnores_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("touched");
        QTest::newRow("InPr 25 bytes") << QByteArray("InPr") << inPr(1, "X", "X", 25) << false;
        // This well-formed message for another bus returns true although the mirrored program
        // stays unset. The return value therefore means "understood", not "something changed".
        QTest::newRow("PrgI bus 1") << QByteArray("PrgI") << bytes({1, 0, 0, 5}) << true;
        QTest::newRow("PrgI short") << QByteArray("PrgI") << bytes({0, 0, 5}) << false;
        QTest::newRow("_ver short") << QByteArray("_ver") << bytes({0, 2, 0}) << false;
        QTest::newRow("MPCE short") << QByteArray("MPCE") << bytes({0, 1}) << false;
        QTest::newRow("MPfe short") << QByteArray("MPfe") << bytes({0, 0, 0, 2, 1}) << false;
        // With 5 + 19 = 24 bytes this is as long as the nameless still accepted in applyDecodes,
        // so the refusal comes from the leading 1 and not from the length.
        QTest::newRow("MPfe of a clip") << QByteArray("MPfe") << (bytes({1, 0, 0, 2, 1}) + QByteArray(19, '\0'))
                                        << false;
        QTest::newRow("VidM empty") << QByteArray("VidM") << QByteArray() << false;
        QTest::newRow("unknown") << QByteArray("TrPs") << bytes({0, 0, 0, 0}) << false;
        QTest::newRow("transfer code") << QByteArray("LKOB") << QByteArray() << false;
    }
    void applyIgnores()
    {
        QFETCH(QByteArray, code);
        QFETCH(QByteArray, body);
        QFETCH(bool, touched);
        SwitcherState s;
        QCOMPARE(switcher::apply(s, code, body), touched);
        QCOMPARE(s.program, std::nullopt); // a bus other than 0 changes nothing visible
        QVERIFY(s.sources.isEmpty());
        QVERIFY(s.version.isEmpty());
    }

    void videoPixelSize_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QSize>("size");
        // The int column can't hold an empty optional, so -1 stands for "no mode received yet" and
        // is turned into std::nullopt in the test. The expected size is then 1920x1080.
        QTest::newRow("none") << -1 << QSize(1920, 1080);
        QTest::newRow("0") << 0 << QSize(720, 486);
        QTest::newRow("1") << 1 << QSize(720, 576);
        QTest::newRow("2") << 2 << QSize(720, 486);
        QTest::newRow("3") << 3 << QSize(720, 576);
        QTest::newRow("4") << 4 << QSize(1280, 720);
        QTest::newRow("5") << 5 << QSize(1280, 720);
        QTest::newRow("6") << 6 << QSize(1920, 1080);
        // Modes 6 and 13 check two ends of the 1920x1080 range, and 14 and 19 do so for 3840x2160.
        // Moving a boundary by one breaks one of these rows.
        QTest::newRow("13") << 13 << QSize(1920, 1080);
        QTest::newRow("14") << 14 << QSize(3840, 2160);
        QTest::newRow("19") << 19 << QSize(3840, 2160);
        // A mode past the highest listed one falls back to 1920x1080, the same size as an unknown
        // mode.
        QTest::newRow("20") << 20 << QSize(1920, 1080);
    }
    void videoPixelSize()
    {
        QFETCH(int, mode);
        QFETCH(QSize, size);
        QCOMPARE(switcher::videoPixelSize(mode < 0 ? std::nullopt : std::optional<int>(mode)), size);
    }

    // Block walking through the core: what a packet publishes.
    void blockWalk_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("published");
        QTest::addColumn<int>("program");
        const QByteArray prg = wire::blocks({{"PrgI", bytes({0, 0, 0, 4})}});
        const QByteArray junk = wire::blocks({{"XXXX", {}}});
        QByteArray tooLong = wire::blocks({{"PrvI", bytes({0, 0, 0, 9})}});
        // Byte 1 is the low byte of the block's length field. Raising it to 40 makes the block
        // reach past the payload while its content stays otherwise valid.
        tooLong[1] = char(40); // claims more than the packet holds
        QByteArray seven = wire::blocks({{"PrvI", bytes({0, 0, 0, 9})}});
        seven[1] = char(7);
        QTest::newRow("one block") << prg << true << 4;
        // A bad block ends the walk but doesn't undo what came before it, so program 4 is still
        // published.
        QTest::newRow("second block past end") << prg + tooLong << true << 4;
        // The bad block comes first here. A length of 7 can't be stepped over, so the valid PrgI
        // behind it is never reached and nothing is published.
        QTest::newRow("length 7 stops") << seven + prg << false << -1;
        QTest::newRow("unknown only") << junk << false << -1;
        QTest::newRow("trailing 5 bytes") << prg + QByteArray(5, '\xff') << true << 4;
    }
    void blockWalk()
    {
        QFETCH(QByteArray, payload);
        QFETCH(bool, published);
        QFETCH(int, program);
        CoreFixture f;
        f.establish();
        f.feed(wire::reliable(0x8001, 1, payload));
        const auto pubs = f.take<LinkCore::Publish>();
        QCOMPARE(pubs.size(), published ? 1 : 0);
        if (published)
            QCOMPARE(pubs[0].state.program, std::optional<quint16>(quint16(program)));
        // Both damaged blocks would set preview to 9 if they were applied, so an unset preview
        // shows that they were dropped.
        QCOMPARE(f.core.shadow().preview, std::nullopt);
    }

    // Publishing goes by packet, not by block: the first packet carries two blocks but yields one
    // Publish. Each Publish holds a snapshot, which is why the second still shows initDone as
    // false after the third packet has set it.
    void dumpFillsStepByStepThenInitDone()
    {
        CoreFixture f;
        f.establish();
        f.feed(CoreFixture::packet(0x8001, 1, {{"_ver", bytes({0, 2, 0, 30})}, {"_pin", QByteArray("Sim")}}));
        f.feed(CoreFixture::packet(0x8001, 2, {{"InPr", inPr(1, "Kamera 1", "CAM1", 36)}}));
        f.feed(CoreFixture::packet(0x8001, 3, {{"InCm", bytes({1, 0, 0, 0})}}));
        const auto pubs = f.take<LinkCore::Publish>();
        QCOMPARE(pubs.size(), 3);
        QCOMPARE(pubs[0].state.version, QStringLiteral("2.30"));
        QVERIFY(pubs[1].state.sources.contains(1));
        QVERIFY(!pubs[1].state.initDone);
        QVERIFY(pubs[2].state.initDone);
    }

    // The switcher's packets under loss, duplication and reordering. The dump is 1-4
    // (identity, an input, program 1, "InCm"), then the changes 5 (program 2) and
    // 6 (program 3). A script delivers packets by id; "2000" and "50" run the clock that
    // many milliseconds.
    void mirrorFollowsPacketOrder_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("program"); // final mirrored program, -1: none
        QTest::addColumn<bool>("ready");  // the dump counts as complete
        QTest::addColumn<int>("publishes");
        QTest::addColumn<bool>("reopened"); // a fresh session was started
        QTest::newRow("in order") << "1 2 3 4 5 6" << 3 << true << 6 << false;
        // Packet 1 is applied at once, while 3 and 4 are held. When 2 arrives, 2, 3 and 4 are
        // applied in order with one publish each, so the total is still six.
        QTest::newRow("dump end overtakes a lost packet") << "1 3 4 2 5 6" << 3 << true << 6 << false;
        QTest::newRow("dump in reverse") << "4 3 2 1 6 5" << 3 << true << 6 << false;
        QTest::newRow("duplicates") << "1 1 2 3 2 4 4 5 5 6 6 1" << 3 << true << 6 << false;
        QTest::newRow("late resend of an older change") << "1 2 3 4 6 5" << 3 << true << 6 << false;
        // Packet 5 comes again after 6 has been applied. Applying it would put program 2 back, so
        // an id already passed must be acknowledged but not applied.
        QTest::newRow("stale resend after the newer change") << "1 2 3 4 5 6 5" << 3 << true << 6 << false;
        // After 2000 ms the gap at 5 is still waited for: four publishes, program 1. With 50 ms
        // more, the next row expects 5 to be given up and 6 applied, making five publishes and
        // program 3.
        QTest::newRow("change gap held within the bound") << "1 2 3 4 6 2000" << 1 << true << 4 << false;
        QTest::newRow("change gap skipped after the bound") << "1 2 3 4 6 2000 50" << 3 << true << 5 << false;
        QTest::newRow("skipped packet arriving late") << "1 2 3 4 6 2000 50 5" << 3 << true << 5 << false;
        QTest::newRow("dump gap held within the bound") << "1 3 4 2000" << -1 << false << 1 << false;
        // A gap inside the dump is handled differently from one after it. Skipping packet 2 would
        // leave an input missing for good, so the session is opened afresh instead, and only
        // packet 1 has been published by then.
        QTest::newRow("dump gap starts afresh") << "1 3 4 2000 50" << -1 << false << 1 << true;
        QTest::newRow("dump gap filled in time") << "1 3 4 2000 2 5" << 2 << true << 5 << false;
        // Packet 1 is the starting point even if it arrives last. Treating the first packet seen
        // as the start would lose the identity data it carries.
        QTest::newRow("first packet lost") << "2 3 4 1" << 1 << true << 4 << false;
    }
    void mirrorFollowsPacketOrder()
    {
        QFETCH(QString, script);
        QFETCH(int, program);
        QFETCH(bool, ready);
        QFETCH(int, publishes);
        QFETCH(bool, reopened);
        const QMap<int, wire::Commands> packets{
            {1, {{"_ver", bytes({0, 2, 0, 30})}, {"_pin", QByteArray("Sim")}}},
            {2, {{"InPr", inPr(1, "Kamera 1", "CAM1")}}},
            {3, {{"PrgI", bytes({0, 0, 0, 1})}}},
            {4, {{"InCm", bytes({1, 0, 0, 0})}}},
            {5, {{"PrgI", bytes({0, 0, 0, 2})}}},
            {6, {{"PrgI", bytes({0, 0, 0, 3})}}},
        };
        CoreFixture f;
        f.establish();
        QList<QByteArray> acks, expectedAcks;
        for (const QString &step : script.split(u' ')) {
            const int n = step.toInt();
            // Packet ids in the scripts end at 6, so a number from 50 up can only be a time in
            // milliseconds.
            if (n >= 50) {
                f.run(std::chrono::milliseconds(n));
                continue;
            }
            f.feed(CoreFixture::packet(0x8001, quint16(n), packets.value(n)));
            // The acknowledgement carries the id of the packet just fed, not of the last one
            // applied. In "1 3 4 2", packets 3 and 4 are acknowledged while they are still held
            // for 2.
            expectedAcks.append(wire::ack(0x8001, quint16(n)));
            for (const QByteArray &d : f.datagrams())
                acks.append(d);
        }
        QCOMPARE(acks, expectedAcks); // each packet acknowledged at once, duplicates too

        const auto pubs = f.take<LinkCore::Publish>();
        QCOMPARE(pubs.size(), publishes);
        for (const auto &p : pubs) {
            if (p.state.initDone) { // never ready on a partial dump
                QVERIFY(p.state.sources.contains(1));
                QVERIFY(!p.state.version.isEmpty());
                QVERIFY(p.state.program.has_value());
            }
        }
        // The last published state is compared rather than the shadow, because a reopened session
        // has already cleared its shadow.
        const SwitcherState last = pubs.isEmpty() ? SwitcherState{} : pubs.last().state;
        QCOMPARE(last.program, program < 0 ? std::nullopt : std::optional<quint16>(quint16(program)));
        QCOMPARE(last.initDone, ready);
        QCOMPARE(f.take<LinkCore::OpenSocket>().size(), reopened ? 1 : 0);
        // Reopening must leave nothing of the old session behind. Held packets 3 and 4 would
        // otherwise be mixed into the new session's numbering.
        if (reopened) {
            QCOMPARE(f.logs(), QStringList{QStringLiteral("initial state incomplete (#2 missing) – reconnecting")});
            QCOMPARE(f.core.shadow(), SwitcherState{});
            QCOMPARE(f.core.heldCount(), size_t(0));
        }
    }

    // InCm comes first so that the gap falls after the dump, where skipping is allowed. No time is
    // run, so the skip must follow from the size of the gap alone.
    void farAheadPacketIsNotWaitedFor()
    {
        CoreFixture f;
        f.establish();
        f.feed(CoreFixture::packet(0x8001, 1, {{"InCm", {}}}));
        f.clear();
        // More ids missing than could ever be held: the mirror follows the switcher at once.
        f.feed(CoreFixture::packet(0x8001, 2 + LinkCore::MaxHeld, {{"PrgI", bytes({0, 0, 0, 7})}}));
        QCOMPARE(f.core.shadow().program, std::optional<quint16>(7));
        QCOMPARE(f.core.heldCount(), size_t(0));
        // The new packet has id 2 + MaxHeld and only 1 was applied. The missing ids #2 to #2049
        // are 2048 in number, which equals MaxHeld.
        QCOMPARE(f.logs(), QStringList{QStringLiteral("switcher packets #2 to #2049 missing – skipped")});
    }

    void newSocketClearsShadow()
    {
        CoreFixture f;
        f.establish();
        f.feed(CoreFixture::packet(0x8001, 1, {{"PrgI", bytes({0, 0, 0, 4})}, {"InCm", {}}}));
        // Confirms that there is something to clear; without it, the comparison with an empty
        // state could pass for the wrong reason.
        QVERIFY(f.core.shadow().initDone);
        f.core.connectTo(QStringLiteral("other"), f.now);
        QCOMPARE(f.core.shadow(), SwitcherState{});
    }

    void switching_data()
    {
        QTest::addColumn<int>("program"); // -1: none
        QTest::addColumn<bool>("mix");
        QTest::addColumn<int>("published"); // -1: none
        QTest::addColumn<QVariantMap>("aux");
        QTest::addColumn<QString>("expected"); // code:hex, joined by " | "
        QTest::newRow("cut 3") << 3 << false << 1 << QVariantMap{} << "CPgI:00000003";
        // A cut is sent even if the source is already on air, while a mix to the source on air
        // sends nothing. With the program unknown, the mix is sent.
        QTest::newRow("cut to same source") << 3 << false << 3 << QVariantMap{} << "CPgI:00000003";
        QTest::newRow("mix 3 from 1") << 3 << true << 1 << QVariantMap{} << "CPvI:00000003 | DAut:00000000";
        QTest::newRow("mix 3 when on air") << 3 << true << 3 << QVariantMap{} << "";
        QTest::newRow("mix 3 unknown program") << 3 << true << -1 << QVariantMap{} << "CPvI:00000003 | DAut:00000000";
        // In CAuS the second byte is the bus and the last two are the source, so bus 0 with source
        // 4 gives 01000004 and bus 2 with source 1000 gives 010203e8. Commands follow ascending
        // bus order, whatever order the row lists them in.
        QTest::newRow("aux sorted") << -1 << false << -1 << QVariantMap{{"2", 1000}, {"0", 4}}
                                    << "CAuS:01000004 | CAuS:010203e8";
        // The bus number takes one byte in the command, so 256 and -1 can't be expressed. Such
        // routes are dropped rather than wrapped round to another bus.
        QTest::newRow("aux out of range") << -1 << false << -1 << QVariantMap{{"256", 1}, {"-1", 2}} << "";
        QTest::newRow("aux then mix") << 3010 << true << 1 << QVariantMap{{"1", 2}}
                                      << "CAuS:01010002 | CPvI:00000bc2 | DAut:00000000";
        QTest::newRow("nothing") << -1 << false << -1 << QVariantMap{} << "";
    }
    void switching()
    {
        QFETCH(int, program);
        QFETCH(bool, mix);
        QFETCH(int, published);
        QFETCH(QVariantMap, aux);
        QFETCH(QString, expected);
        // The QVariantMap keys are strings, where "10" would sort before "2". Moving them into a
        // map with int keys makes the order numeric.
        QMap<int, quint16> routes;
        for (auto it = aux.constBegin(); it != aux.constEnd(); ++it)
            routes.insert(it.key().toInt(), quint16(it.value().toInt()));
        const auto opt = [](int v) { return v < 0 ? std::nullopt : std::optional<quint16>(quint16(v)); };
        const wire::Commands commands = switchingCommands(
            opt(program), mix ? SceneTransition::mix : SceneTransition::cut, routes, opt(published));
        // Joining code and hex body into one text checks the number, order and content of the
        // commands in a single comparison. An empty list joins to an empty text, which is how a
        // row says that nothing may be sent.
        QStringList got;
        for (const auto &c : commands)
            got.append(QString::fromLatin1(c.code + ':' + c.body.toHex()));
        QCOMPARE(got.join(QStringLiteral(" | ")), expected);
    }

    // Reading the text is case-sensitive: "Mix" is not recognised and gives std::nullopt instead
    // of a default transition.
    void transitionText()
    {
        QCOMPARE(toText(SceneTransition::cut), QStringLiteral("cut"));
        QCOMPARE(toText(SceneTransition::mix), QStringLiteral("mix"));
        QCOMPARE(sceneTransitionFromText(QStringLiteral("mix")), SceneTransition::mix);
        QCOMPARE(sceneTransitionFromText(QStringLiteral("Mix")), std::nullopt);
    }
};

// Provides main() with a QCoreApplication, so the test runs without a display. The moc file has to
// be included below because a class with Q_OBJECT is defined in this source file itself.
QTEST_GUILESS_MAIN(LinkStateTest)
#include "tst_link_state.moc"
