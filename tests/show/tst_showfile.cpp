// The show file: round trip, member order, the reading rules and the one-time adoption
// of the test build's show.
#include "AppModel.h"
#include "Preferences.h"
#include "ShowFile.h"
#include "ShowWriter.h"
#include "TestHome.h"

#include <QSettings>

#include <nlohmann/json.hpp>

namespace {

// Loads a whole fixture file from the folder that SHOW_FIXTURES_DIR names. The macro must be a
// string literal, since it is joined to "/" at compile time. A file that cannot be opened ends the
// whole run through qFatal, so callers use the bytes without checking them.
QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(SHOW_FIXTURES_DIR "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return f.readAll();
}

// A root object with the required members around one scene object.
QByteArray withScene(const QByteArray &scene)
{
    // The scene text is spliced in unparsed, so broken or non-object text reaches the decoder as
    // it stands: "3" gives "scenes":[3]. The optional root members are left out on purpose, which
    // lets callers check what the decoder makes of their absence.
    return R"({"scenes":[)" + scene + R"(],"auxNames":{},"knownSources":[],"auxCount":4})";
}

// JSON written with single quotes, for readability.
QByteArray quoted(QByteArray text)
{
    // Every single quote is replaced, so the text passed in cannot hold an apostrophe as data.
    return text.replace('\'', '"');
}

// Lists the member names of an object in the order they stand in the text. That needs
// ordered_json: the plain json type sorts its members by name, and the order checks would then say
// nothing about what was written.
QStringList keysOf(const nlohmann::ordered_json &o)
{
    QStringList keys;
    for (const auto &[k, v] : o.items())
        keys << QString::fromStdString(k);
    return keys;
}

} // namespace

// Qt Test runs each private slot as a test; a slot named like another plus "_data" fills the table
// whose rows that other one is run with. Tests that touch the disk work in their own
// QTemporaryDir, so they do not depend on each other's files. Preferences are shared state, which
// is why the adoption test clears the keys it uses first.
class ShowFileTest : public QObject
{
    Q_OBJECT

private slots:
    // Checks a sample of the decoded fields, then encodes the untouched show and compares it with
    // the input byte for byte. The fixture therefore has to be in the writer's own form: extra
    // white space or another member order in it would fail the test even if decoding were right.
    void roundTripIsByteExact()
    {
        const QByteArray bytes = fixture("full.json");
        const auto show = ShowFile::decode(bytes);
        QVERIFY(show);
        QCOMPARE(show->scenes.size(), 2);
        const ShowScene &a = show->scenes.at(0);
        QCOMPARE(a.name, QStringLiteral("Begrüßung / Intro"));
        QCOMPARE(a.program, std::optional<quint16>(2));
        QCOMPARE(a.aux, (QMap<int, quint16>{{0, 3}, {2, 1000}}));
        QCOMPARE(a.transition, SceneTransition::mix);
        QCOMPARE(a.col, std::optional<int>(1));
        QCOMPARE(a.rolavoTitle, std::optional<QString>(QStringLiteral("Opener \"Jingle\"")));
        QCOMPARE(show->scenes.at(1).color, -2);
        QCOMPARE(show->knownSources.at(1), (ATEMSource{3010, "Media Player 1", "MP1"}));
        QCOMPARE(show->sourceNames->value(3011), QStringLiteral("Logo"));
        QCOMPARE(show->showColumns, std::optional<int>(5));

        // The byte comparison also covers members the checks above do not look at: one lost or
        // changed in decoding would be missing or different here.
        const auto out = ShowFile::encode(*show);
        QVERIFY(out);
        QCOMPARE(*out, bytes);
    }

