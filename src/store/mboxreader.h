#ifndef QUELM_MBOXREADER_H
#define QUELM_MBOXREADER_H

#include "quelm_global.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

namespace Quelm {

class MboxReaderPrivate;

/**
 * Reads the messages of an mbox file one at a time from a QIODevice.
 *
 * The reader streams: it holds one read buffer and the current message, so
 * its memory is bounded by the largest message, never by the file. Lines may
 * end in LF or CR LF; a message's bytes keep the line ends they were read
 * with.
 *
 * A message begins with a separator line, "From " followed by the envelope
 * sender and a date. The first line of the input starts a message whenever it
 * begins with "From "; any later line does when, in addition, it carries a
 * month name as a word of its own and a time of day ("From alice@example.org
 * Thu Dec 24 13:07:56 2026"), so an unquoted "From " sentence inside a body
 * does not split the message. Bytes before the first separator, when they are more than blank
 * lines, are given as a message with an empty fromLine(). The empty line a
 * writer puts after each message belongs to the format and is removed.
 *
 * Body lines that begin with "From " are quoted by writers as ">From "; the
 * Quoting mode says how the quoting is undone.
 *
 * Usage:
 * \code
 * QFile file(path);
 * file.open(QIODevice::ReadOnly);
 * Quelm::MboxReader reader(&file);
 * while (reader.readNext())
 *     handle(reader.offset(), reader.data());
 * if (reader.hasError())
 *     qWarning() << reader.errorString();
 * \endcode
 *
 * The reader does not own the device, which must stay open and valid while
 * the reader reads from it. A reader is reentrant: separate readers may run
 * in separate threads; one reader must not be used by two threads at once.
 */
class QUELM_EXPORT MboxReader
{
public:
    /** How quoted "From " lines inside the messages are read back. */
    enum Quoting {
        /** Every line of the form ">From ", ">>From ", ... loses one '>'.
            Undoes the quoting of mboxrd writers exactly; the default. */
        MboxRd,
        /** Only ">From " loses its '>'; ">>From " stays as it is. For files
            written by mboxo writers, which quote "From " but not ">From ". */
        MboxO,
        /** Lines are given as they stand in the file. */
        NoUnquoting
    };

    /**
     * Creates a reader of \a device, which must be open for reading. Reading
     * starts at the device's current position; offsets count from there for a
     * sequential device and from the start of the device otherwise.
     */
    explicit MboxReader(QIODevice *device, Quoting quoting = MboxRd);
    /** Destroys the reader; the device is left open. */
    ~MboxReader();
    MboxReader(const MboxReader &) = delete;
    MboxReader &operator=(const MboxReader &) = delete;

    /** The quoting mode given at construction. */
    Quoting quoting() const;

    /**
     * Sets the largest message, in bytes, that readNext() keeps in memory; a
     * larger message is skipped over and reported by isOversized(), and a
     * line longer than the limit is read in pieces, so the reader's memory
     * stays bounded by the limit whatever the input. A negative value (the
     * default) sets no limit.
     */
    void setMaximumMessageSize(qint64 bytes);
    /** The limit set by setMaximumMessageSize(); negative for none. */
    qint64 maximumMessageSize() const;

    /**
     * Reads the next message. Returns false at the end of the input or when
     * the device cannot be read (then hasError() is true); the accessors then
     * describe no message.
     */
    bool readNext();

    /**
     * The bytes of the current message, separator line excluded, with the
     * quoting undone; empty for an oversized message.
     */
    QByteArray data() const;
    /**
     * The position of the current message's separator line in the device
     * (of its first byte when it has none); -1 when there is no current
     * message.
     */
    qint64 offset() const;
    /** The separator line of the current message without its line end;
        empty for bytes that preceded the first separator. */
    QByteArray fromLine() const;
    /** The number of bytes the current message takes in the input after its
        separator line, the format's trailing empty line excluded. */
    qint64 size() const;
    /** True when the current message is larger than maximumMessageSize(). */
    bool isOversized() const;

    /** True when reading failed: the device is not readable or a read
        failed. The messages read before stay valid. */
    bool hasError() const;
    /** Why reading failed; empty when it did not. */
    QString errorString() const;

    /**
     * True when \a start, the first bytes of an input, begin an mbox file:
     * they begin with "From ".
     */
    static bool isMboxStart(QByteArrayView start);

private:
    std::unique_ptr<MboxReaderPrivate> d;
};

} // namespace Quelm

#endif // QUELM_MBOXREADER_H
