/*
 * Converts a picture on a worker thread, sends it into a still slot of the switcher and remembers
 * it once the link reports success. Single uploads and the reload of lost stills share
 * convertAndSend; m_sent marks the transfer being watched, and progressChanged closes it and moves
 * a running reload on. The reload works through the queue in m_reload one slot at a time until
 * endReload turns it into a summary. linkStatusChanged and followPool keep the switcher key and
 * the pool report current, and the missing stills and on-air checks are worked out from these.
 * Export and import carry the remembered stills along with a show.
 */
#include "StillUploader.h"

#include "ATEMConnection.h"
#include "LinkMessages.h"
#include "Preferences.h"
#include "Show.h"
#include "ShowMove.h"
#include "StillImage.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent>

#include <algorithm>

// The conversion's outcome, handed from the worker to the main thread.
struct StillUploader::Conversion
{
    // Empty when the conversion failed; `error` then holds the text to show.
    std::optional<StillImage::Converted> still;
    QByteArray preview; // PNG
    QString error;
};

namespace {

// The preview with rounded corners, as a PNG: the chip shows it as it is.
QByteArray previewPng(const QImage &preview)
{
    // Empty bytes mean "no picture" to keepPreview, which then only removes the old file.
    if (preview.isNull())
        return {};
    QImage rounded(preview.size(), QImage::Format_ARGB32_Premultiplied);
    rounded.fill(Qt::transparent);
    {
        // The painter lives in a block of its own so that it has finished with the image before
        // the image is saved.
        QPainter painter(&rounded);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath corners;
        // A sixteenth of the longer side: a preview 320 pixels wide gets corners of 20.
        const qreal radius = std::max(preview.width(), preview.height()) / 16.0;
        corners.addRoundedRect(QRectF(rounded.rect()), radius, radius);
        painter.setClipPath(corners);
        painter.drawImage(0, 0, preview);
    }
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !rounded.save(&buffer, "PNG"))
        return {};
    return png;
}

} // namespace

StillUploader::StillUploader(ATEMConnection *atem, QObject *parent) : QObject(parent), m_atem(atem)
{
    // These signals only tell the views to ask again. statusChanged is also connected to
    // linkStatusChanged below, which runs after this connection and emits changed() once more if
    // the switcher key moved.
    for (auto signal :
         {&ATEMConnection::statusChanged, &ATEMConnection::uploadProgressChanged, &ATEMConnection::uploadMessageChanged,
          &ATEMConnection::uploadFailedChanged, &ATEMConnection::videoModeChanged, &ATEMConnection::mpStillChanged})
        connect(atem, signal, this, &StillUploader::changed);
    connect(atem, &ATEMConnection::statusChanged, this, &StillUploader::linkStatusChanged);
    // The product name is part of the switcher key, so a name that changes while connected selects
    // another set of remembered stills.
    connect(atem, &ATEMConnection::productNameChanged, this, &StillUploader::linkStatusChanged);
    connect(atem, &ATEMConnection::uploadProgressChanged, this, &StillUploader::progressChanged);
    connect(atem, &ATEMConnection::stillPoolChanged, this, &StillUploader::followPool);
    // Without a file until setMemoryFile is called, so the other methods can use m_memory without
    // a null check.
    m_memory = new StillMemory(QString(), this);
}

bool StillUploader::canUpload() const
{
    return m_atem && m_atem->status().kind == LinkStatus::connected && !uploading() && !reloading();
}

bool StillUploader::uploading() const
{
    // The link has a progress value just while a transfer runs; progressChanged relies on the same
    // rule to see the end of one.
    return m_atem && m_atem->uploadProgress().has_value();
}

double StillUploader::progress() const
{
    return m_atem ? m_atem->uploadProgress().value_or(0.0) : 0.0;
}

QString StillUploader::message() const
{
    if (!m_atem)
        return {};
    if (uploading()) {
        const QString link = m_atem->uploadMessage().value_or(QString());
        if (!m_reload)
            return link;
        // Skipped files count as dealt with: after 2 loaded and 1 skipped of 5, the next transfer
        // reads "Standbild 4 von 5".
        return QStringLiteral("Standbild %1 von %2 · ")
                   .arg(m_reload->done + m_reload->skipped.size() + 1)
                   .arg(m_reload->total)
               + link;
    }
    // The desk's own error comes first, then the summary of the last reload, then the link's
    // message. failed() goes through them in the same order, so text and state belong together.
    if (m_error)
        return *m_error;
    if (m_summary)
        return *m_summary;
    return m_atem->uploadMessage().value_or(QString());
}

