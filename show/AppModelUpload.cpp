// A still from an image file: converted on a worker, then sent into a media player's still.

#include "AppModel.h"
#include "AppModelSupport.h"

#include "ATEMConnection.h"
#include "Preferences.h"
#include "StillImage.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent>

using namespace AppModelSupport;

namespace {

// The conversion's outcome, handed from the worker to the main thread.
struct Conversion
{
    std::optional<StillImage::Converted> still;
    QString error;
};

} // namespace

// ---------------------------------------------------------------- still upload

void AppModel::uploadImage(const QString &path, int mp)
{
    if (m_atem->status().kind != LinkStatus::connected)
        return;
    // Size, slot and name are fixed now; a mode change during the conversion does not count.
    const QSize size = m_atem->videoPixelSize();
    const int slot = m_atem->mpStill().value(mp, mp);
    const QString stillName = QFileInfo(path).completeBaseName();

    // The watcher lives on the main thread, so its finished signal hands the result
    // back there before the link or uploadError is touched.
    auto *watcher = new QFutureWatcher<Conversion>(this);
    connect(watcher, &QFutureWatcher<Conversion>::finished, this, [this, watcher, slot, stillName] {
        watcher->deleteLater();
        const Conversion c = watcher->result();
        if (c.still)
            m_atem->uploadStill(c.still->data, c.still->hash, slot, stillName,
                                Preferences::intValue(QStringLiteral("stillUploadMode"), 0));
        else
            setUploadError(c.error);
    });
    watcher->setFuture(QtConcurrent::task([path, size]() -> Conversion {
                           try {
                               return {StillImage::convert(path, size.width(), size.height()), {}};
                           } catch (const StillImage::Failure &) {
                               return {std::nullopt, StillImage::Failure::text()};
                           } catch (const std::exception &) {
                               // Out of memory on a huge image reads like an unreadable one.
                               return {std::nullopt, StillImage::Failure::text()};
                           }
                       })
                           .withPriority(1)
                           .spawn());
}
