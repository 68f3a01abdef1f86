#ifndef QUELM_MESSAGEIO_H
#define QUELM_MESSAGEIO_H

#include "quelm_global.h"

#include <QString>

#include <memory>

QT_BEGIN_NAMESPACE
class QIODevice;
QT_END_NAMESPACE

namespace Quelm {

class Message;

/**
 * Reads \a device to its end and parses what it read as a message: the whole
 * of setContent() and parse() in one call. The device must be open for
 * reading; it is not closed. Lines may end in LF or CR LF.
 *
 * Returns the parsed message, owned by the caller; null when the device
 * cannot be read or holds more than \a maxSize bytes (a negative \a maxSize
 * sets no limit), with the reason in \a errorString when it is not null.
 * Reentrant.
 */
QUELM_EXPORT std::unique_ptr<Message> loadMessage(QIODevice *device, qint64 maxSize = -1,
                                                  QString *errorString = nullptr);

/**
 * Reads the file at \a path and parses it as a message, as
 * loadMessage(QIODevice *) does; null when the file cannot be read or is
 * larger than \a maxSize bytes, with the reason in \a errorString when it is
 * not null. Reentrant.
 */
QUELM_EXPORT std::unique_ptr<Message> loadMessage(const QString &path, qint64 maxSize = -1,
                                                  QString *errorString = nullptr);

} // namespace Quelm

#endif // QUELM_MESSAGEIO_H