bool StillUploader::failed() const
{
    if (!m_atem || uploading())
        return false;
    if (m_error)
        return true;
    if (m_summary)
        return m_summaryFailed;
    return m_atem->uploadMessage() && m_atem->uploadFailed();
}

QSize StillUploader::videoSize() const
{
    return m_atem ? m_atem->videoPixelSize() : QSize();
}

int StillUploader::slotFor(int mp) const
{
    // A player the switcher has not reported on is taken to show the slot of its own number.
    return m_atem ? m_atem->mpStill().value(mp, mp) : mp;
}

std::optional<StillUploader::Preview> StillUploader::previewFor(int mp) const
{
    // Unlike slotFor, this takes no default slot: a preview needs the switcher's own word on what
    // the player shows.
    if (!m_atem || m_switcher.isEmpty() || !m_pool || !m_atem->mpStill().contains(mp))
        return std::nullopt;
    const int slot = m_atem->mpStill().value(mp);
    const StillMemory::Slots remembered = m_memory->stills(m_switcher);
    if (!remembered.contains(slot))
        return std::nullopt;
    // Only while the switcher holds the very bytes this desk sent there.
    const QByteArray md5 = remembered.value(slot).md5;
    const PoolStill there = m_pool->value(slot);
    if (!there.used || there.md5 != md5)
        return std::nullopt;
    const QString path = m_memory->previewPath(m_switcher, slot);
    if (path.isEmpty() || m_memory->previewPending(path) || !QFileInfo(path).isFile())
        return std::nullopt;
    // The path depends on switcher and slot only and stays the same when the slot gets another
    // picture; the MD5 is what tells the two apart.
    return Preview{path, QString::fromLatin1(md5.toHex())};
}

void StillUploader::setError(const std::optional<QString> &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit changed();
}

void StillUploader::uploadImage(const QString &path, int mp)
{
    // The old error goes even when the upload is then refused, so it cannot be mistaken for the
    // outcome of this call.
    setError(std::nullopt);
    if (!m_atem || m_atem->status().kind != LinkStatus::connected || reloading())
        return;
    m_summary.reset();
    // Slot and name are fixed now.
    convertAndSend(path, slotFor(mp), QFileInfo(path).completeBaseName(),
                   [this](const QString &error) { setError(error); });
}

void StillUploader::convertAndSend(const QString &path, int slot, const QString &stillName,
                                   std::function<void(const QString &error)> failed)
{
    // The size is fixed now; a mode change during the conversion does not count.
    const QSize size = m_atem->videoPixelSize();

    // The watcher lives on the main thread, so its finished signal hands the result
    // back there before the link or the error is touched.
    auto *watcher = new QFutureWatcher<Conversion>(this);
    // Connected before setFuture below, so that even a very quick conversion cannot finish
    // unheard.
    connect(watcher, &QFutureWatcher<Conversion>::finished, this, [this, watcher, path, slot, stillName, failed] {
        watcher->deleteLater();
        const Conversion c = watcher->result();
        // The caller decides what a failed conversion means: uploadImage shows the error, while
        // reloadNext notes the file as skipped and goes on.
        if (!c.still) {
            failed(c.error);
            return;
        }
        if (!m_atem)
            return;
        // Only a transfer that starts from idle is watched: the link drops a second one.
        const bool idle = !uploading();
        const bool sent = m_atem->uploadStill(c.still->data, c.still->hash, slot, stillName,
                                              Preferences::intValue(QStringLiteral("stillUploadMode"), 0));
        // Nothing is remembered yet; progressChanged does that once the transfer has succeeded.
        // The path is stored in absolute form because a later reload may run with another working
        // directory.
        if (sent && idle)
            m_sent = Sent{slot, {QFileInfo(path).absoluteFilePath(), stillName, c.still->hash}, c.preview};
        else if (m_reload)
            endReload(QStringLiteral("Nicht verbunden"));
        else if (!sent)
            // The link went away during the conversion: say so rather than drop the
            // picture without a word.
            failed(uploadMessageText(UploadMessage{UploadMessage::interrupted}));
    });
    watcher->setFuture(QtConcurrent::task([path, size]() -> Conversion {
                           // Exceptions are turned into a result here in the worker; one that
                           // escaped would be thrown again by result() in the main thread.
                           try {
                               StillImage::Converted still = StillImage::convert(path, size.width(), size.height(),
                                                                                 previewSide);
                               QByteArray preview = previewPng(still.preview);
                               // Only the PNG is needed from here on, so the image is freed before
                               // the result is handed over.
                               still.preview = QImage();
                               return {std::move(still), std::move(preview), {}};
                           } catch (const StillImage::Failure &) {
                               return {std::nullopt, {}, StillImage::Failure::text()};
                           } catch (const std::exception &) {
                               // Out of memory on a huge image reads like an unreadable one.
                               return {std::nullopt, {}, StillImage::Failure::text()};
                           }
                       })
                           .withPriority(1)
                           .spawn());
}

