#pragma once

// Writes the show file on a thread of its own, in the order the saves were made, so an
// edit never waits for the disk. A save made while an older one is still waiting
// replaces it: the newer show holds every edit, a burst of keystrokes costs one write,
// and the last save made is always the last one written. The destructor waits until it
// is on disk.
//
// A write goes only over the file this program last read or wrote (by its MD5): one that
// another program changed meanwhile is left alone and said as ChangedElsewhere, and the
// writer writes nothing more until it is given a new baseline.

#include "ShowFile.h"
#include "ShowScene.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

class ShowWriter : public QObject
{
    Q_OBJECT

public:
    // `baselineMd5`: the file as it is now (empty: no file).
    explicit ShowWriter(const QByteArray &baselineMd5 = {}, QObject *parent = nullptr);
    ~ShowWriter() override;

    // Encodes and writes the show to `path` (atomically, as ShowFile::write does).
    void save(const QString &path, const SavedShow &show);
    // What the file holds now as far as this program is concerned; saves made after this
    // call compare with it.
    void setBaseline(const QByteArray &md5);
    // Returns once every save made so far has been written (or skipped for a newer one).
    void flush();
    // Saves written so far (skipped ones not counted).
    quint64 written() const { return m_written->load(); }
    // A save handed over is not done yet (written, refused or skipped).
    bool busy() const { return m_done->load() != m_next; }

signals:
    // After each write that was tried (a skipped save tries none): how it went, and the
    // MD5 of the bytes written (empty when nothing was written).
    void finished(ShowFile::Guarded result, const QByteArray &md5);
    // After each save handed over, however it went: the writer may be free again.
    void done();

private:
    QThread m_thread;
    QObject *m_worker = nullptr; // lives on m_thread
    quint64 m_next = 0;
    std::shared_ptr<std::atomic<quint64>> m_latest = std::make_shared<std::atomic<quint64>>(0);
    std::shared_ptr<std::atomic<quint64>> m_written = std::make_shared<std::atomic<quint64>>(0);
    std::shared_ptr<std::atomic<quint64>> m_done = std::make_shared<std::atomic<quint64>>(0);
    // Touched only on m_thread.
    std::shared_ptr<QByteArray> m_baseline;
};
