// The as-run log: fields that survive a spreadsheet (quoting, formula guard), the file's
// shape, and a log that cannot be written and later can.
#include "AsRunLog.h"
#include "TestHome.h"

#include <QSignalSpy>

namespace {

// Splits CSV text the way a spreadsheet reads it (";" between fields, quotes doubled
// inside quoted fields, line breaks inside quotes kept). Rows without their line ends.
QList<QStringList> parseCsv(const QString &text)
{
    // Rows and cells are built up side by side: a cell is closed by ";" and a row by CR LF, and
    // both count only while outside quotes.
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Two quotes in a row inside a quoted cell stand for one. The extra step skips the
            // second, which would otherwise close the cell: "Der ""Gast""" is read as Der "Gast".
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            row << cell;
            // Only CR LF together ends a row. A lone LF or CR outside quotes falls through to the
            // last branch and becomes part of the cell.
            cell.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
            ++i;
        } else {
            cell += c;
        }
    }
    // Text that ends in CR LF leaves cell and row empty here, so no extra row appears. A last line
    // without its line end still counts, and empty text gives no rows at all.
    if (!cell.isEmpty() || !row.isEmpty())
        rows << (row << cell);
    return rows;
}

// The fixed default time, 21:05:07.042 on 16 December 2026, tells the tests which day's file a
// record lands in. A test that needs another day passes its own time.
FireRecord record(const QString &name, const QDateTime &at = QDateTime(QDate(2026, 12, 16), QTime(21, 5, 7, 42)))
{
    FireRecord r;
    r.at = at;
    r.number = 3;
    r.sceneName = name;
    r.program = 2;
    r.programName = QStringLiteral("Kamera 2");
    r.transition = SceneTransition::mix;
    // Aux outputs are counted from 0 here and from 1 in the log: key 0 is written as "Aux 1" and
    // key 2 as "Aux 3".
    r.aux = {{0, 3}, {2, 1000}};
    r.cueId = QStringLiteral("opener");
    r.cueTitle = QStringLiteral("Intro");
    return r;
}

// A file that cannot be opened gives empty bytes, so readAll() then answers "(no BOM)" and the row
// counts in the tests fail.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text after the byte order mark, which the file must start with.
QString readAll(const QString &path)
{
    // The mark is three bytes long, so it is cut off before decoding. Left in, it would become the
    // first character of the first header cell.
    const QByteArray bytes = readBytes(path);
    return bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(bytes.mid(3)) : QStringLiteral("(no BOM)");
}

} // namespace

