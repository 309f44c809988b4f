/*
 * Turns fire records and connection events into semicolon-separated lines and appends them to one
 * CSV file per day. Callers only post queued calls to a writer object that lives on m_thread, so
 * lines reach its backlog in the order of the calls. drain() empties that backlog front first, and
 * whether it succeeded travels back as a queued call that sets m_error on the log's own thread.
 * Shutdown has a fixed order: flush, quit the event loop, then wait for the thread.
 */
#include "AsRunLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

#include <deque>

namespace {

// Lines kept while the file cannot be written; beyond this the oldest go, so a log that
// stays broken for a whole festival cannot eat the memory.
constexpr std::size_t maxBacklog = 20000;
constexpr int retryMs = 3000;

QString failureText()
{
    return QStringLiteral("Das Sendeprotokoll kann nicht geschrieben werden. Die Show läuft weiter, "
                          "Orvella trägt die Zeilen nach, sobald es wieder geht.");
}

QString transitionText(SceneTransition t)
{
    return t == SceneTransition::mix ? QStringLiteral("Blende") : QStringLiteral("Schnitt");
}

} // namespace

// Formats and appends on its own thread. A line that does not make it stays in the
// backlog, in order, and is tried again with the next fire and every few seconds.
class AsRunWriter : public QObject
{
public:
    explicit AsRunWriter(AsRunLog *log) : m_log(log)
    {
        // A child, so it moves to the writer's thread along with it.
        m_retry = new QTimer(this);
        m_retry->setInterval(retryMs);
        // Each failed drain starts the timer again, so a failure on a new line also pushes the
        // next timed try back by the full interval.
        m_retry->setSingleShot(true);
        QObject::connect(m_retry, &QTimer::timeout, this, [this] { drain(); });
    }

    void add(const FireRecord &record)
    {
        // A record without a valid time is filed under the current day, since the day picks the
        // file.
        const QDate day = record.at.isValid() ? record.at.date() : QDate::currentDate();
        addLine(day, AsRunLog::line(record));
    }

    void addLine(const QDate &day, const QString &line)
    {
        // The path is fixed when the line is queued, so a line retried after midnight still lands
        // in its own day's file. pathFor() runs on the writer's thread here; it reads only
        // m_folder, which is set before the thread starts.
        m_backlog.push_back({m_log->pathFor(day), (line + QStringLiteral("\r\n")).toUtf8()});
        if (m_backlog.size() > maxBacklog)
            m_backlog.pop_front();
        drain();
    }

private:
    struct Pending
    {
        QString path;
        QByteArray bytes;
    };

    // Writes the backlog in order, one open per file; stops at the first failure.
    void drain()
    {
        while (!m_backlog.empty()) {
            const QString path = m_backlog.front().path;
            QByteArray bytes;
            std::size_t count = 0;
            // Takes only the leading run of lines for one file. Paths A, A, B, A become three
            // appends (two lines, one, one), which keeps the backlog's order.
            for (const Pending &p : m_backlog) {
                if (p.path != path)
                    break;
                bytes += p.bytes;
                ++count;
            }
            if (!appendTo(path, bytes)) {
                report(false);
                m_retry->start();
                return;
            }
            // Lines leave the backlog only after their append succeeded; a failed batch stays
            // whole for the next try.
            m_backlog.erase(m_backlog.begin(), m_backlog.begin() + qsizetype(count));
        }
        report(true);
    }

    // All or nothing: a write cut short is cut back, so a retry never leaves half a line.
    bool appendTo(const QString &path, const QByteArray &lines)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite | QIODevice::Append))
            return false;
        // The size serves twice: zero means a new file that needs its header, and it is the length
        // to cut back to after a failed write.
        const qint64 before = file.size();
        const QByteArray headerLine = AsRunLog::header().toUtf8() + "\r\n";
        QByteArray bytes;
        if (before == 0) {
            bytes = QByteArray("\xEF\xBB\xBF") + headerLine;
        } else if (!m_headerChecked.contains(path)) {
            // A file begun by an older version has other columns: its new lines get
            // their own header line, so a spreadsheet can still tell them apart.
            file.seek(0);
            // The 3 is the length of the byte order mark. A file shorter than the full header
            // gives a shorter read and so counts as different.
            const QByteArray first = file.read(3 + headerLine.size());
            if (first != QByteArray("\xEF\xBB\xBF") + headerLine)
                bytes = headerLine;
            file.seek(before);
        }
        bytes += lines;
        // QFile buffers writes, so a full disk may show only at the flush; without it, true could
        // be returned for lines that never reached the file.
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            file.resize(before);
            return false;
        }
        // Marked only after a successful write: a failed one cut its header line away too, so the
        // retry has to check again.
        m_headerChecked.insert(path);
        return true;
    }

    void report(bool ok)
    {
        // Only a change of state is passed on, so repeated failures post a single message.
        if (ok == m_ok)
            return;
        m_ok = ok;
        const QString text = ok ? QString() : failureText();
        QMetaObject::invokeMethod(
            m_log, [log = m_log, text] { log->setErrorFromWriter(text); }, Qt::QueuedConnection);
    }

    AsRunLog *m_log;
    std::deque<Pending> m_backlog;
    QSet<QString> m_headerChecked;
    QTimer *m_retry = nullptr;
    bool m_ok = true;
};