// ---------------------------------------------------------------- the desk's own stills

void StillUploader::setMemoryFile(const QString &path)
{
    // The old memory's destructor waits for its writes, so a new one on the same path reads a
    // finished file. The old one must therefore go first.
    delete m_memory;
    m_memory = new StillMemory(path, this);
    connect(m_memory, &StillMemory::saveFailedChanged, this, &StillUploader::changed);
    connect(m_memory, &StillMemory::previewsChanged, this, &StillUploader::changed);
    emit changed();
}

void StillUploader::setPool(const std::optional<PoolReport> &pool)
{
    if (pool == m_pool)
        return;
    m_pool = pool;
    emit changed();
}

QList<int> StillUploader::missingSlots() const
{
    // Without a key or a pool report nothing is called missing; otherwise each remembered still
    // would look lost while disconnected.
    if (m_switcher.isEmpty() || !m_pool)
        return {};
    return StillMemory::missing(m_memory->stills(m_switcher), *m_pool, m_atem ? m_atem->stillCount() : 0);
}

QStringList StillUploader::missingFiles() const
{
    const StillMemory::Slots remembered = m_memory->stills(m_switcher);
    QStringList out;
    // Slots count from 0 but are shown from 1: slot 0 reads "Platz 1".
    for (int slot : missingSlots())
        out.append(QStringLiteral("Platz %1: %2").arg(slot + 1).arg(QFileInfo(remembered.value(slot).path).fileName()));
    return out;
}

void StillUploader::linkStatusChanged()
{
    const bool connected = m_atem && m_atem->status().kind == LinkStatus::connected;
    // Empty while not connected, so losing the link counts as a change of switcher and passes
    // through the reset below.
    const QString key = connected ? StillMemory::key(m_atem->host(), m_atem->productName()) : QString();
    if (key == m_switcher)
        return;
    // Another switcher, or none: what was known of the pool was the last one's.
    m_switcher = key;
    // Reset without a signal. followPool may then find nothing new to report, which is why
    // changed() is emitted at the end in any case.
    m_pool.reset();
    if (m_reload)
        endReload(QStringLiteral("Verbindung unterbrochen"));
    followPool();
    emit changed();
}

void StillUploader::followPool()
{
    // Known once connected: the state dump describes every still the pool holds.
    if (!m_atem || m_atem->status().kind != LinkStatus::connected) {
        setPool(std::nullopt);
        return;
    }
    PoolReport pool;
    const StillPool &described = m_atem->stillPool();
    // Empty slots are left out, so a slot described as empty and one not described at all compare
    // equal in setPool.
    for (auto it = described.cbegin(); it != described.cend(); ++it)
        if (it->used)
            pool.insert(it.key(), PoolStill{true, it->md5});
    setPool(pool);
}

void StillUploader::progressChanged()
{
    // Progress of a transfer that was not started and recorded by convertAndSend is ignored.
    if (!m_sent || !m_atem)
        return;
    // A missing progress value means "finished" only after one has been seen; before that, the
    // transfer has simply not begun.
    if (m_atem->uploadProgress()) {
        m_sent->started = true;
        return;
    }
    if (!m_sent->started)
        return;
    // Copied and cleared first, because the calls below emit signals and may start the next
    // transfer, which needs m_sent for itself.
    const Sent sent = *m_sent;
    m_sent.reset();
    const bool ok = !m_atem->uploadFailed();
    if (ok && !m_switcher.isEmpty()) {
        // The switcher checked the bytes against the MD5 before it said done.
        m_memory->remember(m_switcher, sent.slot, sent.still);
        m_memory->keepPreview(m_switcher, sent.slot, sent.preview);
        // Entered by hand so that the slot stops counting as missing at once, without waiting for
        // the next pool report. The signal follows below, or from reloadNext during a reload.
        if (m_pool)
            m_pool->insert(sent.slot, PoolStill{true, sent.still.md5});
    }
    if (m_reload) {
        // A failed transfer ends the whole reload, whereas a missing or unreadable file only skips
        // its own slot.
        if (!ok) {
            endReload(m_atem->uploadMessage().value_or(QString()));
            return;
        }
        ++m_reload->done;
        reloadNext();
    }
    emit changed();
}

