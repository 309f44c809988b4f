/*
 * Folds the switcher's command blocks, one at a time, into a SwitcherState. apply() picks a branch
 * by the block's code, checks the body length before it reads fixed offsets, and overwrites the
 * matching field or map entry, so the latest block wins. Text fields go through str(), which stops
 * at the end of the block.
 */
#include "SwitcherState.h"

#include "Wire.h"

namespace switcher {

namespace {

bool isHorizontalSpace(QChar c)
{
    // A tab is a control character to Unicode, not a space separator, so it needs its own test; a
    // no-break space is covered by the category.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString decodeUtf8(const char *data, qsizetype size)
{
    // QString::fromUtf8 replaces every invalid sequence with U+FFFD.
    return QString::fromUtf8(data, size);
}

} // namespace

QString trimHorizontal(const QString &text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isHorizontalSpace(text.at(b)))
        ++b;
    while (e > b && isHorizontalSpace(text.at(e - 1)))
        --e;
    return text.mid(b, e - b);
}

QString str(const QByteArray &bytes, qsizetype first, qsizetype max)
{
    // An offset at or past the end gives an empty string: an "MPfe" body of exactly 24 bytes has
    // no name bytes and yields an empty name.
    if (first < 0 || first >= bytes.size() || max <= 0)
        return {};
    const qsizetype end = std::min(first + max, bytes.size());
    qsizetype stop = first;
    while (stop < end && bytes.at(stop) != '\0')
        ++stop;
    return trimHorizontal(decodeUtf8(bytes.constData() + first, stop - first));
}

bool isTransferCode(const QByteArray &code)
{
    return code == "LKOB" || code == "FTCD" || code == "FTDC" || code == "FTDE";
}

bool apply(SwitcherState &s, const QByteArray &code, const QByteArray &body)
{
    const qsizetype n = body.size();
    if (code == "_ver") {
        // wire::u16 does not check its range, so the length test has to come before the reads.
        if (n < 4)
            return false;
        s.version = QStringLiteral("%1.%2").arg(wire::u16(body, 0)).arg(wire::u16(body, 2));
        return true;
    }
    if (code == "_pin") {
        s.name = str(body, 0, 44);
        return true;
    }
    if (code == "InPr") {
        if (n < 26)
            return false;
        const quint16 id = wire::u16(body, 0);
        s.sources.insert(id, ATEMSource{id, str(body, 2, 20), str(body, 22, 4)});
        return true;
    }
    if (code == "PrgI" || code == "PrvI") {
        if (n < 4)
            return false;
        // Only bus 0 is mirrored; a block for another bus returns true and changes nothing.
        if (quint8(body[0]) == 0)
            (code == "PrgI" ? s.program : s.preview) = wire::u16(body, 2);
        return true;
    }
    if (code == "AuxS") {
        if (n < 4)
            return false;
        s.aux.insert(quint8(body[0]), wire::u16(body, 2));
        return true;
    }
    if (code == "MPCE") {
        if (n < 3)
            return false;
        s.mpStill.insert(quint8(body[0]), quint8(body[2]));
        return true;
    }
    if (code == "MPfe") {
        // Media pool entry: pool type (0: stills), slot, in use, MD5, name length and
        // name. Only still entries are kept.
        if (n < 24 || body[0] != '\0')
            return false;
        const int slot = wire::u16(body, 2);
        PoolEntry e;
        e.used = body[4] != '\0';
        e.md5 = body.mid(5, 16);
        // Byte 23 holds the name length; a length that runs past the block is cut by str().
        e.name = str(body, 24, quint8(body[23]));
        s.stillPool.insert(slot, e);
        return true;
    }
    if (code == "_mpl") {
        if (n < 1)
            return false;
        s.stillCount = quint8(body[0]);
        return true;
    }
    if (code == "VidM") {
        if (n < 1)
            return false;
        s.videoMode = quint8(body[0]);
        return true;
    }
    if (code == "InCm") {
        s.initDone = true;
        return true;
    }
    return false;
}

} // namespace switcher