    // The running order is the last member, written only when the operator set one; a
    // repeated id keeps its first place, an unknown one is read (its scene may return).
    void runningOrderRoundTrip()
    {
        // The ids are in upper case because that is how they are written, and these same bytes are
        // part of the expected output.
        const QByteArray a = "6F1C2A8E-3B4D-4E5F-8A9B-0C1D2E3F4A5B";
        const QByteArray b = "0A1B2C3D-4E5F-4061-8273-9485A6B7C8D9";
        // Ends inside the open array, so the same bytes start both the input and the expected
        // output. The empty sourceNames object has to be there because the writer puts one out
        // even when there are no names.
        const QByteArray head = quoted("{'scenes':[],'auxNames':{},'knownSources':[],'auxCount':4,'sourceNames':{},"
                                       "'showColumns':4,'runningOrder':[");
        // Each entry names only what differs from the default: b is in with a follow time of 3, a
        // is out with none. The input then repeats b in lower case and without followSeconds, so a
        // reader that compared spellings would return three entries, and one that let the last win
        // would lose the 3.
        const QByteArray twice = quoted("{'id':'" + b + "','followSeconds':3},{'id':'" + a + "','out':true}");
        const auto show = ShowFile::decode(head + twice + quoted(",{'id':'" + b.toLower() + "'}]}"));
        QVERIFY(show && show->runningOrder);
        QCOMPARE(show->runningOrder->size(), 2);
        QCOMPARE(show->runningOrder->at(0), (RunningEntry{QUuid::fromString(QLatin1String(b)), true, 3}));
        QCOMPARE(show->runningOrder->at(1), (RunningEntry{QUuid::fromString(QLatin1String(a)), false, {}}));
        QCOMPARE(*ShowFile::encode(*show), head + twice + "]}");
        // An older file has none and gets none.
        QVERIFY(!ShowFile::decode(fixture("full.json"))->runningOrder);
    }

    // An older show opens as it was and is written back without a running order until
    // the operator sets one; the set one survives a restart, and undo takes it back.
    void showKeepsTheRunningOrderOnlyOnceSet()
    {
        // The two blocks below each open their own Show on this path. The first is destroyed
        // before the second starts, so what the second finds can only have come from the file.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("show.json"));
        QVERIFY(ShowFile::write(path, fixture("full.json")));
        QUuid first, second;
        {
            Show show(path);
            QVERIFY(!show.runningOrderIsCustom());
            const QList<ShowScene> order = show.showOrder();
            QCOMPARE(show.runningOrder().size(), order.size());
            first = order.at(0).id;
            second = order.at(1).id;
            QCOMPARE(show.runningOrder().at(0).id, first);
            // An edit that has nothing to do with the order forces a real save, which shows that
            // saving alone does not turn the derived order into a stored one.
            ShowScene renamed = order.at(0);
            renamed.name = QStringLiteral("Neu");
            show.updateScene(renamed);
            show.flushSaves();
            QVERIFY(!ShowFile::read(path)->runningOrder);

            // From first, second these steps lead to second (in, follow 5) and first (out).
            // runningOrder() lists only the entries that are in, hence the size of 1, while
            // runningEntries() further down still returns both.
            show.moveInRunningOrder(second, 0);
            show.setFollowSeconds(second, 5);
            show.setInRunningOrder(first, false);
            QCOMPARE(show.runningOrder().size(), 1);
            QCOMPARE(show.runningOrder().at(0), (RunningEntry{second, true, 5}));
            show.addScene();
            // A scene added later joins at the end.
            QCOMPARE(show.runningOrder().size(), 2);
            QCOMPARE(show.runningOrder().at(1).id, show.scenes().last().id);
            // Takes back only the added scene. The three order edits before it stay and are what
            // the second block expects to read.
            show.undo();
            show.flushSaves();
        }
        {
            Show show(path);
            QVERIFY(show.runningOrderIsCustom());
            QCOMPARE(show.runningEntries().size(), 2);
            QCOMPARE(show.runningEntries().at(0), (RunningEntry{second, true, 5}));
            // The entry that was taken out is stored too, with its place, so that the scene is not
            // mistaken for a new one and put back in at the end.
            QCOMPARE(show.runningEntries().at(1), (RunningEntry{first, false, {}}));
            // A deleted scene's entry is not written; undo of the order's edits goes back.
            show.deleteScene(*show.scene(first));
            // Two entries were stored before; with the scene gone only the one for the second
            // scene reaches the file. The undo that follows must bring the other back at index 1
            // and still out.
            show.flushSaves();
            QCOMPARE(ShowFile::read(path)->runningOrder->size(), 1);
            show.undo();
            QCOMPARE(show.runningEntries().at(1), (RunningEntry{first, false, {}}));
            // Resetting is an edit like the others: the member disappears from the file, and one
            // undo makes the order a custom one again.
            show.resetRunningOrder();
            show.flushSaves();
            QVERIFY(!ShowFile::read(path)->runningOrder);
            show.undo();
            QVERIFY(show.runningOrderIsCustom());
        }
    }