void StillUploader::reloadMissing()
{
    if (!canUpload() || m_switcher.isEmpty())
        return;
    // The queue is fixed here: stills that go missing during the run wait for the next reload.
    const QList<int> gone = missingSlots();
    if (gone.isEmpty())
        return;
    setError(std::nullopt);
    m_summary.reset();
    m_reload = Reload{gone, int(gone.size()), 0, {}};
    emit changed();
    reloadNext();
}

void StillUploader::reloadNext()
{
    const StillMemory::Slots remembered = m_memory->stills(m_switcher);
    // Unusable files are passed over at once, but the loop returns as soon as one conversion has
    // started. The next round comes from progressChanged after the transfer or from the callback
    // below after a failed conversion, so there is one still on its way at a time.
    while (m_reload && !m_reload->queue.isEmpty()) {
        const int slot = m_reload->queue.takeFirst();
        const RememberedStill still = remembered.value(slot);
        const QFileInfo file(still.path);
        const QString shown = QStringLiteral("„%1“").arg(file.fileName());
        if (!file.isFile()) {
            m_reload->skipped.append(shown + QStringLiteral(" (Datei fehlt)"));
            continue;
        }
        if (!file.isReadable()) {
            m_reload->skipped.append(shown + QStringLiteral(" (nicht lesbar)"));
            continue;
        }
        emit changed();
        convertAndSend(still.path, slot, still.name, [this, shown](const QString &) {
            // The link may have changed during the conversion and ended the reload; there is then
            // no list left to add to.
            if (!m_reload)
                return;
            m_reload->skipped.append(shown + QStringLiteral(" (kein lesbares Bild)"));
            reloadNext();
        });
        return;
    }
    if (m_reload)
        endReload(std::nullopt);
}

void StillUploader::endReload(const std::optional<QString> &failure)
{
    if (!m_reload)
        return;
    // The run is copied and m_reload cleared before the summary is set, so listeners of changed()
    // see the finished state.
    const Reload run = *m_reload;
    m_reload.reset();
    QStringList parts;
    if (run.done > 0)
        parts.append(run.done == 1 ? QStringLiteral("1 Standbild neu geladen.")
                                   : QStringLiteral("%1 Standbilder neu geladen.").arg(run.done));
    if (failure)
        parts.append(*failure + QStringLiteral(" – Neu laden abgebrochen."));
    if (!run.skipped.isEmpty())
        parts.append(QStringLiteral("Übersprungen: ") + run.skipped.join(QStringLiteral(", ")) + u'.');
    m_summary = parts.isEmpty() ? QStringLiteral("Keine Standbilder neu geladen.") : parts.join(u' ');
    // Anything short of a full success counts as failed. With 3 loaded and 1 file missing, the
    // summary names both and is still marked as failed.
    m_summaryFailed = failure.has_value() || !run.skipped.isEmpty() || run.done == 0;
    emit changed();
}

// ---------------------------------------------------------------- missing stills where they show

std::optional<int> StillUploader::mediaPlayerOf(quint16 source)
{
    // Source 3010 is player 0, 3020 is player 1 and 3990 is player 98; 3011 is refused because it
    // is not a multiple of ten.
    if (source < 3010 || source > 3990 || source % 10 != 0)
        return std::nullopt;
    return source / 10 - 301;
}

QList<int> StillUploader::missingPlayers(std::optional<quint16> program, const QMap<int, quint16> &aux) const
{
    const QList<int> gone = missingSlots();
    if (gone.isEmpty())
        return {};
    QList<quint16> shown = aux.values();
    if (program)
        shown.prepend(*program);
    QList<int> out;
    for (quint16 source : std::as_const(shown)) {
        const std::optional<int> mp = mediaPlayerOf(source);
        // A player on program and on two outputs is listed once. Two players showing the same
        // missing slot are both listed, since the test goes by slot.
        if (mp && !out.contains(*mp) && gone.contains(slotFor(*mp)))
            out.append(*mp);
    }
    std::sort(out.begin(), out.end());
    return out;
}

