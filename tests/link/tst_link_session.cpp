/*
 * Checks the protocol rules of LinkCore, and how host text is split, without a socket or real
 * waiting. A test usually establishes a session, sends packets or feeds datagrams, moves the fake
 * clock, and then reads the events that came out. Reading removes them, so a second read shows
 * only what happened since the first. The core's packet ids start at 1 in a session and the
 * switcher's packets carry ids of their own, so the same number can stand for a packet in each
 * direction.
 */
#include "CoreFixture.h"
#include "HostText.h"

#include <QTest>

class LinkSessionTest : public QObject
{
    Q_OBJECT

private slots:
    // The port is split off only when a single colon is followed by digits that give at most
    // 65535; otherwise the whole text stays the host and the port is 9910.
    void hostText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("with port") << "192.168.1.10:9911"
                                   << "192.168.1.10" << 9911;
        QTest::newRow("plain") << "192.168.1.10"
                               << "192.168.1.10" << 9910;
        QTest::newRow("empty port") << "192.168.1.10:"
                                    << "192.168.1.10:" << 9910;
        QTest::newRow("letters") << "192.168.1.10:abc"
                                 << "192.168.1.10:abc" << 9910;
        QTest::newRow("too big") << "192.168.1.10:70000"
                                 << "192.168.1.10:70000" << 9910;
        QTest::newRow("sign") << "mixer:+99"
                              << "mixer:+99" << 9910;
        // Its end, ":1", looks like a port, but the text has more than one colon and stays whole.
        QTest::newRow("bare v6") << "fe80::1"
                                 << "fe80::1" << 9910;
        QTest::newRow("bracketed v6") << "[fe80::1]:9910"
                                      << "[fe80::1]:9910" << 9910;
        QTest::newRow("port 0") << "host:0"
                                << "host" << 0;
        QTest::newRow("max port") << "host:65535"
                                  << "host" << 65535;
    }
    void hostText()
    {
        QFETCH(QString, text);
        QFETCH(QString, host);
        QFETCH(int, port);
        const HostAndPort parsed = parseHostText(text);
        QCOMPARE(parsed.host, host);
        QCOMPARE(int(parsed.port), port);
    }

    void connectOpensSocketAndSendsHello()
    {
        CoreFixture f;
        f.core.connectTo(QStringLiteral("10.0.0.5:9911"), f.now);
        const auto opens = f.take<LinkCore::OpenSocket>();
        QCOMPARE(opens.size(), 1);
        QCOMPARE(opens[0].host, QStringLiteral("10.0.0.5"));
        QCOMPARE(opens[0].port, quint16(9911));
        // Session id = draw + 0x100 (the fixture draws 0x1234).
        QCOMPARE(f.core.sessionId(), quint16(0x1334));
        const auto sent = f.datagrams();
        QCOMPARE(sent.size(), 1);
        // The first two bytes hold the flag bits above an 11-bit length: 0x1014 leaves 0x014, the
        // 20 bytes of the packet. The session id follows.
        QCOMPARE(sent[0].toHex(' '), QByteArray("10 14 13 34 00 00 00 00 00 3a 00 00 01 00 00 00 00 00 00 00"));
    }

    // The highest id 0x7FFF comes from a draw of 0x7EFF plus 0x100, so the core must ask for 0 to
    // 0x7EFF; a wider range would reach 0x8000 and above. A second connectTo draws again.
    void sessionIdRange()
    {
        CoreFixture f;
        f.nextDraw = 0; // lowest draw
        f.core.connectTo(QStringLiteral("h"), f.now);
        QCOMPARE(f.core.sessionId(), quint16(0x0100));
        f.nextDraw = 0xFFFFFFFF; // clamped to the highest draw
        f.core.connectTo(QStringLiteral("h"), f.now);
        QCOMPARE(f.core.sessionId(), quint16(0x7FFF));
    }

    void helloReplies_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("code 2") << 2 << 20 << true;
        QTest::newRow("code 3 refuses") << 3 << 20 << false;
        // A reply that ends after the header has no code to read and counts as accepted; the 0 in
        // this row goes unused.
        QTest::newRow("12 bytes, no code") << 0 << 12 << true;
    }
    void helloReplies()
    {
        QFETCH(int, code);
        QFETCH(int, size);
        QFETCH(bool, accepted);
        CoreFixture f;
        f.core.connectTo(QStringLiteral("h"), f.now);
        f.clear();
        f.feed(CoreFixture::helloReply(0x0222, code, size));
        QCOMPARE(f.core.established(), accepted);
        const auto status = f.take<LinkCore::StatusChange>();
        const auto sent = f.datagrams();
        if (accepted) {
            QVERIFY(status.isEmpty());
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent[0], wire::ack(0x0222, 0)); // adopts the session id at once
        } else {
            QCOMPARE(status.size(), 1);
            QCOMPARE(status[0].status,
                     LinkStatus::makeFailed(QStringLiteral("Mischer hat keine freie Verbindung mehr")));
            QVERIFY(sent.isEmpty());
        }
    }

    void malformedDatagramsAreDropped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Shorter than a header. Read as one, bytes 2 and 3 would give the session id 0x0808, and
        // the two rows below carry 1, so an adopted id would show in the last check.
        QTest::newRow("11 bytes") << QByteArray(11, '\x08');
        QTest::newRow("length below 12") << wire::header(wire::FlagReliable, 11, 1, 0, 1);
        QTest::newRow("length past end") << wire::header(wire::FlagReliable, 40, 1, 0, 1);
        QTest::newRow("empty") << QByteArray();
    }
    void malformedDatagramsAreDropped()
    {
        QFETCH(QByteArray, bytes);
        CoreFixture f;
        f.establish(0x8001);
        f.feed(bytes);
        QVERIFY(f.datagrams().isEmpty());
        QCOMPARE(f.core.sessionId(), quint16(0x8001)); // not adopted from a bad packet
    }

    void reliablePacketsAreAckedOnceParsedOnce()
    {
        CoreFixture f;
        f.establish(0x8001);
        const QByteArray p = CoreFixture::packet(0x8002, 1, {{"PrgI", QByteArray("\x00\x00\x00\x05", 4)}});
        f.feed(p);
        QCOMPARE(f.datagrams(), QList<QByteArray>{wire::ack(0x8002, 1)});
        QCOMPARE(f.take<LinkCore::Publish>().size(), 1);
        // The repeat is acknowledged again, because the first ack may not have reached the
        // switcher, but its commands are not applied a second time.
        f.feed(p);
        QCOMPARE(f.datagrams(), QList<QByteArray>{wire::ack(0x8002, 1)});
        QCOMPARE(f.take<LinkCore::Publish>().size(), 0);
    }

    void oldPacketsStayAppliedOnceAcrossTheWrap()
    {
        // Ids wrap after 0x7FFF; a resend from before the wrap is still recognised, no
        // matter how many packets came since (no 2048-id memory to run out of).
        CoreFixture f;
        f.establish();
        const wire::Commands state{{"_mpl", QByteArray(1, '\x05')}};
        for (int id = 1; id <= 0x7FFF; ++id)
            f.feed(CoreFixture::packet(0x8001, quint16(id), id == 0x7FF0 ? state : wire::Commands{}));
        f.feed(CoreFixture::packet(0x8001, 0, {}));
        f.feed(CoreFixture::packet(0x8001, 1, {}));
        f.clear();
        // With 1 as the newest id, 0x7FF0 lies 17 steps back around the circle: 1 + 0x8000 -
        // 0x7FF0. Compared as plain numbers it would look far ahead and be applied again.
        f.feed(CoreFixture::packet(0x8001, 0x7FF0, state));
        QCOMPARE(f.datagrams(), QList<QByteArray>{wire::ack(0x8001, 0x7FF0)});
        QCOMPARE(f.take<LinkCore::Publish>().size(), 0);
        f.feed(CoreFixture::packet(0x8001, 2, state)); // next after the wrap
        QCOMPARE(f.take<LinkCore::Publish>().size(), 1);
    }

    void circularAckRule()
    {
        CoreFixture f;
        f.establish();
        // Fill every in-flight id 0..0x7FFF by sending 0x8000 packets.
        for (int i = 0; i < 0x8000; ++i)
            f.core.sendReliable({{"TEST", {}}}, f.now);
        f.clear();
        // The ids begin at 1 and the last of the 32768 sends gets 0. No tick has run, so nothing
        // was resent or given up.
        QCOMPARE(f.core.inFlightIds().size(), 0x8000);
        f.feed(CoreFixture::ackOf(0x8001, 5));
        const QList<quint16> left = f.core.inFlightIds();
        // An ack covers its own id and the 16383 before it, counted around the circle. For 5 that
        // is 5 down to 0 (6 ids), then 0x7FFF down to 0x4006 (16378), which leaves 6 to 0x4005.
        // Covering much more would let an old ack clear packets sent after it.
        QCOMPARE(left.size(), 0x8000 - 16384);
        QCOMPARE(left.first(), quint16(6));
        QCOMPARE(left.last(), quint16(0x4005));
    }

    void sendReliableFormatAndLog()
    {
        CoreFixture f;
        f.establish(0x8001);
        for (int i = 0; i < 6; ++i)
            f.core.sendReliable({{"NOOP", {}}}, f.now);
        f.clear();
        f.core.sendReliable({{"CAuS", QByteArray("\x01\x00\x00\x04", 4)},
                             {"CPvI", QByteArray("\x00\x00\x00\x03", 4)},
                             {"DAut", QByteArray(4, '\0')}},
                            f.now);
        QCOMPARE(f.logs(), QStringList{QStringLiteral("send #7: CAuS CPvI DAut")});
        const auto sent = f.datagrams();
        QCOMPARE(sent.size(), 1);
        const QByteArray &p = sent[0];
        QCOMPARE(p.size(), 12 + 3 * 12);
        QCOMPARE(wire::lengthField(p), 48);
        QCOMPARE(wire::flags(p), wire::FlagReliable);
        QCOMPARE(wire::u16(p, 2), quint16(0x8001));
        QCOMPARE(wire::u16(p, 10), quint16(7));
        // Block head: the block's length 0x000c including the head itself, two zero bytes, then
        // the name in ASCII (43 41 75 53 is CAuS).
        QCOMPARE(p.mid(12, 12).toHex(' '), QByteArray("00 0c 00 00 43 41 75 53 01 00 00 04"));
    }

    void packetIdWrapsAfter7FFF()
    {
        CoreFixture f;
        f.establish();
        for (int i = 0; i < 0x7FFF; ++i)
            f.core.sendReliable({{"NOOP", {}}}, f.now);
        QCOMPARE(f.core.lastPacketId(), quint16(0x7FFF));
        f.core.sendReliable({{"NOOP", {}}}, f.now);
        QCOMPARE(f.core.lastPacketId(), quint16(0));
    }

    // A packet sent too early is dropped, not kept for later: it is not in flight and uses up no
    // id, so the first one after the hello can still be 1.
    void nothingSentBeforeHelloReply()
    {
        CoreFixture f;
        f.core.connectTo(QStringLiteral("h"), f.now);
        f.clear();
        f.core.sendReliable({{"CPgI", QByteArray(4, '\0')}}, f.now);
        QVERIFY(f.datagrams().isEmpty());
        QVERIFY(f.core.inFlightIds().isEmpty());
        QCOMPARE(f.core.lastPacketId(), quint16(0));
    }

    void oversizedPacketIsRefused()
    {
        CoreFixture f;
        f.establish();
        // 2030 bytes of payload, 8 of block head and 12 of header make 2050, over the 2047 that
        // the length field can hold. The refusal is only logged and nothing goes in flight.
        f.core.sendReliable({{"FTDa", QByteArray(2030, 'x')}}, f.now);
        QVERIFY(f.datagrams().isEmpty());
        QVERIFY(f.core.inFlightIds().isEmpty());
        QVERIFY(f.logs().first().startsWith(QStringLiteral("send dropped")));
    }

    void retransmitsNineTimesThenForgets()
    {
        CoreFixture f;
        f.establish();
        f.core.sendReliable({{"CPgI", QByteArray(4, '\0')}}, f.now);
        const QByteArray original = f.datagrams().value(0);
        QVector<LinkCore::Time> resendTimes;
        const auto start = f.now;
        for (int i = 0; i < 80; ++i) { // 4 s, with the switcher staying alive
            f.run(50ms);
            // Feeds a new id each time. The packets keep the 5 s silence limit from ending the
            // session but acknowledge nothing, so the command stays in flight.
            f.feed(CoreFixture::packet(0x8001, quint16(1 + i), {}));
            for (const QByteArray &d : f.datagrams()) {
                if (wire::u16(d, 10) == 1 && (wire::flags(d) & wire::FlagReliable)) {
                    QVERIFY(wire::flags(d) & wire::FlagRetransmit);
                    QByteArray plain = d;
                    plain[0] = char(quint8(plain[0]) & ~wire::FlagRetransmit);
                    QCOMPARE(plain, original);
                    resendTimes.append(f.now);
                }
            }
        }
        // With the first sending that makes ten. At 0.3 s apart the ninth resend falls at 2.7 s,
        // so the rest of the 4 s shows that no tenth follows.
        QCOMPARE(resendTimes.size(), 9);
        QCOMPARE(resendTimes.first() - start, 300ms); // first tick more than 0.25 s later
        QVERIFY(f.core.inFlightIds().isEmpty());
    }

    // A switcher that takes packets strictly in order acknowledges the last one it took
    // again for every packet that overtook a lost one.
    void repeatedAckResendsTheGapAtOnce_data()
    {
        QTest::addColumn<int>("before"); // packets sent and acknowledged beforehand
        QTest::addColumn<int>("count");  // packets then in flight
        QTest::addColumn<QList<int>>("acks");
        QTest::addColumn<QList<int>>("resent");
        QTest::newRow("clean link") << 0 << 5 << QList<int>{1, 2, 3, 4, 5} << QList<int>{};
        // The first 2 takes 1 and 2 out of flight; the second brings nothing new and so points to
        // a gap, and all that is still in flight goes out again.
        QTest::newRow("gap after 2") << 0 << 5 << QList<int>{2, 2} << QList<int>{3, 4, 5};
        // The third and fourth 2 add nothing, or a burst of repeated acks would set off a burst of
        // resends.
        QTest::newRow("once per gap") << 0 << 5 << QList<int>{2, 2, 2, 2} << QList<int>{3, 4, 5};
        // 4 is progress and clears 3 and 4, so a new repeat counts again: 5 and 6 go out at the
        // second 4, not at the third.
        QTest::newRow("next gap resent too") << 0 << 6 << QList<int>{2, 2, 4, 4, 4} << QList<int>{3, 4, 5, 6, 5, 6};
        QTest::newRow("nothing after the ack") << 0 << 3 << QList<int>{3, 3} << QList<int>{};
        // 1 is older than 2 and comes between, so the two acks for 2 no longer follow each other
        // and do not count as a repeat.
        QTest::newRow("older ack in between") << 0 << 5 << QList<int>{2, 1, 2} << QList<int>{};
        QTest::newRow("gap from the start") << 0 << 3 << QList<int>{0, 0} << QList<int>{1, 2, 3};
        // 0x7FFC earlier packets put the four under test on 0x7FFD, 0x7FFE, 0x7FFF and 0; the
        // resends keep sending order, so 0 comes last.
        QTest::newRow("across the wrap") << 0x7FFC << 4 << QList<int>{0x7FFD, 0x7FFD} << QList<int>{0x7FFE, 0x7FFF, 0};
    }
    void repeatedAckResendsTheGapAtOnce()
    {
        QFETCH(int, before);
        QFETCH(int, count);
        QFETCH(QList<int>, acks);
        QFETCH(QList<int>, resent);
        CoreFixture f;
        f.establish();
        for (int i = 1; i <= before; ++i) {
            f.core.sendReliable({{"NOOP", {}}}, f.now);
            if (i % 0x1000 == 0 || i == before) // an ack covers at most 16384 ids
                f.feed(CoreFixture::ackOf(0x8001, f.core.lastPacketId()));
        }
        QMap<int, QByteArray> originals;
        for (int i = 0; i < count; ++i) {
            f.core.sendReliable({{"FTDa", QByteArray(1, char(i))}}, f.now);
            originals.insert(f.core.lastPacketId(), {});
        }
        for (const QByteArray &d : f.datagrams())
            originals[wire::u16(d, 10)] = d;
        // No tick runs from here on, so the timer cannot be the sender: what comes out was sent
        // while an ack was handled.
        f.advance(10ms);
        for (int a : acks)
            f.feed(CoreFixture::ackOf(0x8001, quint16(a)));
        QList<int> got;
        for (const QByteArray &d : f.datagrams()) {
            QVERIFY(wire::flags(d) & wire::FlagRetransmit);
            QByteArray plain = d;
            plain[0] = char(quint8(plain[0]) & ~wire::FlagRetransmit);
            QCOMPARE(plain, originals.value(wire::u16(d, 10)));
            got.append(wire::u16(d, 10));
        }
        QCOMPARE(got, resent);
    }

    void fastResendKeepsTheTimerAndTheTransmissionLimit()
    {
        CoreFixture f;
        f.establish();
        f.core.sendReliable({{"FTDa", QByteArray(1, 'a')}}, f.now); // #1, lost
        f.core.sendReliable({{"FTDa", QByteArray(1, 'b')}}, f.now); // #2
        f.clear();
        f.advance(200ms);
        f.feed(CoreFixture::ackOf(0x8001, 0));
        f.feed(CoreFixture::ackOf(0x8001, 0));
        QCOMPARE(f.datagrams().size(), 2);
        // The timer counts from the fast resend: nothing 0.25 s later, then again.
        f.run(250ms);
        // The clock stands at 450 ms. Counted from the first sending, the timer would have fired
        // at 300 ms; counted from the fast resend at 200 ms it is due at the tick at 500 ms.
        QVERIFY(f.datagrams().isEmpty());
        f.run(50ms);
        QCOMPARE(f.datagrams().size(), 2);
        // With the switcher alive, a packet goes out ten times in all, fast resend included.
        int transmissions = 3; // original, fast resend, first timer resend
        for (int i = 0; i < 80; ++i) {
            f.run(50ms);
            f.feed(CoreFixture::packet(0x8001, quint16(1 + i), {}));
            for (const QByteArray &d : f.datagrams())
                if ((wire::flags(d) & wire::FlagReliable) && wire::u16(d, 10) == 1)
                    ++transmissions;
        }
        // Seven more timer resends follow the three sendings already counted. Had the fast resend
        // not counted, there would be eleven.
        QCOMPARE(transmissions, LinkCore::MaxTransmissions);
        QVERIFY(f.core.inFlightIds().isEmpty());
    }

    // The tail of a burst that goes unacknowledged is probed after a few measured round
    // trips, long before the 0.25 s timer; a link that acknowledges sends nothing extra.
    void tailLossProbe()
    {
        CoreFixture f;
        f.establish();
        // Round trips of 2 ms measured on packets acknowledged at once: no extra datagram.
        for (quint16 id = 1; id <= 4; ++id) {
            // Each ack arrives before any resend, so the 2 ms is a clear measurement: it cannot
            // belong to one of two sendings.
            f.core.sendReliable({{"CPgI", QByteArray(4, '\0')}}, f.now);
            f.advance(2ms);
            f.feed(CoreFixture::ackOf(0x8001, id));
        }
        QVERIFY(f.core.roundTrip().has_value());
        f.clear();
        f.run(1000ms);
        QVERIFY(f.datagrams().isEmpty());
        QCOMPARE(f.core.counters().probes, quint64(0));

        // A burst of three whose last one is lost: the first two are acknowledged, the
        // last one goes out again at the first tick past the probe time.
        for (int i = 0; i < 3; ++i)
            f.core.sendReliable({{"FTDa", QByteArray(8, 'x')}}, f.now);
        f.advance(2ms);
        // The burst has ids 5, 6 and 7, since 1 to 4 are used up; this ack leaves only 7 in
        // flight. No later packet can draw a repeated ack for it, so only the passing of time can
        // bring it back.
        f.feed(CoreFixture::ackOf(0x8001, 6));
        f.clear();
        f.run(50ms);
        QVERIFY(f.datagrams().isEmpty()); // within a tick the switcher may still answer
        f.run(50ms);
        const QList<QByteArray> probe = f.datagrams();
        QCOMPARE(probe.size(), 1);
        QCOMPARE(wire::u16(probe.first(), 10), quint16(7));
        QVERIFY(wire::flags(probe.first()) & wire::FlagRetransmit);
        QCOMPARE(f.core.counters().probes, quint64(1));
        // Unanswered, the next probe waits twice as long; the answer ends it.
        f.run(100ms);
        QVERIFY(f.datagrams().isEmpty());
        // The second probe comes 150 ms after the first, still short of the 0.25 s timer, so it is
        // the probe that sends it.
        f.run(50ms);
        QCOMPARE(f.datagrams().size(), 1);
        f.feed(CoreFixture::ackOf(0x8001, 7));
        f.clear();
        f.run(1000ms);
        QVERIFY(f.datagrams().isEmpty());
    }

    void packetsBehindAGapAreNotGivenUpWhileTheSwitcherTakesSome()
    {
        // An upload's chunks under loss: the switcher takes one packet every 0.4 s, so the
        // last of twelve waits 4.8 s, long past ten transmissions 0.25 s apart.
        CoreFixture f;
        f.establish();
        for (int i = 0; i < 12; ++i)
            f.core.sendReliable({{"FTDa", QByteArray(1, char(i))}}, f.now);
        f.clear();
        for (int taken = 1; taken <= 12; ++taken) {
            f.run(400ms);
            // Checked before the ack: at taken = 1 all twelve are still in flight, at 12 only the
            // last. A packet given up early would make the number too small.
            QCOMPARE(f.core.inFlightCount(), size_t(13 - taken));
            // Each ack for a new packet shows progress and renews the patience for those behind
            // it; otherwise the last would be gone after about 3 s.
            f.feed(CoreFixture::ackOf(0x8001, quint16(taken)));
        }
        QCOMPARE(f.core.inFlightCount(), size_t(0));
        // Without any taken, the limit holds as before.
        f.core.sendReliable({{"CPgI", QByteArray(4, '\0')}}, f.now);
        f.run(3000ms);
        QCOMPARE(f.core.inFlightCount(), size_t(0));
    }

    void ackStopsRetransmission()
    {
        CoreFixture f;
        f.establish();
        f.core.sendReliable({{"CPgI", QByteArray(4, '\0')}}, f.now);
        f.clear();
        f.feed(CoreFixture::ackOf(0x8001, 1));
        f.run(1000ms);
        for (const QByteArray &d : f.datagrams())
            QVERIFY(!(wire::flags(d) & wire::FlagReliable));
    }

    // A packet that waits half a second for its acknowledgement says the switcher has
    // stopped answering, once, while the switcher's own packets may still come; the
    // acknowledgement takes it back, and so does a fresh session.
    void unansweredAfterHalfASecond()
    {
        CoreFixture f;
        f.establish();
        f.core.sendReliable({{"CPgI", QByteArray(4, '\0')}}, f.now);
        f.run(450ms);
        f.feed(CoreFixture::packet(0x8001, 1, {}));
        QVERIFY(f.take<LinkCore::Unanswered>().isEmpty());
        // Brings the packet's age to 750 ms, past the half second. The switcher's packet at 450 ms
        // does not restart that count, as it is no ack.
        f.run(300ms);
        const auto said = f.take<LinkCore::Unanswered>();
        QCOMPARE(said.size(), 1);
        QVERIFY(said.first().unanswered);

        f.feed(CoreFixture::ackOf(0x8001, 1));
        f.run(50ms);
        const auto back = f.take<LinkCore::Unanswered>();
        QCOMPARE(back.size(), 1);
        QVERIFY(!back.first().unanswered);

        // Given up after its last resend, a packet still leaves the switcher unanswered
        // until it acknowledges something again.
        f.core.sendReliable({{"CPgI", QByteArray(4, '\0')}}, f.now);
        f.run(600ms);
        QCOMPARE(f.take<LinkCore::Unanswered>().size(), 1);
        for (int i = 0; i < 12; ++i) {
            f.feed(CoreFixture::packet(0x8001, quint16(2 + i), {})); // its own packets still come
            // Adds 3 s in all, by which time the packet has used up its resends; its removal must
            // not look like an answer, nor cause a second report.
            f.run(250ms);
        }
        QVERIFY(f.take<LinkCore::Unanswered>().isEmpty());
        f.core.sendReliable({{"CPgI", QByteArray(4, '\0')}}, f.now);
        f.run(50ms);
        f.take<LinkCore::Datagram>();
        f.feed(CoreFixture::ackOf(0x8001, 3));
        f.run(50ms);
        const auto answered = f.take<LinkCore::Unanswered>();
        QCOMPARE(answered.size(), 1);
        QVERIFY(!answered.first().unanswered);

        f.core.sendReliable({{"CPgI", QByteArray(4, '\0')}}, f.now);
        f.run(600ms);
        QCOMPARE(f.take<LinkCore::Unanswered>().size(), 1);
        // More than 5 s have now passed since the last ack, so the session is replaced, and with
        // it the unanswered state ends.
        f.run(5000ms); // the liveness watch opens a fresh session
        const auto fresh = f.take<LinkCore::Unanswered>();
        QCOMPARE(fresh.size(), 1);
        QVERIFY(!fresh.first().unanswered);
    }

    void helloRepeatsAndGivesUp()
    {
        CoreFixture f;
        f.core.connectTo(QStringLiteral("h"), f.now);
        const quint16 firstSid = f.core.sessionId();
        f.clear();
        QList<std::pair<LinkCore::Time, quint16>> hellos;
        const auto start = f.now;
        // Changed after connectTo, so the new value shows only in an id drawn later.
        f.nextDraw = 0x2000;
        for (int i = 0; i < 120; ++i) { // 6 s
            f.run(50ms);
            for (const QByteArray &d : f.datagrams())
                if (wire::flags(d) & wire::FlagHello)
                    hellos.append({f.now, wire::u16(d, 2)});
        }
        QVERIFY(hellos.size() >= 5);
        // clear() dropped the first hello, so index 0 is the second one and 0 to 3 complete the
        // five of the first socket; index 4 comes 5.25 s in.
        QCOMPARE(hellos[0].first - start, 1050ms); // more than 1 s, on the next 50 ms tick
        for (int i = 0; i < 4; ++i)
            QCOMPARE(hellos[i].second, firstSid);
        // After the fifth hello of a socket comes a new socket with a new session id.
        QCOMPARE(hellos[4].second, quint16(0x2100));
        QCOMPARE(f.take<LinkCore::OpenSocket>().size(), 1);
    }

    void livenessTimeoutReconnects()
    {
        CoreFixture f;
        f.establish();
        f.run(5000ms); // exactly 5.0 s of silence is still fine
        QVERIFY(f.take<LinkCore::OpenSocket>().isEmpty());
        f.run(50ms);
        QCOMPARE(f.logs(), QStringList{QStringLiteral("timeout – reconnecting")});
        const auto status = f.take<LinkCore::StatusChange>();
        QCOMPARE(status.size(), 1);
        QCOMPARE(status[0].status.kind, LinkStatus::connecting);
        QCOMPARE(f.take<LinkCore::CloseSocket>().size(), 1);
        QCOMPARE(f.take<LinkCore::OpenSocket>().size(), 1);
        QVERIFY(!f.core.established());
        QVERIFY(!f.core.shadow().initDone);
    }

    void sessionIdFollowsSwitcher()
    {
        CoreFixture f;
        f.establish(0x8001);
        // The new id already applies to the ack for the packet that brings it, and then to later
        // sends.
        f.feed(CoreFixture::packet(0x8123, 1, {}));
        QCOMPARE(f.datagrams(), QList<QByteArray>{wire::ack(0x8123, 1)});
        f.core.sendReliable({{"NOOP", {}}}, f.now);
        QCOMPARE(wire::u16(f.datagrams().value(0), 2), quint16(0x8123));
    }

    void disconnectStopsEverything()
    {
        CoreFixture f;
        f.establish();
        f.core.disconnect();
        QCOMPARE(f.take<LinkCore::CloseSocket>().size(), 1);
        // Long enough for a hello repeat (1 s) and the silence limit (5 s) to show, if either were
        // still running.
        f.run(10000ms);
        QVERIFY(f.datagrams().isEmpty());
        QVERIFY(f.take<LinkCore::OpenSocket>().isEmpty());
    }

    void socketFailureIsLogged()
    {
        CoreFixture f;
        f.core.socketFailed(QStringLiteral("Connection refused"));
        QCOMPARE(f.logs(), QStringList{QStringLiteral("socket failed: Connection refused")});
    }
};

QTEST_GUILESS_MAIN(LinkSessionTest)
#include "tst_link_session.moc"