    void writesMembersInOrderAndOmitsNone()
    {
        // One scene has every optional member set and the other has none, so the two key lists
        // below show which members may be left out. Color, aux and transition are written even at
        // their defaults; an unset program, position or cue is omitted rather than written as
        // null.
        ShowScene full(QStringLiteral("A"), QStringLiteral("mic.fill"), 1, 7, {{1, 2}}, SceneTransition::mix);
        full.col = 0;
        full.row = 2;
        full.rolavoCue = QStringLiteral("c");
        full.rolavoTitle = QStringLiteral("t");
        ShowScene bare(QStringLiteral("B"));
        bare.id = QUuid::fromString(QStringLiteral("abcdef01-2345-6789-abcd-ef0123456789"));
        SavedShow show;
        show.scenes = {full, bare};
        show.showColumns = 3;

        const auto out = ShowFile::encode(show);
        QVERIFY(out);
        // The file is compact, with no line breaks and no space after a colon. The second check
        // works only because no string in this show contains a colon followed by a space.
        QVERIFY(!out->contains('\n') && !out->contains(": "));
        const auto root = nlohmann::ordered_json::parse(out->toStdString());
        QCOMPARE(keysOf(root),
                 QStringList({"scenes", "auxNames", "knownSources", "auxCount", "sourceNames", "showColumns"}));
        QCOMPARE(keysOf(root["scenes"][0]), QStringList({"id", "name", "icon", "color", "program", "aux", "transition",
                                                         "col", "row", "rolavoCue", "rolavoTitle"}));
        QCOMPARE(keysOf(root["scenes"][1]), QStringList({"id", "name", "icon", "color", "aux", "transition"}));
        QVERIFY(root["scenes"][1]["aux"].is_object() && root["scenes"][1]["aux"].empty());
        // The id was given in lower case above; the writer puts it out in upper case and without
        // braces.
        QCOMPARE(QString::fromStdString(root["scenes"][1]["id"].get<std::string>()),
                 QStringLiteral("ABCDEF01-2345-6789-ABCD-EF0123456789"));
        QVERIFY(root["sourceNames"].is_object() && root["sourceNames"].empty());

        show.lastHost = QStringLiteral("10.0.0.9");
        const auto withHost = nlohmann::ordered_json::parse(ShowFile::encode(show)->toStdString());
        // Index 4 is right behind scenes, auxNames, knownSources and auxCount, which moves
        // sourceNames to index 5.
        QCOMPARE(keysOf(withHost).at(4), QStringLiteral("lastHost"));
        // Unset names are written as an empty object, so absent and empty look alike in the file.
        // The names are set here to let the whole show be compared after the round trip.
        show.sourceNames = QMap<quint16, QString>{{7, "Pult"}};
        QCOMPARE(ShowFile::decode(*ShowFile::encode(show)), std::optional<SavedShow>(show));
    }

    void stringsSurviveEscaping()
    {
        // Mixes characters with a short JSON escape, control characters that have none (0x01 and
        // 0x1f), characters that need no escape (0x7f, U+2028) and an emoji that takes two UTF-16
        // units. The string then goes into each kind of text member, because one of them could be
        // written by a different path.
        const QString tricky = QStringLiteral("a\"b\\c/d\n\t\r\b\f") + QChar(0x01) + QChar(0x1f) + QChar(0x7f)
                               + QChar(0x2028) + QStringLiteral("Ä 😀 €");
        ShowScene scene(tricky);
        scene.rolavoCue = tricky;
        SavedShow show;
        show.scenes = {scene};
        show.auxNames = {{2, tricky}};
        show.knownSources = {{7, tricky, QStringLiteral("\"")}};
        show.lastHost = tricky;
        show.sourceNames = QMap<quint16, QString>{{65535, tricky}};
        show.showColumns = 4;
        const QByteArray bytes = *ShowFile::encode(show);
        QVERIFY(!bytes.contains('\n') && !bytes.contains('\x01'));
        QVERIFY(bytes.contains("\\u0001") && bytes.contains("\\u001f"));
        QCOMPARE(ShowFile::decode(bytes), std::optional<SavedShow>(show));
        // Reads the bytes with the JSON library directly instead of through decode. An encoder and
        // a decoder that shared the same wrong escape would pass the comparison above but not this
        // one.
        const auto root = nlohmann::ordered_json::parse(bytes.toStdString());
        QCOMPARE(QString::fromStdString(root["scenes"][0]["name"].get<std::string>()), tricky);
    }

