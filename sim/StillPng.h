#pragma once

// Turns a received still (10-bit Y'CbCr 4:2:2 with 10-bit alpha, two big-endian words
// per pixel pair) back into an RGBA picture, so a person can look at what arrived.

#include <QByteArray>
#include <QImage>
#include <QString>

namespace StillPng {

// The picture for `data` of `width` x `height` pixels; a null image when the data
// does not hold exactly width x height x 4 bytes.
QImage decode(const QByteArray &data, int width, int height);

// A file name for a still in `dir` that cannot leave the folder: the slot and the
// name's letters and digits only.
QString fileName(const QString &dir, int slot, const QString &name);

} // namespace StillPng
