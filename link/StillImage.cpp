#include "StillImage.h"

// Placeholder until the still encoder lands.
StillImage::Converted StillImage::convert(const QString &, int, int) { throw Failure(); }
QByteArray StillImage::render(const QImage &, int w, int h) { return QByteArray(qsizetype(w) * h * 4, '\0'); }
QByteArray StillImage::yuv(const QByteArray &, int w, int h) { return QByteArray(qsizetype(w) * h * 4, '\0'); }
