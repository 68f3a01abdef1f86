#ifndef QUELM_TRANSFERENCODING_H
#define QUELM_TRANSFERENCODING_H

#include "contentencoding.h"
#include "quelm_global.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

namespace Quelm {

/**
 * The transfer encodings that can carry data, best first: 7bit and 8bit only
 * for text, then quoted-printable and base64 in the order that suits the
 * share of printable bytes; base64 alone for opaque data.
 */
QUELM_EXPORT QList<Headers::contentEncoding> encodingsForData(QByteArrayView data);

/** The lower-case display name of an encoding ("unknown" for other values). */
QUELM_EXPORT QString nameForEncoding(Headers::contentEncoding enc);

/** True when every UTF-16 code unit of s is below 0x80. */
QUELM_EXPORT bool isUsAscii(QStringView s);

/** s with every CR LF pair turned into LF; s itself when it holds none. */
QUELM_EXPORT QByteArray CRLFtoLF(const QByteArray &s);

/**
 * s with LF line ends turned into CR LF. Whether s already has CR LF line
 * ends is judged by its first LF alone; then, or without any LF, s itself is
 * returned.
 */
QUELM_EXPORT QByteArray LFtoCRLF(const QByteArray &s);

/** A new boundary for a multipart body: "nextPart" and a unique string. */
QUELM_EXPORT QByteArray multiPartBoundary();

} // namespace Quelm

#endif // QUELM_TRANSFERENCODING_H
