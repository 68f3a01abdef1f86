#ifndef QUELM_HEADERPARSING_H
#define QUELM_HEADERPARSING_H

#include "quelm_global.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

namespace Quelm {
namespace Headers {
class Base;
}

/**
 * Parsers for header field syntax. Each takes a cursor and an end pointer,
 * advances the cursor over what it recognised and reports success. They
 * keep no state and are thread-safe.
 */
namespace HeaderParsing {

/**
 * Takes atom characters (and bytes of 0x80 and above with allow8Bit);
 * result spans the bytes taken.
 */
QUELM_EXPORT bool parseAtom(const char *&cursor, const char *end, QByteArrayView &result,
                            bool allow8Bit = false);
/** Skips white space and complete comments. */
QUELM_EXPORT void eatCFWS(const char *&cursor, const char *end, bool isCRLF);

/**
 * Splits an entity into its header block and body at the first blank line
 * (LF or CR LF line ends). The header block gets LF line ends; the body is
 * every byte after the blank line, exactly.
 */
QUELM_EXPORT void extractHeaderAndBody(const QByteArray &content, QByteArray &header,
                                       QByteArray &body);
/**
 * The field at the start of head as a header object; moves head past it.
 * Null, with head emptied, when there is no further field.
 */
QUELM_EXPORT std::unique_ptr<Headers::Base> parseNextHeader(QByteArrayView &head);

} // namespace HeaderParsing
} // namespace Quelm

#endif // QUELM_HEADERPARSING_H
