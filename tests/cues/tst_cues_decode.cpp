// Tolerant decoding of the cue application's answers, cue labels, request addresses
// and the start request's path. No network.

#include "RolavoClient.h"
#include "RolavoCue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using OptCue = std::optional<RolavoCue>;
// Lets an optional cue travel through QVariant as a column type of the data tables.
Q_DECLARE_METATYPE(OptCue)
using OptUrl = std::optional<QString>;

// Qt Test runs each slot ending in _data first, then the slot of the same name once per row it
// added. Rows use an empty optional, or an invalid QVariant, for a value that must come out as
// absent.
class TestCueDecode : public QObject
{
    Q_OBJECT

private slots:
    // Only a string id decides whether an element becomes a cue. Any other member that is missing
    // or has the wrong type falls back to its default without costing the cue.
    void cueElement_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<OptCue>("expected");

        QTest::newRow("all members") << QByteArray(R"({"id":"c1","number":3,"title":"Intro","kind":"video",
                              "durationText":"0:30","inBlock":true,"extra":[1]})")
                                     << OptCue(RolavoCue{"c1", 3, "Intro", "video", QString("0:30"), true});
        QTest::newRow("only id: defaults")
            << QByteArray(R"({"id":"c2"})") << OptCue(RolavoCue{"c2", {}, "", "", {}, false});
        // Nothing is converted between types: the string "3" leaves the number unset instead of
        // becoming 3, and the number 7 does not become a title.
        QTest::newRow("wrong types default") << QByteArray(R"({"id":"c3","number":"3","title":7,"kind":null,
                              "durationText":30,"inBlock":"yes"})")
                                             << OptCue(RolavoCue{"c3", {}, "", "", {}, false});
        QTest::newRow("fractional number is none")
            << QByteArray(R"({"id":"c4","number":3.5})") << OptCue(RolavoCue{"c4"});
        // JSON has one number type, so 7.0 counts as the whole number 7, while 3.5 above has no
        // whole value and is dropped.
        QTest::newRow("integral float number")
            << QByteArray(R"({"id":"c5","number":7.0})") << OptCue(RolavoCue{"c5", 7});
        // 1e300 is whole but far beyond a 64-bit integer, so it must end as no number and not as a
        // clamped or wrapped one.
        QTest::newRow("huge number is none") << QByteArray(R"({"id":"c6","number":1e300})") << OptCue(RolavoCue{"c6"});
        QTest::newRow("empty id is an id") << QByteArray(R"({"id":""})") << OptCue(RolavoCue{""});
        QTest::newRow("numeric id skipped") << QByteArray(R"({"id":5,"title":"x"})") << OptCue();
        QTest::newRow("no id skipped") << QByteArray(R"({"title":"x"})") << OptCue();
        QTest::newRow("not an object") << QByteArray(R"("c7")") << OptCue();
        QTest::newRow("null") << QByteArray("null") << OptCue();
    }
    void cueElement()
    {
        QFETCH(QByteArray, json);
        QFETCH(OptCue, expected);
        // A JSON document is parsed here from an array, so the element is wrapped: the bare string
        // "c7" becomes ["c7"] and is taken out again at index 0.
        const QJsonValue value = QJsonDocument::fromJson("[" + json + "]").array().at(0);
        const LenientCue decoded = LenientCue::decode(value);
        // Must come before the member checks: a failed QCOMPARE leaves the function, so
        // decoded.cue is dereferenced below only when it holds a cue.
        QCOMPARE(decoded.cue.has_value(), expected.has_value());
        if (expected) {
            QCOMPARE(decoded.cue->id, expected->id);
            QCOMPARE(decoded.cue->number, expected->number);
            QCOMPARE(decoded.cue->title, expected->title);
            QCOMPARE(decoded.cue->kind, expected->kind);
            QCOMPARE(decoded.cue->durationText, expected->durationText);
            QCOMPARE(decoded.cue->inBlock, expected->inBlock);
            // The comparisons above name the member that differs; this one checks that the cue's
            // own equality operator agrees with them.
            QVERIFY(*decoded.cue == *expected);
        }
    }

    // A bad element costs only itself; the order of the rest is kept.
    void cueListSkipsBadElements()
    {
        // Of five elements the second lacks an id and the fourth is no object, so a, b and c move
        // up to positions 0, 1 and 2.
        const auto cues = decodeCueList(R"([
            {"id":"a","number":3,"title":"Eins"},
            {"title":"ohne id"},
            {"id":"b","title":"Zwei","inBlock":true},
            42,
            {"id":"c","title":"Drei"}])");
        QVERIFY(cues);
        QCOMPARE(cues->size(), 3);
        QCOMPARE(cues->at(0).label(), QStringLiteral("3. Eins"));
        QCOMPARE(cues->at(1).label(), QStringLiteral("↳ Zwei"));
        QCOMPARE(cues->at(2).label(), QStringLiteral("Drei"));
    }

    // Unlike a bad element, a body whose top level is not a complete array gives no list at all.
    // An array inside an object is not searched for, and a string that merely spells [] does not
    // count.
    void cueListNotAnArray_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("object") << QByteArray(R"({"cues":[{"id":"a"}]})");
        QTest::newRow("garbage") << QByteArray("<html>nope");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated array") << QByteArray(R"([{"id":"a"})");
        QTest::newRow("string") << QByteArray(R"("[]")");
    }
    void cueListNotAnArray()
    {
        QFETCH(QByteArray, body);
        QVERIFY(!decodeCueList(body));
    }

    // The list and its elements are two levels; an unknown member adds the rest.
    void nestingBeyondTheLimitIsRefused()
    {
        // Puts the given number of arrays inside member x, so the whole text is levels + 2 deep:
        // maxCueDepth - 2 lands exactly on the limit and maxCueDepth - 1 is one too deep.
        auto nested = [](int levels) {
            return "[{\"id\":\"a\",\"x\":" + QByteArray(levels, '[') + QByteArray(levels, ']') + "}]";
        };
        const auto atLimit = decodeCueList(nested(maxCueDepth - 2));
        QVERIFY(atLimit);
        QCOMPARE(atLimit->size(), 1);
        QVERIFY(!decodeCueList(nested(maxCueDepth - 1)));
        // A million levels must end in the same refusal, where a parser recursing once per level
        // could exhaust the stack.
        QVERIFY(!decodeCueList(nested(1000 * 1000)));
        // Brackets inside a string are text, not nesting. The id starts with an escaped quote, so
        // a scan that took it for the end of the string would go on to count the 100 brackets.
        QVERIFY(decodeCueList("[{\"id\":\"\\\"" + QByteArray(100, '[') + "\"}]"));

        // The status object is a single level, so maxCueDepth - 1 arrays still fit. One more and
        // the whole answer is dropped, leaving even the well-formed state at its empty default.
        const QByteArray status = "{\"state\":\"playing\",\"x\":";
        QCOMPARE(
            RolavoStatus::decode(status + QByteArray(maxCueDepth - 1, '[') + QByteArray(maxCueDepth - 1, ']') + "}")
                .state,
            QStringLiteral("playing"));
        QCOMPARE(RolavoStatus::decode(status + QByteArray(maxCueDepth, '[') + QByteArray(maxCueDepth, ']') + "}").state,
                 QString());
    }

    void emptyArrayIsAnEmptyList()
    {
        const auto cues = decodeCueList("[]");
        // An empty playlist is a list that was read, and so differs from the missing result of an
        // unreadable body.
        QVERIFY(cues);
        QVERIFY(cues->isEmpty());
    }

    void label_data()
    {
        QTest::addColumn<QVariant>("number");
        QTest::addColumn<bool>("inBlock");
        QTest::addColumn<QString>("label");
        QTest::newRow("numbered") << QVariant(12) << false << QStringLiteral("12. Titel");
        // Zero is a real number here, not a missing one, and any number takes precedence over the
        // block arrow.
        QTest::newRow("numbered in block wins") << QVariant(0) << true << QStringLiteral("0. Titel");
        QTest::newRow("negative") << QVariant(-2) << false << QStringLiteral("-2. Titel");
        QTest::newRow("block member") << QVariant() << true << QStringLiteral("↳ Titel");
        QTest::newRow("plain") << QVariant() << false << QStringLiteral("Titel");
    }
    void label()
    {
        QFETCH(QVariant, number);
        QFETCH(bool, inBlock);
        QFETCH(QString, label);
        RolavoCue cue{"id", {}, "Titel"};
        if (number.isValid())
            cue.number = number.toLongLong();
        cue.inBlock = inBlock;
        QCOMPARE(cue.label(), label);
        QCOMPARE(cue.toVariantMap().value("label").toString(), label);
        // The map must show a missing number as null, not as 0, which would look like a cue
        // numbered 0.
        QCOMPARE(cue.toVariantMap().value("number").isNull(), !number.isValid());
    }

    void status_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QVariant>("title");
        QTest::addColumn<QVariant>("cueId");
        QTest::addColumn<QVariant>("blockId");
        QTest::newRow("full") << QByteArray(R"({"state":"playing","title":"Jingle","cueId":"j","blockId":"b"})")
                              << "playing" << QVariant("Jingle") << QVariant("j") << QVariant("b");
        // An empty title reads as no title, and the cue id 5 is not turned into the text "5".
        QTest::newRow("empty title, numeric cue id") << QByteArray(R"({"state":"paused","title":"","cueId":5})")
                                                     << "paused" << QVariant() << QVariant() << QVariant();
        QTest::newRow("nulls and wrong types") << QByteArray(R"({"state":1,"title":null,"cueId":null,"blockId":["b"]})")
                                               << "" << QVariant() << QVariant() << QVariant();
        QTest::newRow("array body") << QByteArray(R"([{"state":"playing"}])") << "" << QVariant() << QVariant()
                                    << QVariant();
        QTest::newRow("garbage body") << QByteArray("Bad Gateway") << "" << QVariant() << QVariant() << QVariant();
        QTest::newRow("empty body") << QByteArray() << "" << QVariant() << QVariant() << QVariant();
    }
    void status()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, state);
        QFETCH(QVariant, title);
        QFETCH(QVariant, cueId);
        QFETCH(QVariant, blockId);
        auto opt = [](const QVariant &v) { return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt; };
        // Decoding a status has no failure result: an unusable body gives an empty state and
        // absent optionals.
        const RolavoStatus s = RolavoStatus::decode(body);
        QCOMPARE(s.state, state);
        QCOMPARE(s.title, opt(title));
        QCOMPARE(s.cueId, opt(cueId));
        QCOMPARE(s.blockId, opt(blockId));
    }

    // A missing scheme becomes http and a missing port 8090. Text that cannot be a plain host with
    // an optional port gives no address.
    void address_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<OptUrl>("url");
        QTest::newRow("host and port") << "127.0.0.1:8090" << OptUrl("http://127.0.0.1:8090/api/status");
        QTest::newRow("bare address gets scheme and port")
            << "192.168.1.20" << OptUrl("http://192.168.1.20:8090/api/status");
        QTest::newRow("scheme and port kept")
            << "http://studio.local:9000" << OptUrl("http://studio.local:9000/api/status");
        QTest::newRow("scheme without port") << "http://studio.local" << OptUrl("http://studio.local:8090/api/status");
        QTest::newRow("spaces and tabs trimmed")
            << " \t127.0.0.1:8091\t " << OptUrl("http://127.0.0.1:8091/api/status");
        QTest::newRow("one space") << " " << OptUrl();
        QTest::newRow("empty") << "" << OptUrl();
        QTest::newRow("space inside") << "studio pc" << OptUrl();
        QTest::newRow("space before port") << "127.0.0.1 :8090" << OptUrl();
        // Trimming covers spaces and tabs only, so the trailing line break stays in the text and
        // makes it invalid.
        QTest::newRow("line break is not trimmed") << "127.0.0.1\n" << OptUrl();
        QTest::newRow("port not a number") << "127.0.0.1:abc" << OptUrl();
        // Found while writing the checks of fuzz_hosttext: a host name beginning with
        // "http" became the scheme, a bracketed IPv6 address lost the port and a path
        // swallowed it.
        QTest::newRow("host name beginning with http")
            << "http-cues.local" << OptUrl("http://http-cues.local:8090/api/status");
        // Only "://" marks a scheme; the first letters alone do not, so httpserver:9000 keeps its
        // name and its port.
        QTest::newRow("host name http") << "httpserver:9000" << OptUrl("http://httpserver:9000/api/status");
        // The colons inside the brackets belong to the address, so [::1] counts as having no port
        // and gets 8090.
        QTest::newRow("IPv6 without port") << "[::1]" << OptUrl("http://[::1]:8090/api/status");
        QTest::newRow("IPv6 with port") << "[::1]:9000" << OptUrl("http://[::1]:9000/api/status");
        // The scheme is recognised in any case and written in lower case. The default port stays
        // 8090 for https too, not 443.
        QTest::newRow("https without port") << "HTTPS://studio.local" << OptUrl("https://studio.local:8090/api/status");
        // The closing slash is dropped before the path is added, so the result does not contain
        // //api/status.
        QTest::newRow("closing slash") << "http://studio.local/" << OptUrl("http://studio.local:8090/api/status");
        QTest::newRow("a path") << "studio.local/cues" << OptUrl();
        QTest::newRow("a query") << "studio.local?x=1" << OptUrl();
        QTest::newRow("scheme only") << "http://" << OptUrl();
    }
    void address()
    {
        QFETCH(QString, host);
        QFETCH(OptUrl, url);
        const auto got = RolavoClient::urlFor(host, QStringLiteral("/api/status"));
        QCOMPARE(got.has_value(), url.has_value());
        // Compared fully encoded, so that decoding for display cannot hide a difference.
        if (url)
            QCOMPARE(got->toString(QUrl::FullyEncoded), *url);
    }

    // The cue id is one percent-encoded path segment.
    void playPath_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<OptUrl>("path");
        QTest::newRow("plain") << "Cue-12_b" << OptUrl("/api/play/Cue-12_b");
        QTest::newRow("dots inside") << "a.b" << OptUrl("/api/play/a.b");
        QTest::newRow("slash") << "a/b" << OptUrl("/api/play/a%2Fb");
        QTest::newRow("query and fragment") << "x?y#z" << OptUrl("/api/play/x%3Fy%23z");
        // With its slash encoded, the id is the single segment "..%2Fstatus", so its dots no
        // longer mean the parent directory.
        QTest::newRow("climb") << "../status" << OptUrl("/api/play/..%2Fstatus");
        // The percent sign must be encoded as well, or an id that contains one could be read as an
        // escape sequence.
        QTest::newRow("percent") << "50%" << OptUrl("/api/play/50%25");
        QTest::newRow("umlaut and space") << "Ä b" << OptUrl("/api/play/%C3%84%20b");
        QTest::newRow("empty") << "" << OptUrl("/api/play/");
        // Encoding cannot help here: a dot is an unreserved character, so %2E means the same as
        // "." and the segment would still be resolved away. Such ids get no path.
        QTest::newRow("dot") << "." << OptUrl();
        QTest::newRow("dot dot") << ".." << OptUrl();
    }
    void playPath()
    {
        QFETCH(QString, id);
        QFETCH(OptUrl, path);
        const auto got = RolavoClient::playPath(id);
        QCOMPARE(got, path);
        if (got) {
            // Joins the path to a host as a request would, to show that the encoding survives:
            // a%2Fb must become neither a/b nor a%252Fb, and the ? and # of an id must not start a
            // query or fragment.
            const auto url = RolavoClient::urlFor(QStringLiteral("127.0.0.1:8090"), *got);
            QVERIFY(url);
            QCOMPARE(url->path(QUrl::FullyEncoded), *path);
            QVERIFY(!url->hasQuery());
            QVERIFY(!url->hasFragment());
        }
    }
};

QTEST_GUILESS_MAIN(TestCueDecode)
#include "tst_cues_decode.moc"
