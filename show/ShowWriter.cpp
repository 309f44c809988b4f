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
        [path, show, generation, latest = m_latest, written = m_written] {
            // A newer save is queued behind this one and holds everything this one does.
            if (latest->load() != generation)
                return;
            if (const auto bytes = ShowFile::encode(show); bytes && ShowFile::write(path, *bytes))
                written->fetch_add(1);
        },
        Qt::QueuedConnection);
}

void ShowWriter::flush()
{
    if (m_thread.isRunning())
        QMetaObject::invokeMethod(m_worker, [] {}, Qt::BlockingQueuedConnection);
}
