#include "mboxreader.h"

#include <QIODevice>

#include <cstring>

namespace Quelm {

namespace {

constexpr qsizetype readChunk = qsizetype(256) * 1024;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A line without its line end.
QByteArrayView chomp(QByteArrayView line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

bool isBlankLine(QByteArrayView line)
{
    return chomp(line).isEmpty();
}

// The envelope date a separator carries, as writers put it: a month name as
// a word of its own and a time of day hh:mm somewhere after "From ".
bool hasEnvelopeDate(QByteArrayView rest)
{
    // Envelope lines are short; a long line is body text.
    if (rest.size() > 512)
        return false;
    bool time = false;
    for (qsizetype i = 1; i + 2 < rest.size(); ++i) {
        if (rest[i] == ':' && isDigit(rest[i - 1]) && isDigit(rest[i + 1])
            && isDigit(rest[i + 2])) {
            time = true;
            break;
        }
    }
    if (!time)
        return false;
    static const char months[][4]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    for (qsizetype i = 1; i + 4 <= rest.size(); ++i) {
        if ((rest[i - 1] != ' ' && rest[i - 1] != ',') || rest[i + 3] != ' ')
            continue;
        for (const char *m : months) {
            if (rest[i] == m[0] && rest[i + 1] == m[1] && rest[i + 2] == m[2])
                return true;
        }
    }
    return false;
}

} // namespace

class MboxReaderPrivate
{
public:
    // The next line in the buffer, line end included; false at the end of
    // the input. The view stays valid until the next call. A line longer
    // than the largest message kept comes in pieces, and lineStart tells
    // whether the piece begins a line.
    bool nextLine(QByteArrayView &line, qint64 &lineOffset);
    bool isSeparator(QByteArrayView line) const
    {
        return lineStart && MboxReader::isMboxStart(line) && hasEnvelopeDate(line.sliced(5));
    }
    bool fill();
    void append(QByteArrayView line);
    void finishMessage();

    QIODevice *device = nullptr;
    MboxReader::Quoting quoting = MboxReader::MboxRd;
    qint64 maxSize = -1;

    QByteArray buffer;
    qsizetype pos = 0; // first unread byte of buffer
    qsizetype scanned = 0; // bytes after pos known to hold no LF
    qint64 bufferOffset = 0; // device position of buffer[0]
    bool atEnd = false;
    bool lineStart = true;
    bool midLine = false;
    bool started = false;
    bool error = false;
    QString errorString;

    // The separator that ended the previous message starts the next one.
    bool haveSeparator = false;
    QByteArray nextFromLine;
    qint64 nextOffset = 0;