AsRunLog::AsRunLog(const QString &folder, QObject *parent) : QObject(parent), m_folder(folder)
{
    m_thread.setObjectName(QStringLiteral("asrun"));
    // Created without a parent, because Qt refuses to move an object that has one to another
    // thread.
    auto *writer = new AsRunWriter(this);
    writer->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, writer, &QObject::deleteLater);
    m_writer = writer;
    m_thread.start(QThread::LowPriority);
}

AsRunLog::~AsRunLog()
{
    // Must come before quit(), which would end the event loop with queued lines still undelivered.
    // Lines that fail this last try are lost, as the backlog exists only in memory.
    flush();
    m_thread.quit();
    m_thread.wait();
}

QString AsRunLog::pathFor(const QDate &day) const
{
    return QDir(m_folder).filePath(QStringLiteral("sendeprotokoll-%1.csv").arg(day.toString(Qt::ISODate)));
}

QUrl AsRunLog::openUrl() const
{
    const QString today = pathFor(QDate::currentDate());
    return QUrl::fromLocalFile(QFileInfo::exists(today) ? today : m_folder);
}

void AsRunLog::append(const FireRecord &record)
{
    auto *writer = static_cast<AsRunWriter *>(m_writer);
    QMetaObject::invokeMethod(
        writer, [writer, record] { writer->add(record); }, Qt::QueuedConnection);
}

void AsRunLog::appendEvent(const QDateTime &at, const QString &what, const QString &mixerName, const QString &mixerHost)
{
    auto *writer = static_cast<AsRunWriter *>(m_writer);
    // Formatted on the caller's thread, unlike a fire, which the writer formats itself.
    const QString text = eventLine(at, what, mixerName, mixerHost);
    const QDate day = at.date();
    QMetaObject::invokeMethod(
        writer, [writer, day, text] { writer->addLine(day, text); }, Qt::QueuedConnection);
}

void AsRunLog::flush()
{
    // The empty call queues behind all earlier ones, so its return means they have run. Calling
    // this from the writer's thread would deadlock.
    QMetaObject::invokeMethod(
        m_writer, [] {}, Qt::BlockingQueuedConnection);
}

void AsRunLog::setErrorFromWriter(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

QString AsRunLog::header()
{
    // 17 columns; their order must match the list in line() and the fixed indexes in eventLine().
    return QStringLiteral("Zeit;Nr.;Szenen-ID;Szene;Program-ID;Program;Übergang;Aux;Cue-ID;Cue;"
                          "Schalten;Cue-Start;Grund;Hinweis;Mischer;Mischer-Adresse;Auslöser");
}

namespace {

QString timeText(const QDateTime &at)
{
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace

QString AsRunLog::line(const FireRecord &r)
{
    QStringList aux;
    for (auto it = r.aux.cbegin(); it != r.aux.cend(); ++it) {
        const QString output = r.auxNames.value(it.key());
        const QString source = r.auxSourceNames.value(it.key());
        // Keys count from 0, the text from 1: key 0 with value 5, output "Beamer" and source
        // "Kamera 2" gives "Aux 1 (Beamer): 5 Kamera 2".
        QString text = QStringLiteral("Aux %1").arg(it.key() + 1);
        if (!output.isEmpty())
            text += QStringLiteral(" (%1)").arg(output);
        text += QStringLiteral(": %1").arg(it.value());
        if (!source.isEmpty())
            text += u' ' + source;
        aux.append(text);
    }
    // A part that does not apply leaves an empty cell rather than dropping it, so later cells keep
    // their columns. The transition appears only when a program or an aux route was switched.
    const QStringList fields{
        timeText(r.at),
        r.number > 0 ? QString::number(r.number) : QString(),
        r.sceneId.isNull() ? QString() : r.sceneId.toString(QUuid::WithoutBraces).toUpper(),
        field(r.sceneName),
        r.program ? QString::number(*r.program) : QString(),
        r.program ? field(r.programName) : QString(),
        r.program || !r.aux.isEmpty() ? transitionText(r.transition) : QString(),
        field(aux.join(QStringLiteral(", "))),
        field(r.cueId),
        field(r.cueTitle),
        field(switchingText(r)),
        field(cueText(r)),
        field(r.reason),
        field(r.note),
        field(r.mixerName),
        field(r.mixerHost),
        field(triggerText(r.trigger)),
    };
    return fields.join(u';');
}

QString AsRunLog::eventLine(const QDateTime &at, const QString &what, const QString &mixerName,
                            const QString &mixerHost)
{
    QStringList fields(17);
    fields[0] = timeText(at);
    // Index 10 is "Schalten", so events appear in the column where fires show their switching
    // result.
    fields[10] = field(what);
    fields[14] = field(mixerName);
    fields[15] = field(mixerHost);
    return fields.join(u';');
}

QString AsRunLog::field(const QString &text)
{
    QString out = text;
    // A cell starting like this would run as a formula in the spreadsheet.
    if (!out.isEmpty() && QStringLiteral("=+-@\t\r").contains(out.front()))
        out.prepend(u'\'');
    if (!out.contains(u';') && !out.contains(u'"') && !out.contains(u'\n') && !out.contains(u'\r'))
        return out;
    // Quotes inside are doubled before the outer pair is added: a"b becomes "a""b". The apostrophe
    // is already in place by now, so =a;b ends up as "'=a;b".
    out.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + out + u'"';
}
