// RolavoClient against the cue-server stand-in of orvella-sim, over real HTTP on
// loopback: polling pattern, on-air state, messages, time-outs and bad hosts.

#include "CueSim.h"
#include "RolavoClient.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

QString unreachable(const QString &host)
{
    return QStringLiteral("Rolavo nicht erreichbar (") + host + u')';
}

const QString unreadable = QStringLiteral("Rolavo läuft, aber die Cue-Liste ist nicht lesbar");

// A loopback port with nobody listening: bound once, then released.
QString deadHost()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return {};
    return QStringLiteral("127.0.0.1:") + QString::number(probe.serverPort());
}

// Runs one poll to its end.
bool pollOnce(RolavoClient &client)
{
    client.tick();
    return QTest::qWaitFor([&] { return !client.busy(); }, 8000);
}

} // namespace

class TestCueClient : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;

    QString writePlaylist(const QByteArray &json)
    {
        static int n = 0;
        const QString path = m_home.filePath(QStringLiteral("playlist%1.json").arg(++n));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(json) != json.size())
            return {};
        return path;
    }

private slots:
    void initTestCase()
    {
        // Never the real home, even when run outside CTest.
        QVERIFY(m_home.isValid());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
    }

    // The owner keeps the address: the client announces every choice, the same text
    // again included, and starts from whatever address it is given.
    void hostChoice()
    {
        QCOMPARE(RolavoClient().host(), QStringLiteral("127.0.0.1:8090"));

        const QString dead = deadHost();
        RolavoClient client;
        QSignalSpy hostSpy(&client, &RolavoClient::hostChanged);
        QSignalSpy chosenSpy(&client, &RolavoClient::hostChosen);
        client.setHost(dead);
        QCOMPARE(hostSpy.count(), 1);
        QTRY_VERIFY(!client.busy());
        client.setHost(dead); // same text: announced and polled again, no change signal
        QCOMPARE(hostSpy.count(), 1);
        QCOMPARE(client.ticks(), 2);
        QCOMPARE(chosenSpy.count(), 2);
        QCOMPARE(chosenSpy.last().value(0).toString(), dead);

        QTRY_VERIFY(!client.busy());
        client.setHostForNow(QStringLiteral("127.0.0.1:9")); // for this run only
        QCOMPARE(hostSpy.count(), 2);
        QCOMPARE(chosenSpy.count(), 2);
        QCOMPARE(RolavoClient(dead).host(), dead);
    }

    // A host change while polls to a refusing address are out: each reply ends once
    // (the network layer would warn if one were failed twice).
    void hostChangeEndsEachReplyOnce()
    {
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) {
                if (text.contains(QStringLiteral("must only be called once")))
                    warnings.append(text);
            });
        {
            RolavoClient client;
            for (int i = 0; i < 40; ++i) {
                client.setHost(deadHost());
                QTest::qWait(i % 4); // some changes land before the refusal, some after
            }
            QTRY_VERIFY(!client.busy());
            QTest::qWait(200);
        }
        qInstallMessageHandler(previous);
        QCOMPARE(warnings, QStringList());
    }

    void readsStatusAndCues()
    {
        CueSim sim;
        QVERIFY2(!sim.host().isEmpty(), "orvella-sim did not start its cue server");
        RolavoClient client;
        QSignalSpy onlineSpy(&client, &RolavoClient::onlineChanged);
        client.setHost(sim.host());
        QTRY_VERIFY(client.online());
        QTRY_VERIFY(!client.busy());
        QCOMPARE(onlineSpy.count(), 1);

        QStringList labels;
        for (const RolavoCue &cue : client.cues())
            labels << cue.label();
        QCOMPARE(labels, (QStringList{"1. Opener", "2. Begrüßung", "3. Nachrichtenblock", "↳ Jingle", "↳ Wetterkarte",
                                      "↳ Beitrag", "4. Bauchbinde", "5. Abspann"}));
        QCOMPARE(client.cues().at(0).durationText, std::optional<QString>("0:42"));
        QCOMPARE(client.cues().at(4).kind, QStringLiteral("image"));
        QCOMPARE(client.cueList().size(), 8);
        QCOMPARE(client.cueList().at(3).toMap().value("label").toString(), QStringLiteral("↳ Jingle"));

        // Nothing on air yet: the stand-in sends an empty title and null ids.
        QCOMPARE(client.state(), QStringLiteral("idle"));
        QCOMPARE(client.onAirTitle(), std::nullopt);
        QCOMPARE(client.onAirCueID(), std::nullopt);
        QVERIFY(client.onAirTitleValue().isNull());
        QCOMPARE(client.message(), std::nullopt);
    }

    // The full list comes with the first poll and every third one after it, or with
    // every poll while it is empty; an unchanged list is not reassigned.
    void pollingPattern_data()
    {
        QTest::addColumn<QByteArray>("playlist");
        QTest::addColumn<QString>("pattern"); // per poll: s = status only, c = with cues
        QTest::newRow("filled") << QByteArray() << "csscssc";
        QTest::newRow("empty") << QByteArray("[]") << "ccccccc";
    }
    void pollingPattern()
    {
        QFETCH(QByteArray, playlist);
        QFETCH(QString, pattern);
        QStringList args;
        if (!playlist.isEmpty())
            args << "--cue-playlist" << writePlaylist(playlist);
        CueSim sim(args);
        QVERIFY(!sim.host().isEmpty());

        RolavoClient client;
        QSignalSpy cuesSpy(&client, &RolavoClient::cuesChanged);
        client.setHost(sim.host()); // the first poll
        QTRY_VERIFY(!client.busy());
        for (int i = 1; i < pattern.size(); ++i)
            QVERIFY(pollOnce(client));
        QVERIFY(client.online());
        QCOMPARE(client.ticks(), int(pattern.size()));

        QStringList expected;
        for (QChar c : pattern) {
            expected << "/api/status 200";
            if (c == u'c')
                expected << "/api/cues 200";
        }
        QTRY_COMPARE(sim.requests().size(), expected.size());
        QCOMPARE(sim.requests(), expected);
        QCOMPARE(cuesSpy.count(), playlist.isEmpty() ? 1 : 0);
    }

    void onAirFollowsPlay()
    {
        CueSim sim;
        QVERIFY(!sim.host().isEmpty());
        RolavoClient client;
        client.setHost(sim.host());
        client.startPolling();
        QTRY_VERIFY(client.online());

        client.play(QStringLiteral("news-map"));
        QTRY_COMPARE(client.onAirCueID(), std::optional<QString>("news-map"));
        QCOMPARE(client.onAirBlockID(), std::optional<QString>("block-news"));
        QCOMPARE(client.onAirTitle(), std::optional<QString>("Wetterkarte"));
        QCOMPARE(client.state(), QStringLiteral("playing"));
        QVERIFY(client.isOnAir(QStringLiteral("news-map")));
        QVERIFY(client.isOnAir(QStringLiteral("block-news")));
        QVERIFY(client.isOnAirValue(QStringLiteral("block-news")));
        QVERIFY(!client.isOnAir(QStringLiteral("opener")));
        QVERIFY(!client.isOnAir(std::nullopt));
        QVERIFY(!client.isOnAirValue(QVariant()));

        client.play(QStringLiteral("opener"));
        QTRY_COMPARE(client.onAirCueID(), std::optional<QString>("opener"));
        QCOMPARE(client.onAirBlockID(), std::nullopt);
        QVERIFY(!client.isOnAir(QStringLiteral("block-news")));

        // The cue application stops: offline at the next poll, last values kept.
        const QList<RolavoCue> cues = client.cues();
        sim.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!client.online(), 8000);
        QCOMPARE(client.message(), unreachable(sim.host()));
        QCOMPARE(client.cues(), cues);
        QCOMPARE(client.onAirCueID(), std::optional<QString>("opener"));
        QCOMPARE(client.onAirTitle(), std::optional<QString>("Opener"));
        QVERIFY(!client.isOnAir(QStringLiteral("opener")));
    }

    // A cue id travels as one path segment, whatever it contains.
    void playIdIsOnePathSegment_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "plain-ID_9"
                               << "/api/play/plain-ID_9";
        QTest::newRow("slash, query, fragment") << "a/b?c#d"
                                                << "/api/play/a%2Fb%3Fc%23d";
        QTest::newRow("climb") << "../status"
                               << "/api/play/..%2Fstatus";
        QTest::newRow("climb inside") << "x/../y"
                                      << "/api/play/x%2F..%2Fy";
        QTest::newRow("space, umlaut") << "Ä b"
                                       << "/api/play/%C3%84%20b";
    }
    void playIdIsOnePathSegment()
    {
        QFETCH(QString, id);
        QFETCH(QString, path);
        const QString playlist = writePlaylist(
            R"([{"id":"plain-ID_9"},{"id":"a/b?c#d"},{"id":"../status"},{"id":"x/../y"},)"
            R"({"id":"Ä b"},{"id":"status"}])");
        CueSim sim({"--cue-playlist", playlist});
        QVERIFY(!sim.host().isEmpty());
        RolavoClient client;
        client.setHost(sim.host());
        QTRY_VERIFY(!client.busy());
        sim.clearRequests();

        client.play(id);
        QTRY_VERIFY(sim.requests().contains(path + " 200"));
        QTRY_COMPARE(client.onAirCueID(), std::optional<QString>(id));
        QCOMPARE(client.message(), std::nullopt);
    }

    // Start requests go out one at a time: the cue asked for last is the one the cue
    // application starts last, whatever it takes to answer; one that waited behind
    // another is replaced by a newer one.
    void playsGoOutInOrder()
    {
        CueSim sim({"--cue-slow", "150"});
        QVERIFY(!sim.host().isEmpty());
        RolavoClient client;
        client.setHost(sim.host());
        QTRY_VERIFY(client.online());
        QTRY_VERIFY(!client.busy());
        sim.clearRequests();
        QSignalSpy finished(&client, &RolavoClient::playFinished);
        for (const char *id : {"opener", "welcome", "closer", "lower-third"})
            client.play(QString::fromLatin1(id));
        QTRY_COMPARE(finished.count(), 2);
        QTest::qWait(400);
        QCOMPARE(finished.count(), 2);
        QCOMPARE(finished.at(0), QVariantList({"opener", QString()}));
        QCOMPARE(finished.at(1), QVariantList({"lower-third", QString()}));
        const QStringList plays = sim.requests().filter(QStringLiteral("/api/play/"));
        QCOMPARE(plays, QStringList({"/api/play/opener 200", "/api/play/lower-third 200"}));
    }

    // "." and ".." cannot be one segment of an address: nothing is sent.
    void dotIdsAreNotSent()
    {
        CueSim sim;
        QVERIFY(!sim.host().isEmpty());
        RolavoClient client;
        client.setHost(sim.host());
        QTRY_VERIFY(!client.busy());
        sim.clearRequests();
        client.play(QStringLiteral(".."));
        client.play(QStringLiteral("."));
        client.play(QStringLiteral("opener")); // the marker that requests got through
        QTRY_COMPARE(client.onAirCueID(), std::optional<QString>("opener"));
        for (const QString &r : sim.requests())
            QVERIFY2(r.startsWith("/api/play/opener") || r.startsWith("/api/status") || r.startsWith("/api/cues"),
                     qPrintable(r));
    }

    // 404 text from the start request, a poll after it, cleared by the next list.
    void playRefused()
    {
        CueSim sim;
        QVERIFY(!sim.host().isEmpty());
        RolavoClient client;
        client.setHost(sim.host());
        QTRY_VERIFY(!client.busy());
        const int ticks = client.ticks();

        client.play(QStringLiteral("no-such-cue"));
        QTRY_COMPARE(client.message(), std::optional<QString>("Rolavo antwortet 404: unknown cue: no-such-cue"));
        QTRY_COMPARE(client.ticks(), ticks + 1); // the poll that follows

        client.startPolling();
        QTRY_COMPARE_WITH_TIMEOUT(client.message(), std::nullopt, 8000);
    }

    // Only the first 120 bytes of the body, decoded with replacement characters.
    void playRefusedLongBody()
    {
        CueSim sim({"--cue-play-404"});
        QVERIFY(!sim.host().isEmpty());

        QNetworkAccessManager nam;
        QNetworkReply *reply = nam.get(QNetworkRequest(QUrl("http://" + sim.host() + "/api/play/x")));
        QTRY_VERIFY(reply->isFinished());
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        QVERIFY(body.size() > 120);

        RolavoClient client;
        client.setHost(sim.host());
        QTRY_VERIFY(client.online());
        client.play(QStringLiteral("opener"));
        const QString expected = "Rolavo antwortet 404: " + QString::fromUtf8(body.left(120));
        QTRY_COMPARE(client.message(), std::optional<QString>(expected));
        // The stand-in's body cuts a two-byte character at byte 120.
        QVERIFY(expected.endsWith(QChar::ReplacementCharacter));
        QVERIFY(client.online());
    }

    void playUnreachable()
    {
        CueSim sim;
        QVERIFY(!sim.host().isEmpty());
        RolavoClient client;
        client.setHost(sim.host());
        QTRY_VERIFY(client.online());
        QTRY_VERIFY(!client.busy());
        sim.stop();
        const int ticks = client.ticks();

        client.play(QStringLiteral("opener"));
        QTRY_COMPARE(client.message(), std::optional<QString>(unreachable(sim.host())));
        QVERIFY(client.online()); // a start request does not decide reachability
        QTest::qWait(200);
        QCOMPARE(client.ticks(), ticks); // and no poll follows
    }

    // The "nicht erreichbar" message is set when coming from online or when no message
    // is set; staying offline keeps whatever message there is.
    void unreachableMessageRules()
    {
        // The host text appears as set, spaces included.
        const QString first = deadHost() + QStringLiteral(" \t");
        const QString second = deadHost();
        RolavoClient client;
        QSignalSpy messageSpy(&client, &RolavoClient::messageChanged);
        client.setHost(first);
        QTRY_VERIFY(!client.busy());
        QCOMPARE(client.message(), unreachable(first));
        QVERIFY(!client.online());

        client.setHost(second);
        QTRY_VERIFY(!client.busy());
        QVERIFY(pollOnce(client));
        QCOMPARE(client.message(), unreachable(first));
        QCOMPARE(messageSpy.count(), 1);

        // Online again: the first list read clears the old message.
        CueSim sim({"--cue-play-404"});
        QVERIFY(!sim.host().isEmpty());
        client.setHost(sim.host());
        QTRY_VERIFY(client.online());
        QTRY_VERIFY(!client.busy());
        QCOMPARE(client.message(), std::nullopt);

        // Polls that read only the status keep a message; the next list clears it.
        client.play(QStringLiteral("opener"));
        QTRY_VERIFY(client.message().value_or(QString()).startsWith("Rolavo antwortet 404: "));
        QTRY_VERIFY(!client.busy());
        const auto refused = client.message();
        int statusOnly = 0;
        while (client.ticks() % 3 != 0) {
            QVERIFY(pollOnce(client));
            QCOMPARE(client.message(), refused);
            ++statusOnly;
        }
        QVERIFY(statusOnly > 0);
        QVERIFY(pollOnce(client));
        QCOMPARE(client.message(), std::nullopt);

        // Coming from online, any message gives way to "nicht erreichbar".
        client.play(QStringLiteral("opener"));
        QTRY_COMPARE(client.message(), refused);
        QTRY_VERIFY(!client.busy());
        sim.stop();
        QVERIFY(pollOnce(client));
        QVERIFY(!client.online());
        QCOMPARE(client.message(), unreachable(sim.host()));
    }

    // The message stays while the list cannot be read; a start answered with 200
    // clears it, until the poll after it reads the list again.
    void cueListNotAnArray()
    {
        CueSim sim({"--cue-nonarray"});
        QVERIFY(!sim.host().isEmpty());
        RolavoClient client;
        client.setHost(sim.host());
        QTRY_VERIFY(client.online());
        QTRY_VERIFY(!client.busy());
        QCOMPARE(client.message(), unreadable);
        QVERIFY(client.cues().isEmpty());
        QCOMPARE(client.state(), QStringLiteral("idle")); // the status was read

        QVariantList seen;
        connect(&client, &RolavoClient::messageChanged, this, [&] { seen << client.messageValue(); });
        client.play(QStringLiteral("opener"));
        QTRY_COMPARE(seen.size(), 2);
        QTRY_VERIFY(!client.busy());
        QVERIFY(seen.at(0).isNull());
        QCOMPARE(seen.at(1).toString(), unreadable);
        QCOMPARE(client.onAirCueID(), std::optional<QString>("opener"));
    }

    // A list too large to be a playlist is not read into memory, only refused.
    void oversizedCueList()
    {
        QByteArray json = "[";
        const QByteArray title(100, 'x');
        for (int i = 0; json.size() <= RolavoClient::maxBodyBytes + 100000; ++i)
            json += "{\"id\":\"c" + QByteArray::number(i) + "\",\"title\":\"" + title + "\"},";
        json += "{\"id\":\"last\"}]";
        CueSim sim({"--cue-playlist", writePlaylist(json)});
        QVERIFY(!sim.host().isEmpty());
        RolavoClient client;
        client.setHost(sim.host());
        QTRY_VERIFY_WITH_TIMEOUT(!client.busy(), 8000);
        QVERIFY(client.online());
        QCOMPARE(client.message(), unreadable);
        QVERIFY(client.cues().isEmpty());
    }

    // Bodies that are not JSON: reachable, status defaults, list unchanged.
    void garbageAnswers()
    {
        CueSim good;
        CueSim garbage({"--cue-garbage"});
        QVERIFY(!good.host().isEmpty() && !garbage.host().isEmpty());
        RolavoClient client;
        client.setHost(good.host());
        QTRY_VERIFY(client.online());
        client.play(QStringLiteral("news-clip"));
        QTRY_COMPARE(client.onAirBlockID(), std::optional<QString>("block-news"));
        QTRY_VERIFY(!client.busy());

        client.setHost(garbage.host());
        QTRY_VERIFY(client.online());
        QTRY_VERIFY(!client.busy());
        QCOMPARE(client.state(), QString());
        QCOMPARE(client.onAirTitle(), std::nullopt);
        QCOMPARE(client.onAirCueID(), std::nullopt);
        QCOMPARE(client.onAirBlockID(), std::nullopt);
        QCOMPARE(client.message(), unreadable);
        QVERIFY(client.cues().isEmpty()); // emptied by the host change, not refilled
    }

    // A poll never outlives its time-outs and never overlaps the next one.
    void timeouts_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("atLeastMs");
        QTest::newRow("never answers") << "--cue-hang" << 1800;    // 2 s without data
        QTest::newRow("trickles forever") << "--cue-drip" << 2800; // 3 s in all
    }
    void timeouts()
    {
        QFETCH(QString, fault);
        QFETCH(int, atLeastMs);
        CueSim sim({fault});
        QVERIFY(!sim.host().isEmpty());
        RolavoClient client;
        QElapsedTimer clock;
        clock.start();
        client.setHost(sim.host());
        QVERIFY(client.busy());
        client.tick(); // dropped while busy
        QCOMPARE(client.ticks(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!client.busy(), 10000);
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(elapsed >= atLeastMs, qPrintable(QString::number(elapsed)));
        QVERIFY2(elapsed < 6000, qPrintable(QString::number(elapsed)));
        QVERIFY(!client.online());
        QCOMPARE(client.message(), unreachable(sim.host()));
    }

    void slowButInTime()
    {
        CueSim sim({"--cue-slow", "600"});
        QVERIFY(!sim.host().isEmpty());
        RolavoClient client;
        client.setHost(sim.host());
        for (int i = 0; i < 5; ++i)
            client.tick(); // all dropped: one poll at a time
        QCOMPARE(client.ticks(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(client.online(), 5000);
        QTRY_VERIFY(!client.busy());
        QCOMPARE(client.cues().size(), 8);
        QCOMPARE(sim.requests(), (QStringList{"/api/status 200", "/api/cues 200"}));
    }

    // No request at all: offline at once, the message left as it was.
    void emptyOrInvalidHost_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("one space") << " ";
        QTest::newRow("empty") << "";
        QTest::newRow("tab") << "\t";
        QTest::newRow("space inside") << "studio pc";
    }
    void emptyOrInvalidHost()
    {
        QFETCH(QString, host);
        CueSim sim;
        QVERIFY(!sim.host().isEmpty());
        RolavoClient client;
        client.setHost(sim.host());
        QTRY_VERIFY(client.online());
        QTRY_VERIFY(!client.busy());
        client.play(QStringLiteral("nope"));
        QTRY_VERIFY(client.message().has_value());
        QTRY_VERIFY(!client.busy());
        const auto message = client.message();

        QSignalSpy chosenSpy(&client, &RolavoClient::hostChosen);
        client.setHost(host);
        QVERIFY(!client.busy());
        QVERIFY(!client.online());
        QVERIFY(client.cues().isEmpty());
        client.play(QStringLiteral("opener"));
        QTest::qWait(300);
        QCOMPARE(client.message(), message);
        QCOMPARE(chosenSpy.count(), 1);
        QCOMPARE(chosenSpy.first().value(0).toString(), host);
    }

    // After a host change nothing of a poll begun for the old address reaches the
    // client: not its answer, not its failure, and it does not hold up the new poll.
    void hostChangeDropsOldPoll()
    {
        CueSim old({"--cue-slow", "1500", "--cue-playlist", writePlaylist(R"([{"id":"old-cue","title":"Alt"}])")});
        CueSim current;
        QVERIFY(!old.host().isEmpty() && !current.host().isEmpty());
        RolavoClient client;
        client.setHost(current.host());
        QTRY_VERIFY(client.online());
        client.play(QStringLiteral("opener"));
        QTRY_COMPARE(client.onAirCueID(), std::optional<QString>("opener"));
        QTRY_VERIFY(!client.busy());

        QSignalSpy messages(&client, &RolavoClient::messageChanged);
        QSignalSpy onAir(&client, &RolavoClient::onAirCueIDChanged);
        client.setHost(old.host()); // nothing on air there, and slow to say so
        QTest::qWait(300);          // the status request is out and waits for its answer
        QVERIFY(client.busy());

        client.setHost(current.host());
        QTRY_VERIFY(client.online());
        QTRY_VERIFY(!client.busy());
        QTest::qWait(2000); // past the moment the old address would have answered
        QCOMPARE(client.onAirCueID(), std::optional<QString>("opener"));
        QCOMPARE(client.cues().size(), 8);
        QVERIFY(client.online());
        QCOMPARE(messages.count(), 0);
        QCOMPARE(onAir.count(), 0);
    }

    // A list of thousands of cues (decoded on a worker thread) arrives whole, and the
    // same bytes again are not decoded again, yet still count as a readable list.
    void largeListDecodedOnce()
    {
        QByteArray json = "[";
        for (int i = 0; i < 3000; ++i)
            json += "{\"id\":\"c" + QByteArray::number(i) + "\",\"number\":" + QByteArray::number(i)
                    + ",\"title\":\"Beitrag " + QByteArray::number(i) + "\",\"kind\":\"video\"},";
        json += "{\"id\":\"last\"}]";
        QVERIFY(json.size() > RolavoClient::inlineDecodeBytes);
        CueSim sim({"--cue-playlist", writePlaylist(json)});
        QVERIFY(!sim.host().isEmpty());
        RolavoClient client;
        QSignalSpy cuesSpy(&client, &RolavoClient::cuesChanged);
        client.setHost(sim.host());
        QTRY_VERIFY(!client.busy());
        QCOMPARE(client.cues().size(), 3001);
        QCOMPARE(client.cues().at(2999).label(), QStringLiteral("2999. Beitrag 2999"));
        QCOMPARE(client.cueList().size(), 3001);
        QCOMPARE(client.cues().last().id, QStringLiteral("last"));

        client.play(QStringLiteral("nope")); // a message the next readable list clears
        QTRY_VERIFY(client.message().has_value());
        QTRY_VERIFY(!client.busy());
        for (int i = 0; i < 6 && client.message(); ++i)
            QVERIFY(pollOnce(client));
        QCOMPARE(client.message(), std::nullopt);
        QVERIFY(sim.requests().count("/api/cues 200") >= 2);
        QCOMPARE(client.cueListDecodes(), 1);
        QCOMPARE(cuesSpy.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestCueClient)
#include "tst_cues_client.moc"
