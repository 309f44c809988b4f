// Image file bytes -> StillImage::convert, the path every picture the user picks takes
// (PNG, JPEG, GIF, BMP, TIFF, WebP as the installed Qt image plugins read them; other
// formats the plugins know are refused by the product, see StillImage::readsFormat).
// The bytes are written to a file in memory (/dev/shm) and converted onto a small canvas.
//
// Bounds: the product admits pictures up to ~134 megapixels and 1 GB of decoder memory,
// which would make the fuzzer explore memory instead of headers; after the product has
// set its limit once, the fuzzer lowers Qt's image allocation limit to 2 MB (half a
// megapixel at 32 bits): decoding and resampling a big picture costs milliseconds that
// are better spent on more headers.
//
// Qt and its plugins are not instrumented, so the decoders give the fuzzer no coverage
// of their own. Instead, what the decoder reports (format, size class, pixel format,
// colour space, its warnings) is hashed into libFuzzer's extra counters: an input that
// makes a decoder say something new is kept. Warnings quote chunk names, tag numbers in
// hex and other bytes of the file, so hashing their full text made nearly every input
// "new" and the corpus grew without end: a warning only counts by the first words of
// its text, falls into one of 256 slots and counts once per input however often it
// comes, so warnings can add at most 256 features in all.
#include "StillImage.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr size_t kCounters = 1 << 14;
constexpr size_t kWarningSlots = 256; // the last slots of the counters
__attribute__((section("__libfuzzer_extra_counters"), used)) uint8_t g_counters[kCounters];

uint64_t mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
}

void feature(uint64_t h)
{
    uint8_t &c = g_counters[mix(h) % (kCounters - kWarningSlots)];
    if (c < 255)
        ++c;
}

void warningFeature(uint64_t h)
{
    g_counters[kCounters - kWarningSlots + mix(h) % kWarningSlots] = 1;
}

uint64_t hashText(const QString &text, uint64_t salt)
{
    uint64_t h = 1469598103934665603ULL ^ salt;
    for (QChar c : text) {
        if (c.isDigit())
            continue; // sizes and offsets in messages would make every input new
        h = (h ^ c.unicode()) * 1099511628211ULL;
    }
    return h;
}

// The words of a warning before anything quoted, bracketed or numeric, at most four.
uint64_t hashWarning(const QString &text, uint64_t salt)
{
    uint64_t h = 1469598103934665603ULL ^ salt;
    int words = 0;
    bool inWord = false;
    for (QChar c : text) {
        if (c == u'"' || c == u'\'' || c == u'(' || c == u'[' || c.isDigit())
            break;
        const bool letter = c.isLetter();
        if (letter && !inWord && ++words > 4)
            break;
        inWord = letter;
        if (letter)
            h = (h ^ c.toLower().unicode()) * 1099511628211ULL;
    }
    return h;
}

void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    warningFeature(hashWarning(message, uint64_t(type)));
}

QString g_path;

void writeFile(const uint8_t *data, size_t size)
{
    const QByteArray name = QFile::encodeName(g_path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        std::abort();
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0)
            std::abort();
        done += size_t(n);
    }
    ::close(fd);
}

void removeFile()
{
    QFile::remove(g_path);
}

// A few words on what the decoders see in the header, as features.
void headerFeatures(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    const QByteArray format = reader.format();
    const uint64_t f = hashText(QString::fromLatin1(format), 7);
    feature(f);
    // Readers of formats the product refuses are not asked more (they are never used).
    if (!StillImage::readsFormat(format))
        return;
    const QSize s = reader.size();
    auto bucket = [](int v) { return v <= 0 ? 0 : 1 + 31 - __builtin_clz(unsigned(v)); };
    // Width and height classes each on their own, and the shape: the pair of classes made
    // a thousand features per format, each kept with its own input.
    feature(f ^ (uint64_t(bucket(s.width())) << 20) ^ 0x51);
    feature(f ^ (uint64_t(bucket(s.height())) << 20) ^ 0x54);
    feature(f ^ (uint64_t((s.width() > s.height()) - (s.width() < s.height()) + 1) << 20) ^ 0x55);
    feature(f ^ (uint64_t(reader.imageFormat()) << 36) ^ 0x52);
    feature(f ^ (uint64_t(reader.imageCount() & 0xF) << 40) ^ (uint64_t(reader.supportsAnimation()) << 44) ^ 0x53);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler(quiet);
    const QString dir = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    g_path = dir + QStringLiteral("/orvella-fuzz-still-%1.img").arg(::getpid());
    std::atexit(removeFile);

    // One real conversion sets the product's allocation limit; then the fuzzer's own.
    QImage tiny(2, 2, QImage::Format_RGB32);
    tiny.fill(Qt::red);
    if (!tiny.save(g_path, "png"))
        std::abort();
    (void)StillImage::convert(g_path, 8, 4);
    QImageReader::setAllocationLimit(2);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An odd canvas also takes the path of the last unpaired pixel.
    const int width = (size & 1) ? 79 : 80, height = 45;
    writeFile(data, size);
    headerFeatures(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    try {
        const StillImage::Converted c = StillImage::convert(g_path, width, height);
        if (c.data.size() != qsizetype(width) * height * 4 || c.hash.size() != 16)
            std::abort();
        feature(0xC0);
    } catch (const StillImage::Failure &) {
        feature(0xFA);
    }
    return 0;
}