    void emptySceneObjectTakesDefaults()
    {
        // The same bytes are decoded twice to compare the ids. A scene without an id cannot be
        // recognised from one read to the next until it has been written back with one.
        const auto a = ShowFile::decode(withScene("{}"));
        const auto b = ShowFile::decode(withScene("{}"));
        QVERIFY(a && b);
        const ShowScene &s = a->scenes.at(0);
        QVERIFY(!s.id.isNull());
        QVERIFY(s.id != b->scenes.at(0).id); // a new identity at every read
        QCOMPARE(s.name, QString());
        QCOMPARE(s.icon, QStringLiteral("person.wave.2.fill"));
        QCOMPARE(s.color, 0);
        QVERIFY(!s.program && s.aux.isEmpty() && !s.col && !s.row);
        QVERIFY(!s.rolavoCue && !s.rolavoTitle);
        QCOMPARE(s.transition, SceneTransition::cut);
        // Absent optional members stay unset instead of becoming empty values.
        QVERIFY(!a->lastHost && !a->sourceNames && !a->showColumns);
    }

    void readsNullAsAbsentAndAnyCaseId()
    {
        // Puts the lenient rules into one file: free white space and member order, unknown members
        // skipped, null taken as absent for optional members, "+2" read as index 2 and 3.0 as the
        // integer 3. The limits are in the table of bad values: null for scenes is refused, and so
        // is the fraction 2.5.
        const auto show = ShowFile::decode(
            R"( { "showColumns" : null, "auxCount": 2, "lastHost": null, "knownSources": [],
                  "auxNames": {"-1": "x"}, "extra": [1, {"a": 2}],
                  "scenes": [ {"id": "6f1c2a8e-3b4d-4e5f-8a9b-0c1d2e3f4a5b", "program": null,
                               "aux": {"+2": 5}, "color": 3.0, "unknown": true} ] } )");
        QVERIFY(show);
        QCOMPARE(uuidText(show->scenes.at(0).id), QStringLiteral("6F1C2A8E-3B4D-4E5F-8A9B-0C1D2E3F4A5B"));
        QVERIFY(!show->scenes.at(0).program);
        QCOMPARE(show->scenes.at(0).aux, (QMap<int, quint16>{{2, 5}}));
        QCOMPARE(show->scenes.at(0).color, 3);
        // Negative indexes are valid keys here, whereas sourceNames skips them.
        QCOMPARE(show->auxNames, (QMap<int, QString>{{-1, "x"}}));
        QVERIFY(!show->lastHost && !show->showColumns);
    }

    // A name given twice keeps its first place and takes its last value; the place
    // decides which of two spellings of one aux index is read last.
    void repeatedNamesKeepTheirPlaceAndTakeTheLastValue()
    {
        // In aux the name "1" holds the first place and ends with 5, while "+1" holds the second
        // with 4. Both mean index 1 and are read by place, so 5 is stored first and 4 replaces it.
        // Reading strictly in text order would end with 5. The second scenes array replaces the
        // first as a whole instead of being added to it.
        const auto show = ShowFile::decode(
            quoted("{'scenes':[{'name':'a'}],'auxNames':{},'knownSources':[],'auxCount':4,"
                   "'scenes':[{'name':'erst','aux':{'1':3,'+1':4,'1':5},'name':'zuletzt'},{}],'auxCount':2}"));
        QVERIFY(show);
        QCOMPARE(show->scenes.size(), 2);
        QCOMPARE(show->scenes.at(0).name, QStringLiteral("zuletzt"));
        QCOMPARE(show->scenes.at(0).aux, (QMap<int, quint16>{{1, 4}}));
        QCOMPARE(show->auxCount, 2);
        // Text after the end of the root object is an error, as is a name without a value.
        QVERIFY(!ShowFile::decode(withScene("{}") + " x"));
        QVERIFY(!ShowFile::decode(withScene(quoted("{'name':}"))));
    }

    // Only the exact lower-case string "mix" gives a mix; any other value in the table, even of
    // the wrong type, becomes a cut. Other members are stricter: a number as a scene's name makes
    // the whole file unreadable.
    void transitionIsLenient_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("mix");
        QTest::newRow("mix") << QByteArray(R"("mix")") << true;
        QTest::newRow("cut") << QByteArray(R"("cut")") << false;
        QTest::newRow("other string") << QByteArray(R"("wipe")") << false;
        QTest::newRow("upper case") << QByteArray(R"("MIX")") << false;
        QTest::newRow("number") << QByteArray("1") << false;
        QTest::newRow("object") << QByteArray(R"({"mix":1})") << false;
    }
    void transitionIsLenient()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, mix);
        const auto show = ShowFile::decode(withScene(R"({"transition":)" + value + "}"));
        QVERIFY(show);
        QCOMPARE(show->scenes.at(0).transition, mix ? SceneTransition::mix : SceneTransition::cut);
    }

    // Each row breaks one rule, and decode must then return nothing at all rather than a show with
    // the bad part left out.
    void badValuesMakeTheFileUnreadable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Holds the required members except scenes, so that a row can leave scenes out or give its
        // own value for it.
        const QByteArray ok = R"("auxNames":{},"knownSources":[],"auxCount":4)";
        QTest::newRow("empty object") << QByteArray("{}");
        QTest::newRow("not json") << QByteArray("{\"scenes\":[");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("array root") << QByteArray("[]");
        QTest::newRow("no scenes") << "{" + ok + "}";
        QTest::newRow("scenes null") << R"({"scenes":null,)" + ok + "}";
        QTest::newRow("no auxCount") << QByteArray(R"({"scenes":[],"auxNames":{},"knownSources":[]})");
        QTest::newRow("auxCount string") << QByteArray(
            R"({"scenes":[],"auxNames":{},"knownSources":[],"auxCount":"4"})");
        QTest::newRow("scene not object") << withScene("3");
        QTest::newRow("aux key letter") << withScene(R"({"aux":{"a":1}})");
        QTest::newRow("aux key blank") << withScene(R"({"aux":{" 1":1}})");
        // 65535 is the largest value a quint16 holds; cast without a range check, 65536 would turn
        // into input 0.
        QTest::newRow("aux value too big") << withScene(R"({"aux":{"1":65536}})");
        QTest::newRow("aux not object") << withScene(R"({"aux":[1]})");
        QTest::newRow("auxNames key letter")
            << QByteArray(R"({"scenes":[],"auxNames":{"x":"a"},"knownSources":[],"auxCount":4})");
        QTest::newRow("auxNames value number")
            << QByteArray(R"({"scenes":[],"auxNames":{"1":2},"knownSources":[],"auxCount":4})");
        QTest::newRow("program negative") << withScene(R"({"program":-1})");
        QTest::newRow("program too big") << withScene(R"({"program":65536})");
        QTest::newRow("program string") << withScene(R"({"program":"2"})");
        QTest::newRow("program fraction") << withScene(R"({"program":2.5})");
        // This is 2 to the power of 32. Cut down to 32 bits it would be 0, a valid color, so the
        // range has to be checked before narrowing.
        QTest::newRow("color too big") << withScene(R"({"color":4294967296})");
        QTest::newRow("name number") << withScene(R"({"name":3})");
        QTest::newRow("id not uuid") << withScene(R"({"id":"scene-1"})");
        // QUuid::fromString accepts braces, so refusing them takes a check of the decoder's own.
        QTest::newRow("id braces") << withScene(R"({"id":"{6F1C2A8E-3B4D-4E5F-8A9B-0C1D2E3F4A5B}"})");
        QTest::newRow("col bool") << withScene(R"({"col":true})");
        QTest::newRow("cue number") << withScene(R"({"rolavoCue":7})");
        QTest::newRow("source lacks shortName")
            << QByteArray(R"({"scenes":[],"auxNames":{},"knownSources":[{"id":1,"longName":"A"}],"auxCount":4})");
        QTest::newRow("source id too big") << QByteArray(
            R"({"scenes":[],"auxNames":{},"knownSources":[{"id":70000,"longName":"A","shortName":"A"}],"auxCount":4})");
        QTest::newRow("lastHost number") << R"({"scenes":[],"lastHost":1,)" + ok + "}";
        QTest::newRow("sourceNames value number") << R"({"scenes":[],"sourceNames":{"1":2},)" + ok + "}";
        QTest::newRow("showColumns string") << R"({"scenes":[],"showColumns":"4",)" + ok + "}";
        // The byte 0xff never occurs in valid UTF-8.
        QTest::newRow("bad utf-8") << withScene("{\"name\":\"\xff\"}");
        // Stops right after the colon, so each row below supplies the member's value and the
        // closing brace of the root.
        const QByteArray order = quoted("{'scenes':[],'auxNames':{},'knownSources':[],'auxCount':4,'runningOrder':");
        const QByteArray id = quoted("'id':'6F1C2A8E-3B4D-4E5F-8A9B-0C1D2E3F4A5B'");
        QTest::newRow("runningOrder object") << order + "{}}";
        QTest::newRow("runningOrder entry string") << order + quoted("['x']}");
        QTest::newRow("runningOrder entry without id") << order + quoted("[{'out':true}]}");
        QTest::newRow("runningOrder id braces") << order + quoted("[{'id':'{6F1C2A8E-3B4D-4E5F-8A9B-0C1D2E3F4A5B}'}]}");
        QTest::newRow("runningOrder out number") << order + "[{" + id + quoted(",'out':1}]}");
        // A follow time runs from 1 to 3600 seconds. This row and the next one lie just outside
        // the two ends.
        QTest::newRow("runningOrder follow 0") << order + "[{" + id + quoted(",'followSeconds':0}]}");
        QTest::newRow("runningOrder follow beyond an hour") << order + "[{" + id + quoted(",'followSeconds':3601}]}");
        QTest::newRow("runningOrder follow string") << order + "[{" + id + quoted(",'followSeconds':'3'}]}");
    }
    void badValuesMakeTheFileUnreadable()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!ShowFile::decode(bytes));
    }

    // The root, "scenes" and the scene object are three levels; an unknown member of the
    // scene adds the rest. Brackets inside strings do not count.
    void nestingBeyondTheLimitIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("loads");
        // Builds a scene whose unknown member x holds the given number of nested arrays. With the
        // three outer levels, maxDepth - 3 of them reach the limit exactly and maxDepth - 2 go one
        // past it. The member is ignored otherwise, but its depth still counts.
        auto nested = [](int levels) {
            return withScene("{\"name\":\"a\",\"x\":" + QByteArray(levels, '[') + QByteArray(levels, ']') + "}");
        };
        QTest::newRow("at the limit") << nested(ShowFile::maxDepth - 3) << true;
        QTest::newRow("one beyond") << nested(ShowFile::maxDepth - 2) << false;
        // The string starts with an escaped quote, so a depth count that ignored the backslash
        // would take the string as ended and count the brackets.
        QTest::newRow("brackets in a string") << withScene("{\"name\":\"\\\"" + QByteArray(200, '[') + "\"}") << true;
        // A parser that calls itself for each level could run out of stack here; the file has to
        // be refused without descending that far.
        QTest::newRow("a million deep") << nested(1000 * 1000) << false;
    }
    void nestingBeyondTheLimitIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, loads);
        QCOMPARE(ShowFile::decode(bytes).has_value(), loads);
    }

    void sourceNamesSkipKeysThatAreNoSourceIds()
    {
        // Only 3 and "+4" fit a quint16 id. The other keys are dropped one by one and the file
        // still loads, whereas a bad key in auxNames or aux refuses it. The leniency is for keys
        // alone: a value that is a number makes the file unreadable here too.
        const auto show = ShowFile::decode(
            R"({"scenes":[],"auxNames":{},"knownSources":[],"auxCount":4,)"
            R"("sourceNames":{"3":"Kamera","x":"weg","+4":"Plus","65536":"zu groß","-1":"neg","":"leer","9999999999999":"riesig"}})");
        QVERIFY(show && show->sourceNames);
        QCOMPARE(*show->sourceNames, (QMap<quint16, QString>{{3, "Kamera"}, {4, "Plus"}}));
    }

    void writesAtomicallyAndReadsBack()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("show.json"));
        const QByteArray bytes = fixture("full.json");
        QVERIFY(ShowFile::write(path, bytes));
        QVERIFY(ShowFile::read(path));
        // Writing over an existing file has to replace it completely. The single directory entry
        // checked below also shows that no temporary file is left behind.
        QVERIFY(ShowFile::write(path, withScene("{}")));
        QCOMPARE(ShowFile::read(path)->scenes.size(), 1);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"show.json"});
        // A missing folder is not created; the write reports failure.
        QVERIFY(!ShowFile::write(dir.filePath(QStringLiteral("missing/show.json")), bytes));
        QVERIFY(!ShowFile::read(dir.filePath(QStringLiteral("absent.json"))));
    }

    // The bytes up to the limit and not one more; a file past it is not read at all.
    void readBytesHoldsTheLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("read");
        // An empty file is a successful read of no bytes, to be told apart from the missing file,
        // which gives no value.
        QTest::newRow("empty") << 0 << true;
        QTest::newRow("at the limit") << 1000 << true;
        QTest::newRow("one byte over") << 1001 << false;
    }

    void readBytesHoldsTheLimit()
    {
        QFETCH(int, size);
        QFETCH(bool, read);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("show.json"));
        // The content is not JSON: readBytes applies the size limit and leaves the meaning of the
        // bytes to decode.
        const QByteArray bytes(size, 'x');
        QVERIFY(ShowFile::write(path, bytes));
        const auto got = ShowFile::readBytes(path, 1000);
        QCOMPARE(got.has_value(), read);
        if (read)
            QCOMPARE(*got, bytes);
        QVERIFY(!ShowFile::readBytes(dir.filePath(QStringLiteral("absent.json"))));
    }

    // Only the names a cut-off write leaves go: the file's name, a dot, six letters.
    void interruptedWritesAreRemoved()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("show.json"));
        QVERIFY(ShowFile::write(path, fixture("full.json")));
        const QStringList leftovers{"show.json.GoAsoE", "show.json.abcdef"};
        // Each name fails the pattern in one way: five letters, seven letters, a digit among the
        // six, another file's name, a backup of a damaged show, and an ending after the letters.
        const QStringList kept{"show.json",
                               "show.json.abcde",
                               "show.json.abcdefg",
                               "show.json.abc1ef",
                               "other.json.GoAsoE",
                               "show.defekt-1700000000.json",
                               "show.json.GoAsoE.json"};
        // mid(1) leaves out show.json itself. Opening it for writing would empty the show written
        // above, which has to be readable at the end.
        for (const QString &name : leftovers + kept.mid(1)) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // "Folder" has six letters, so the name fits the pattern and only being a directory keeps
        // it. The count of 2 below would be 3 if it were taken.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("show.json.Folder")));
        QCOMPARE(ShowFile::removeInterruptedWrites(path), 2);
        QStringList expected = kept;
        expected.sort();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("show.json.Folder"))).isDir());
        QVERIFY(ShowFile::read(path));
    }

    // Saves in the background: a burst ends with the last show on disk, older ones may
    // be skipped but never written after a newer one, and the writer's end waits for it.
    void backgroundWriterKeepsTheLastSave()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("show.json"));
        auto show = [](int n) {
            SavedShow s;
            s.scenes.append(ShowScene(QStringLiteral("Szene %1").arg(n)));
            return s;
        };
        {
            ShowWriter writer;
            for (int i = 1; i <= 300; ++i)
                writer.save(path, show(i));
            // Waits until the newest show is on disk, so the file can be read right after. The
            // count of writes is only bounded, since how many of the 300 are skipped depends on
            // timing.
            writer.flush();
            QCOMPARE(ShowFile::read(path)->scenes.at(0).name, QStringLiteral("Szene 300"));
            QVERIFY(writer.written() >= 1 && writer.written() <= 300);
            // No flush follows, so only the writer's destructor can make sure that this show is in
            // the file when the block ends.
            writer.save(path, show(301));
        } // the destructor waits for the last one
        QCOMPARE(ShowFile::read(path)->scenes.at(0).name, QStringLiteral("Szene 301"));
    }

    void backupKeepsTheDamagedBytes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("show.json"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{broken");
        f.close();
        // The suffix goes in front of the extension, so show.json becomes
        // show.defekt-1700000000.json. The caller passes the time, which lets the test meet the
        // same name twice.
        QCOMPARE(ShowFile::backupPath(path, 1700000000), dir.filePath(QStringLiteral("show.defekt-1700000000.json")));
        QVERIFY(ShowFile::backUp(path, 1700000000));
        QVERIFY(ShowFile::backUp(path, 1700000000)); // same second, same bytes: still backed up
        QFile b(ShowFile::backupPath(path, 1700000000));
        QVERIFY(b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), QByteArray("{broken"));
        // Opening with WriteOnly empties the file, so the source now differs from the backup that
        // already has this name.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("{other damage");
        f.close();
        QVERIFY(!ShowFile::backUp(path, 1700000000)); // a different file under the same name
    }

    void mergeAdoptsTheTestBuildOnce()
    {
        QTemporaryDir dir;
        const QString main = dir.filePath(QStringLiteral("show.json"));
        const QString test = dir.filePath(QStringLiteral("show-rolavotest.json"));
        // The file is closed when the lambda returns, so the bytes are on disk before the adoption
        // looks for them. They are no valid shows, which means the adoption has to move files as
        // they are, without decoding them.
        auto put = [](const QString &p, const QByteArray &b) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(b);
        };
        put(main, "old show");
        put(test, "test show");

        // Own store holds "editorZoom"; the test domain holds all three keys.
        Preferences::clearOverrides();
        // Values left by an earlier test would count as the store's own and keep the adoption from
        // copying the keys.
        for (const char *k : {"rolavoHost", "editorZoom", "showButtonsOnly"})
            Preferences::remove(QString::fromLatin1(k));
        Preferences::setValue(QStringLiteral("editorZoom"), 1.2);
        {
            // The block ends before the adoption runs because QSettings writes its pending changes
            // when it is destroyed.
            QSettings testDomain(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("KALOMIR"),
                                 Preferences::testBuildApplication());
            testDomain.setValue(QStringLiteral("rolavoHost"), QStringLiteral("127.0.0.5:9000"));
            testDomain.setValue(QStringLiteral("editorZoom"), 0.7);
            testDomain.setValue(QStringLiteral("showButtonsOnly"), true);
        }

        // The new file names carry a stamp taken during the call. Taking one before and one after
        // bounds it, and the loop below tries each value between them, so the test holds even if
        // the clock moves on meanwhile.
        const qint64 before = ShowFile::stamp();
        AppModel::mergeRolavoTest(dir.path(), main);
        const qint64 after = ShowFile::stamp();

        QFile m(main);
        QVERIFY(m.open(QIODevice::ReadOnly));
        QCOMPARE(m.readAll(), QByteArray("test show"));
        QVERIFY(!QFile::exists(test));
        const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
        // The three are the main show, the old main show set aside and the test show under its new
        // name.
        QCOMPARE(files.size(), 3);
        bool movedOld = false, movedTest = false;
        for (qint64 s = before; s <= after; ++s) {
            movedOld |= files.contains("show.vor-zusammenfuehrung-" + QString::number(s) + ".json");
            movedTest |= files.contains("show-rolavotest.uebernommen-" + QString::number(s) + ".json");
        }
        QVERIFY2(movedOld && movedTest, qPrintable(files.join(", ")));

        // This key was missing from the own store, so the value of the test domain was copied; the
        // same goes for showButtonsOnly.
        QCOMPARE(Preferences::rolavoHost(), QStringLiteral("127.0.0.5:9000"));
        QCOMPARE(Preferences::editorZoom(), 1.2); // kept: the store had its own
        QCOMPARE(Preferences::showButtonsOnly(), true);

        // A second start finds nothing to adopt and leaves every file alone.
        AppModel::mergeRolavoTest(dir.path(), main);
        // Unchanged names mean that no second set of stamped files appeared. The test show was
        // renamed in the first run, so there is nothing left under the name the adoption looks
        // for.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), files);
    }

    void mergeWithoutMainShowStillAdopts()
    {
        QTemporaryDir dir;
        const QString main = dir.filePath(QStringLiteral("show.json"));
        QFile t(dir.filePath(QStringLiteral("show-rolavotest.json")));
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write(withScene("{}"));
        t.close();
        AppModel::mergeRolavoTest(dir.path(), main);
        QVERIFY(ShowFile::read(main));
        // With no main show beforehand there is nothing to set aside, so no file of that kind may
        // appear.
        QCOMPARE(QDir(dir.path()).entryList({"show.vor-*"}, QDir::Files).size(), 0);
    }
};

ORVELLA_SHOW_TEST_MAIN(ShowFileTest)
#include "tst_showfile.moc"