class AsRunTest : public QObject
{
    Q_OBJECT

private slots:
    void fieldsSurviveASpreadsheet_data()
    {
        // "written" is the raw field in the file and "cell" what is left after the quotes are
        // undone. They differ for quoted text, while the apostrophe put before a formula stays in
        // both.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("cell"); // what the spreadsheet shows
        auto row = [](const char *tag, const QString &text, const QString &written, const QString &cell) {
            QTest::newRow(tag) << text << written << cell;
        };
        row("plain", QStringLiteral("Begrüßung"), QStringLiteral("Begrüßung"), QStringLiteral("Begrüßung"));
        row("empty", QString(), QString(), QString());
        row("separator", QStringLiteral("Talk; Teil 2"), QStringLiteral("\"Talk; Teil 2\""),
            QStringLiteral("Talk; Teil 2"));
        row("quote", QStringLiteral("Der \"Gast\""), QStringLiteral("\"Der \"\"Gast\"\"\""),
            QStringLiteral("Der \"Gast\""));
        row("newline", QStringLiteral("Zeile 1\nZeile 2"), QStringLiteral("\"Zeile 1\nZeile 2\""),
            QStringLiteral("Zeile 1\nZeile 2"));
        row("carriage return", QStringLiteral("a\r\nb"), QStringLiteral("\"a\r\nb\""), QStringLiteral("a\r\nb"));
        // Both rules meet here. The apostrophe goes in front of the "=", and the quotes inside the
        // text then force the whole field, apostrophe included, into quotes.
        row("formula =", QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("\"'=HYPERLINK(\"\"x\"\")\""),
            QStringLiteral("'=HYPERLINK(\"x\")"));
        // With no separator, quote or line break in the text, the apostrophe is added without any
        // quoting.
        row("formula +", QStringLiteral("+49 Studio"), QStringLiteral("'+49 Studio"), QStringLiteral("'+49 Studio"));
        row("formula -", QStringLiteral("-Pause-"), QStringLiteral("'-Pause-"), QStringLiteral("'-Pause-"));
        row("formula @", QStringLiteral("@Regie"), QStringLiteral("'@Regie"), QStringLiteral("'@Regie"));
        // A leading tab gets the apostrophe as well, although the "=" comes only after it.
        row("formula tab", QStringLiteral("\t=1"), QStringLiteral("'\t=1"), QStringLiteral("'\t=1"));
        // Only the first character decides: signs further inside the text leave the field as it
        // is.
        row("inner sign", QStringLiteral("A=B-C"), QStringLiteral("A=B-C"), QStringLiteral("A=B-C"));
    }
    void fieldsSurviveASpreadsheet()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QFETCH(QString, cell);
        QCOMPARE(AsRunLog::field(text), written);
        // Inside a whole line the columns stay where they are.
        const QString line = AsRunLog::line(record(text));
        // line() returns the row without its line end, so one is added to make the text look like
        // a piece of the file.
        const QList<QStringList> rows = parseCsv(line + QStringLiteral("\r\n"));
        // A line break in the name must not split the row. The counts are checked first because a
        // failed QCOMPARE leaves the function before rows[0] is indexed.
        QCOMPARE(rows.size(), 1);
        // One column more than there are separators in the header; the full line further down has
        // 17 fields.
        QCOMPARE(rows[0].size(), AsRunLog::header().count(u';') + 1);
        QCOMPARE(rows[0][3], cell);
        // The column two places after the name still holds the program's name, so a ";" or line
        // break in the name has moved nothing to the right of it.
        QCOMPARE(rows[0][5], QStringLiteral("Kamera 2"));
    }

    void aLineSaysWhatWentOutAndHowItEnded()
    {
        FireRecord full = record(QStringLiteral("Opener"));
        // The id is given in braces but expected without them in the line.
        full.sceneId = QUuid(QStringLiteral("{0A1B2C3D-0000-4000-8000-00000000ABCD}"));
        // Both name lists use the same output numbers as the routes in aux. The line joins them
        // per output: route 0 to source 3 becomes "Aux 1 (HDMI Out 1): 3 Kamera 3".
        full.auxNames = {{0, QStringLiteral("HDMI Out 1")}, {2, QStringLiteral("Beamer")}};
        full.auxSourceNames = {{0, QStringLiteral("Kamera 3")}, {2, QStringLiteral("Farbbalken")}};
        full.switching = FireRecord::Switching::notTaken;
        full.cue = FireRecord::Cue::started;
        full.reason = QStringLiteral("Mischer zeigt Kamera 1");
        full.note = QStringLiteral("Standbild fehlt auf dem Mischer");
        full.mixerName = QStringLiteral("Studio-Mischer");
        full.mixerHost = QStringLiteral("192.168.10.240");
        full.trigger = {FireTrigger::Kind::remote, QStringLiteral("127.0.0.1")};
        QCOMPARE(
            AsRunLog::line(full),
            QStringLiteral("2026-12-16 21:05:07.042;3;0A1B2C3D-0000-4000-8000-00000000ABCD;Opener;2;Kamera 2;Blende;"
                           "Aux 1 (HDMI Out 1): 3 Kamera 3, Aux 3 (Beamer): 1000 Farbbalken;opener;Intro;"
                           "nicht übernommen;gestartet;Mischer zeigt Kamera 1;Standbild fehlt auf dem Mischer;"
                           "Studio-Mischer;192.168.10.240;Fernsteuerung 127.0.0.1"));

        // A cue-only scene outside the show order: no switching columns.
        FireRecord cue;
        // Fields left unset must come out empty, the scene number too, and not as 0. The 5
        // milliseconds are padded to ".005", so times keep one width.
        cue.at = QDateTime(QDate(2026, 1, 2), QTime(0, 0, 0, 5));
        cue.sceneName = QStringLiteral("Szene 4");
        cue.cueId = QStringLiteral("c1");
        cue.cue = FireRecord::Cue::notStarted;
        cue.trigger = {FireTrigger::Kind::key, QStringLiteral("4")};
        // The columns keep their places although most are empty: a dash stands for "no switching",
        // and the key press ends the line as "Taste 4".
        QCOMPARE(AsRunLog::line(cue),
                 QStringLiteral("2026-01-02 00:00:00.005;;;Szene 4;;;;;c1;;—;nicht gestartet;;;;;Taste 4"));

        // The words of each switching outcome, as a reviewer reads them.
        using S = FireRecord::Switching;
        const QList<std::pair<S, QString>> words{{S::confirmed, "bestätigt"},
                                                 {S::lateConfirmed, "spät bestätigt nach 7,0 s"},
                                                 {S::waiting, "wartet auf den Mischer"},
                                                 {S::takenLate, "spät übernommen nach 7,0 s"},
                                                 {S::notConnected, "nicht verbunden"},
                                                 {S::tooLarge, "zu groß"},
                                                 {S::none, "—"}};
        for (const auto &[s, word] : words) {
            FireRecord r;
            r.switching = s;
            // Every outcome gets the same delay, but just the two late ones show it, as seconds
            // with a decimal comma: 7000 ms is "7,0 s".
            r.delayMs = 7000;
            QCOMPARE(switchingText(r), word);
        }
        // This outcome needs a second field: "sent" tells which part went out before a newer fire
        // took over.
        FireRecord replaced;
        replaced.switching = S::replaced;
        replaced.sent = FireRecord::Sent::auxOnly;
        QCOMPARE(switchingText(replaced), QStringLiteral("ersetzt – nur Aux gesendet"));

        // The connection's own lines.
        QCOMPARE(AsRunLog::eventLine(cue.at, QStringLiteral("Verbindung verloren"), QStringLiteral("Studio"),
                                     QStringLiteral("10.0.0.2")),
                 QStringLiteral("2026-01-02 00:00:00.005;;;;;;;;;;Verbindung verloren;;;;Studio;10.0.0.2;"));
    }

    // A day's file begun by an older version keeps its lines; the new ones get a header
    // of their own.
    void anOlderFileGetsTheNewHeader()
    {
        QTemporaryDir dir;
        const QDateTime at(QDate(2026, 12, 16), QTime(21, 5, 7, 42));
        {
            // This log object serves just to work out the day's path. The block closes the file,
            // so the old lines are on disk before the log under test opens it.
            QFile f(AsRunLog(dir.path()).pathFor(at.date()));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("\xEF\xBB\xBFZeit;Nr.;Szene\r\nalt;1;A\r\n");
        }
        AsRunLog log(dir.path());
        log.append(record(QStringLiteral("Neu"), at));
        log.append(record(QStringLiteral("Neu 2"), at));
        // The file is read straight after this call, so both lines have to be written by the time
        // it returns.
        log.flush();
        const QStringList lines =
            QString::fromUtf8(readBytes(log.pathFor(at.date())).mid(3)).split(QStringLiteral("\r\n"));
        // Old header, old line, new header, two new lines, and the empty rest after the last CR
        // LF. A header repeated before "Neu 2" would make it seven.
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[1], QStringLiteral("alt;1;A"));
        QCOMPARE(lines[2], AsRunLog::header());
        QVERIFY(lines[3].contains(u";Neu;"));
        QVERIFY(lines[4].contains(u";Neu 2;"));
    }

    // Lines go to the file of the fire's own day, each file starting with its header.
    void dailyFilesWithHeader()
    {
        QTemporaryDir dir;
        // The folder "neu" does not exist yet; the log has to make it.
        AsRunLog log(dir.path() + QStringLiteral("/neu"));
        // The last millisecond of the day: one more is 00:00:00.000 on the 17th, two more is
        // 00:00:00.001. The three lines therefore split one to two over the files.
        const QDateTime late(QDate(2026, 12, 16), QTime(23, 59, 59, 999));
        log.append(record(QStringLiteral("Spät"), late));
        log.append(record(QStringLiteral("Früh"), late.addMSecs(1)));
        log.append(record(QStringLiteral("Noch später"), late.addMSecs(2)));
        log.flush();

        const QString first = readAll(log.pathFor(QDate(2026, 12, 16)));
        QVERIFY(log.pathFor(QDate(2026, 12, 16)).endsWith(u"/neu/sendeprotokoll-2026-12-16.csv"));
        QList<QStringList> rows = parseCsv(first);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].join(u';'), AsRunLog::header());
        QCOMPARE(rows[1][0], QStringLiteral("2026-12-16 23:59:59.999"));

        rows = parseCsv(readAll(log.pathFor(QDate(2026, 12, 17))));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[1][3], QStringLiteral("Früh"));
        QCOMPARE(rows[2][3], QStringLiteral("Noch später"));
        QCOMPARE(rows[2][0], QStringLiteral("2026-12-17 00:00:00.001"));

        // A second log on the same folder appends without a second header.
        {
            AsRunLog again(dir.path() + QStringLiteral("/neu"));
            // There is no flush() here: the line must be on disk once the log is destroyed at the
            // end of the block. One minute after "late" is still the 17th, so it joins that file.
            again.append(record(QStringLiteral("Danach"), late.addSecs(60)));
        }
        rows = parseCsv(readAll(log.pathFor(QDate(2026, 12, 17))));
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[3][3], QStringLiteral("Danach"));
    }

    // A folder that cannot be made: said once, nothing lost, written once it can.
    void unwritableThenWritable()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/log");
        {
            QFile blocker(folder); // a file where the folder belongs
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        AsRunLog log(folder);
        // The signal counts the change of the error text, not the failed lines: three lines that
        // cannot be written raise it once.
        QSignalSpy said(&log, &AsRunLog::errorChanged);
        for (int i = 1; i <= 3; ++i)
            log.append(record(QStringLiteral("Szene %1").arg(i)));
        log.flush();
        QTRY_VERIFY(!log.error().isEmpty());
        QCOMPARE(said.count(), 1);
        QVERIFY(log.error().startsWith(u"Das Sendeprotokoll kann nicht geschrieben werden."));

        // With the blocking file gone the folder can be made. The next line then brings the three
        // held back with it.
        QVERIFY(QFile::remove(folder));
        log.append(record(QStringLiteral("Szene 4")));
        log.flush();
        QTRY_VERIFY(log.error().isEmpty());
        // The second signal is the error going away.
        QCOMPARE(said.count(), 2);
        const QList<QStringList> rows = parseCsv(readAll(log.pathFor(QDate(2026, 12, 16))));
        // The header and four scenes, in the order they were appended, so the held lines come
        // before the new one.
        QCOMPARE(rows.size(), 5);
        for (int i = 1; i <= 4; ++i)
            QCOMPARE(rows[i][3], QStringLiteral("Szene %1").arg(i));
    }

    void opensTodaysFileElseTheFolder()
    {
        QTemporaryDir dir;
        AsRunLog log(dir.path());
        // Nothing has been logged yet, so there is no file for today and the folder is offered
        // instead.
        QCOMPARE(log.openUrl(), QUrl::fromLocalFile(dir.path()));
        log.append(record(QStringLiteral("Jetzt"), QDateTime::currentDateTime()));
        log.flush();
        QCOMPARE(log.openUrl(), QUrl::fromLocalFile(log.pathFor(QDate::currentDate())));
    }
};

ORVELLA_SHOW_TEST_MAIN(AsRunTest)
#include "tst_asrun.moc"