QString StillUploader::missingNote(std::optional<quint16> program, const QMap<int, quint16> &aux) const
{
    return missingPlayers(program, aux).isEmpty() ? QString() : missingNoteText();
}

QList<StillUploader::OnAir> StillUploader::missingOnAir() const
{
    if (!m_atem || m_atem->status().kind != LinkStatus::connected)
        return {};
    const std::optional<quint16> program = m_atem->program();
    const AuxMap &aux = m_atem->aux();
    QList<OnAir> out;
    for (int mp : missingPlayers(program, aux)) {
        // The comparison is with an optional: a program source that is no media player gives an
        // empty one, which equals no player number.
        OnAir on{mp, program && mediaPlayerOf(*program) == mp, {}};
        for (auto it = aux.cbegin(); it != aux.cend(); ++it)
            if (mediaPlayerOf(it.value()) == mp)
                on.aux.append(it.key());
        out.append(on);
    }
    return out;
}

std::optional<StillUploader::OnAir> StillUploader::onAirNow(int mp) const
{
    // Asks only where the player is shown, whether or not its still is missing. Nothing is
    // returned when it is on neither program nor an aux output.
    if (!m_atem || m_atem->status().kind != LinkStatus::connected)
        return std::nullopt;
    const std::optional<quint16> program = m_atem->program();
    OnAir on{mp, program && mediaPlayerOf(*program) == mp, {}};
    for (auto it = m_atem->aux().cbegin(); it != m_atem->aux().cend(); ++it)
        if (mediaPlayerOf(it.value()) == mp)
            on.aux.append(it.key());
    if (!on.program && on.aux.isEmpty())
        return std::nullopt;
    return on;
}

QString StillUploader::onAirQuestion(const QList<OnAir> &onAir, const std::function<QString(int)> &playerName,
                                     const std::function<QString(int)> &auxName)
{
    if (onAir.isEmpty())
        return {};
    const auto where = [&](const OnAir &on) {
        QStringList outputs;
        if (on.program)
            outputs.append(QStringLiteral("Program"));
        for (int i : on.aux)
            outputs.append(auxName(i));
        return QStringLiteral("(%1)").arg(outputs.join(QStringLiteral(", ")));
    };
    if (onAir.size() == 1)
        return QStringLiteral("%1 ist gerade auf Sendung %2. Das Standbild jetzt neu laden?")
            .arg(playerName(onAir.first().mp), where(onAir.first()));
    QStringList players;
    for (const OnAir &on : onAir)
        players.append(playerName(on.mp) + u' ' + where(on));
    // The last player is taken off to stand after "und": A, B and C give "A (…), B (…) und C (…)".
    // At least two are in the list here, so the joined part is not empty.
    const QString last = players.takeLast();
    return QStringLiteral("%1 und %2 sind gerade auf Sendung. Die Standbilder jetzt neu laden?")
        .arg(players.join(QStringLiteral(", ")), last);
}

// ---------------------------------------------------------------- moving a show

namespace {

QString localPath(const QUrl &folder)
{
    // A folder given without the file scheme is used as it was written.
    return folder.isLocalFile() ? folder.toLocalFile() : folder.toString();
}

QString sceneCount(qsizetype n)
{
    return n == 1 ? QStringLiteral("1 Szene") : QStringLiteral("%1 Szenen").arg(n);
}

QString stillCount(qsizetype n)
{
    return n == 1 ? QStringLiteral("1 Standbild") : QStringLiteral("%1 Standbilder").arg(n);
}

} // namespace

