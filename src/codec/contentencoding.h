#ifndef QUELM_CONTENTENCODING_H
#define QUELM_CONTENTENCODING_H

namespace Quelm {
namespace Headers {

/** Transfer encodings, as the Content-Transfer-Encoding header names them. */
enum contentEncoding {
    Encoding7Bit = 0, ///< 7bit: short lines of US-ASCII, the default
    Encoding8Bit = 1, ///< 8bit: short lines, any byte but NUL
    EncodingQuotedPrintable = 2, ///< quoted-printable
    EncodingBase64 = 3, ///< base64
    EncodingUuencode = 4, ///< x-uuencode and its aliases
    EncodingBinary = 5 ///< binary: any bytes, lines of any length
};

} // namespace Headers
} // namespace Quelm

#endif // QUELM_CONTENTENCODING_H
