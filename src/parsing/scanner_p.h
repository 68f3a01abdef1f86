#ifndef QUELM_SCANNER_P_H
#define QUELM_SCANNER_P_H

#include "headerparsing.h"

#include <QByteArrayView>
#include <QString>

namespace Quelm {
namespace HeaderParsing {

// The lexical scanner, beside the public parseAtom() and eatCFWS().
bool parseToken(const char *&cursor, const char *end, QByteArrayView &result,
                bool allowSlash = false);
bool parseGenericQuotedString(const char *&cursor, const char *end, QString &result, bool isCRLF,
                              char openChar = '"', char closeChar = '"');
bool parseComment(const char *&cursor, const char *end, QString &result, bool isCRLF = false,
                  bool keepText = false);
bool parsePhrase(const char *&cursor, const char *end, QString &result, bool isCRLF = false);
// With allow8Bit, bytes 0x80-0xFF count as atom characters (UTF-8 domains).
bool parseDotAtom(const char *&cursor, const char *end, QByteArrayView &result, bool isCRLF = false,
                  bool allow8Bit = false);

} // namespace HeaderParsing
} // namespace Quelm

#endif // QUELM_SCANNER_P_H