QVariantMap StillUploader::exportShow(Show *show, const QUrl &folder, const QString &rolavoHost)
{
    if (!show)
        return {{QStringLiteral("ok"), false}, {QStringLiteral("text"), QString()}};
    ShowMove::Package package;
    package.show = show->saved();
    package.rolavoHost = rolavoHost;
    // Stills are looked up by the show's last host, for each product remembered there. A show
    // without a last host is exported without stills.
    if (const auto host = show->lastHost()) {
        const StillMemory::Switchers at = m_memory->switchersAt(*host);
        for (auto s = at.cbegin(); s != at.cend(); ++s)
            for (auto it = s->cbegin(); it != s->cend(); ++it)
                package.stills.append({s.key(), it.key(), it->name, it->md5, it->path});
    }
    const QString path = localPath(folder);
    QStringList skipped;
    if (const auto error = ShowMove::write(path, package, &skipped))
        return {{QStringLiteral("ok"), false}, {QStringLiteral("text"), *error}};
    // Stills whose pictures were skipped are taken off the count: 5 in the package and 1 skipped
    // read "4 Standbilder", and the skipped one is named after it.
    QString text = QStringLiteral("Show exportiert nach „%1“: %2, %3.")
                       .arg(QDir::toNativeSeparators(path), sceneCount(package.show.scenes.size()),
                            stillCount(package.stills.size() - skipped.size()));
    if (!skipped.isEmpty())
        text += QStringLiteral(" Nicht gefunden: %1.").arg(skipped.join(QStringLiteral(", ")));
    return {{QStringLiteral("ok"), true}, {QStringLiteral("text"), text}};
}

QVariantMap StillUploader::lookAtImport(const QUrl &folder) const
{
    // Called without a picture folder, unlike in importShow: this only reads what is needed to
    // describe the package before the operator decides.
    const ShowMove::Read read = ShowMove::read(localPath(folder));
    if (!read.package)
        return {{QStringLiteral("ok"), false}, {QStringLiteral("text"), read.error}};
    const QString text = QStringLiteral("„%1“: %2, %3.")
                             .arg(QDir::toNativeSeparators(localPath(folder)),
                                  sceneCount(read.package->show.scenes.size()),
                                  stillCount(read.package->stills.size()));
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("text"), text},
            {QStringLiteral("rolavoHost"), read.package->rolavoHost}};
}

QVariantMap StillUploader::importShow(Show *show, const QUrl &folder)
{
    if (!show)
        return {{QStringLiteral("ok"), false}, {QStringLiteral("text"), QString()}};
    // Each import's pictures in a folder of their own: an earlier show's stay intact.
    const QString first = QFileInfo(show->fileURL())
                              .dir()
                              .filePath(QStringLiteral("standbilder/import-")
                                        + QString::number(QDateTime::currentSecsSinceEpoch()));
    // The name has a resolution of one second, so a second import within the same second gets "-2"
    // appended, the next "-3".
    QString pictures = first;
    for (int n = 2; QFileInfo::exists(pictures); ++n)
        pictures = first + QLatin1Char('-') + QString::number(n);
    // The package is read before the show is touched, so an unreadable one leaves the current show
    // and the still memory as they were.
    const ShowMove::Read read = ShowMove::read(localPath(folder), pictures);
    if (!read.package)
        return {{QStringLiteral("ok"), false}, {QStringLiteral("text"), read.error}};
    // No value means the old show could not be backed up and was not replaced. An empty string is
    // a success with no backup path to name, so the text below leaves it out.
    const auto backup = show->replaceShow(read.package->show, QStringLiteral("vor-import"));
    if (!backup)
        return {{QStringLiteral("ok"), false},
                {QStringLiteral("text"), QStringLiteral("Die bisherige Show kann nicht gesichert werden; "
                                                        "die Show wurde nicht ersetzt.")}};
    // Runs only after the show has been replaced. An imported still takes over its slot; other
    // slots remembered for that switcher stay.
    for (const ShowMove::Still &s : read.package->stills) {
        m_memory->remember(s.switcher, s.slot, {s.file, s.name, s.md5});
        // A package brings no previews; one left from an earlier still there is not this one.
        m_memory->keepPreview(s.switcher, s.slot, {});
    }
    QString text = QStringLiteral("Show importiert: %1, %2.")
                       .arg(sceneCount(read.package->show.scenes.size()), stillCount(read.package->stills.size()));
    if (!backup->isEmpty())
        text += QStringLiteral(" Die bisherige Show liegt in „%1“.").arg(QDir::toNativeSeparators(*backup));
    if (!read.skipped.isEmpty())
        text += QStringLiteral(" Nicht übernommen: %1.").arg(read.skipped.join(QStringLiteral(", ")));
    emit changed();
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("text"), text},
            {QStringLiteral("rolavoHost"), read.package->rolavoHost}};
}