    bool haveMessage = false;
    QByteArray data;
    QByteArray fromLine;
    qint64 offset = 0;
    qint64 size = 0;
    qsizetype lastBlank = 0; // length of the last line when it was blank
    bool oversized = false;
};

bool MboxReaderPrivate::fill()
{
    if (pos > 0) {
        buffer.remove(0, pos);
        bufferOffset += pos;
        pos = 0;
    }
    // Read more at once while a long line grows, so a huge line costs few
    // reads.
    const qsizetype want = qMax(readChunk, buffer.size());
    const qsizetype old = buffer.size();
    buffer.resize(old + want);
    qint64 n = device->read(buffer.data() + old, want);
    if (n == 0 && device->isSequential() && device->waitForReadyRead(-1))
        n = device->read(buffer.data() + old, want);
    if (n < 0) {
        buffer.resize(old);
        error = true;
        errorString = device->errorString();
        atEnd = true;
        return false;
    }
    buffer.resize(old + qsizetype(n));
    if (n == 0)
        atEnd = true;
    return n > 0;
}

bool MboxReaderPrivate::nextLine(QByteArrayView &line, qint64 &lineOffset)
{
    for (;;) {
        const char *start = buffer.constData() + pos;
        const qsizetype available = buffer.size() - pos;
        const void *lf = available > scanned
            ? std::memchr(start + scanned, '\n', size_t(available - scanned))
            : nullptr;
        const bool piece = !lf && maxSize >= 0 && available > qMax(maxSize, readChunk);
        if (lf || piece || (atEnd && available > 0)) {
            const qsizetype length
                = lf ? qsizetype(static_cast<const char *>(lf) - start) + 1 : available;
            line = QByteArrayView(start, length);
            lineOffset = bufferOffset + pos;
            pos += length;
            scanned = 0;
            lineStart = !midLine;
            midLine = piece;
            return true;
        }
        if (atEnd)
            return false;
        scanned = available;
        fill();
    }
}

void MboxReaderPrivate::append(QByteArrayView line)
{
    size += line.size();
    lastBlank = lineStart && isBlankLine(line) ? line.size() : 0;
    if (oversized)
        return;
    if (maxSize >= 0 && size > maxSize + 2) {
        // Two bytes of slack for the format's empty line, which is not
        // counted once the message ends.
        oversized = true;
        data = QByteArray();
        return;
    }
    if (quoting != MboxReader::NoUnquoting && lineStart && line.startsWith('>')) {
        qsizetype quotes = 0;
        while (quotes < line.size() && line[quotes] == '>')
            ++quotes;
        if (line.sliced(quotes).startsWith("From ")
            && (quoting == MboxReader::MboxRd || quotes == 1))
            line = line.sliced(1);
    }
    data.append(line);
}

void MboxReaderPrivate::finishMessage()
{
    // The empty line before the next separator (or the end) is the format's.
    if (lastBlank > 0) {
        size -= lastBlank;
        if (!oversized)
            data.chop(lastBlank);
    }
    if (maxSize >= 0 && size > maxSize) {
        oversized = true;
        data = QByteArray();
    }
    haveMessage = true;
}

MboxReader::MboxReader(QIODevice *device, Quoting quoting)
    : d(std::make_unique<MboxReaderPrivate>())
{
    d->device = device;
    d->quoting = quoting;
    if (!device || !device->isReadable()) {
        d->error = true;
        d->atEnd = true;
        d->errorString = device ? QStringLiteral("The device is not open for reading")
                                : QStringLiteral("No device");
        return;
    }
    d->bufferOffset = device->isSequential() ? 0 : device->pos();
}

MboxReader::~MboxReader() = default;

MboxReader::Quoting MboxReader::quoting() const
{
    return d->quoting;
}

void MboxReader::setMaximumMessageSize(qint64 bytes)
{
    d->maxSize = bytes < 0 ? -1 : bytes;
}

qint64 MboxReader::maximumMessageSize() const
{
    return d->maxSize;
}

bool MboxReader::readNext()
{
    d->haveMessage = false;
    d->data = QByteArray();
    d->fromLine = QByteArray();
    d->size = 0;
    d->lastBlank = 0;
    d->oversized = false;
    if (d->error)
        return false;

    QByteArrayView line;
    qint64 lineOffset = 0;
    bool inMessage = false;
    if (d->haveSeparator) {
        d->haveSeparator = false;
        d->fromLine = d->nextFromLine;
        d->offset = d->nextOffset;
        inMessage = true;
    } else if (!d->started) {
        d->started = true;
        // The first line starts a message when it begins with "From " at
        // all; bytes before it form a message of their own unless blank.
        bool leading = false;
        while (d->nextLine(line, lineOffset)) {
            if (!leading && d->lineStart && isMboxStart(line)) {
                d->fromLine = chomp(line).toByteArray();
                d->offset = lineOffset;
                inMessage = true;
                break;
            }
            if (!leading && d->lineStart && isBlankLine(line))
                continue;
            if (!leading) {
                leading = true;
                d->offset = lineOffset;
            }
            if (d->isSeparator(line)) {
                d->nextFromLine = chomp(line).toByteArray();
                d->nextOffset = lineOffset;
                d->haveSeparator = true;
                d->finishMessage();
                return true;
            }
            d->append(line);
        }
        if (!inMessage) {
            if (!leading || d->error)
                return false;
            d->finishMessage();
            return true;
        }
    }
    if (!inMessage)
        return false;

    while (d->nextLine(line, lineOffset)) {
        if (d->isSeparator(line)) {
            d->nextFromLine = chomp(line).toByteArray();
            d->nextOffset = lineOffset;
            d->haveSeparator = true;
            break;
        }
        d->append(line);
    }
    if (d->error && !d->haveSeparator)
        return false;
    d->finishMessage();
    return true;
}

QByteArray MboxReader::data() const
{
    return d->data;
}

qint64 MboxReader::offset() const
{
    return d->haveMessage ? d->offset : -1;
}

QByteArray MboxReader::fromLine() const
{
    return d->fromLine;
}

qint64 MboxReader::size() const
{
    return d->size;
}

bool MboxReader::isOversized() const
{
    return d->oversized;
}

bool MboxReader::hasError() const
{
    return d->error;
}

QString MboxReader::errorString() const
{
    return d->errorString;
}

bool MboxReader::isMboxStart(QByteArrayView start)
{
    return start.startsWith("From ");
}

} // namespace Quelm
