#include "ShowWriter.h"

#include "ShowFile.h"

ShowWriter::ShowWriter(QObject *parent) : QObject(parent)
{
    m_thread.setObjectName(QStringLiteral("show writer"));
    m_worker = new QObject;
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start(QThread::LowPriority);
}

ShowWriter::~ShowWriter()
{
    flush();
    m_thread.quit();
    m_thread.wait();
}

void ShowWriter::save(const QString &path, const SavedShow &show)
{
    const quint64 generation = ++m_next;
    m_latest->store(generation);
    // The show is a value: its lists are shared until either side changes them.
    QMetaObject::invokeMethod(
        m_worker,
        [this, path, show, generation, latest = m_latest, written = m_written] {
            // A newer save is queued behind this one and holds everything this one does.
            if (latest->load() != generation)
                return;
            const auto bytes = ShowFile::encode(show);
            const bool ok = bytes && ShowFile::write(path, *bytes);
            if (ok)
                written->fetch_add(1);
            // Safe: the writer waits for this thread's work before it goes.
            emit finished(ok);
        },
        Qt::QueuedConnection);
}

void ShowWriter::flush()
{
    if (m_thread.isRunning())
        QMetaObject::invokeMethod(m_worker, [] {}, Qt::BlockingQueuedConnection);
}
