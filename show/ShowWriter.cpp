/*
 * Hands each save to a worker object on its own thread, whose event queue keeps saves, baseline
 * changes and flushes in the order they were called. The counters shared with the queued work let
 * an outdated save drop out and let busy() see what is still open.
 */
#include "ShowWriter.h"

#include <QCryptographicHash>
#include <QScopeGuard>

ShowWriter::ShowWriter(const QByteArray &baselineMd5, QObject *parent)
    : QObject(parent), m_baseline(std::make_shared<QByteArray>(baselineMd5))
{
    m_thread.setObjectName(QStringLiteral("show writer"));
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start(QThread::LowPriority);
}

ShowWriter::~ShowWriter()
{
    // The order matters: quit() ends the event loop, so the queued saves must have run before it.
    flush();
    m_thread.quit();
    m_thread.wait();
}

void ShowWriter::save(const QString &path, const SavedShow &show)
{
    const quint64 generation = ++m_next;
    // Stored before the save is queued, so that older saves still waiting see the higher number
    // and skip: with 1, 2 and 3 waiting, only 3 writes.
    m_latest->store(generation);
    // The show is a value: its lists are shared until either side changes them.
    QMetaObject::invokeMethod(
        m_worker,
        [this, path, show, generation, latest = m_latest, written = m_written, doneUpTo = m_done,
         baseline = m_baseline] {
            // Safe: the writer waits for this thread's work before it goes.
            const auto over = qScopeGuard([this, doneUpTo, generation] {
                // Runs on every way out, skipped saves included, and counts before the signal so
                // that busy() is already up to date for whoever receives done().
                doneUpTo->store(generation);
                emit done();
            });
            // A newer save is queued behind this one and holds everything this one does.
            if (latest->load() != generation)
                return;
            const auto bytes = ShowFile::encode(show);
            const ShowFile::Guarded result = bytes ? ShowFile::writeOver(path, *bytes, *baseline)
                                                   : ShowFile::Guarded::Failed;
            QByteArray md5;
            // After a failure or a refusal the baseline stays as it was, so later saves are
            // compared with the same MD5.
            if (result == ShowFile::Guarded::Written) {
                written->fetch_add(1);
                md5 = QCryptographicHash::hash(*bytes, QCryptographicHash::Md5);
                *baseline = md5;
            }
            emit finished(result, md5);
        },
        Qt::QueuedConnection);
}

void ShowWriter::setBaseline(const QByteArray &md5)
{
    // Queued like a save, so saves made before this call still compare with the old baseline.
    QMetaObject::invokeMethod(
        m_worker, [md5, baseline = m_baseline] { *baseline = md5; }, Qt::QueuedConnection);
}

void ShowWriter::flush()
{
    // The empty call returns once everything queued before it has run. It would block forever if
    // called from the writer's own thread.
    if (m_thread.isRunning())
        QMetaObject::invokeMethod(
            m_worker, [] {}, Qt::BlockingQueuedConnection);
}
