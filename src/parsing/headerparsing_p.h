#ifndef QUELM_HEADERPARSING_P_H
#define QUELM_HEADERPARSING_P_H

#include "headerparsing.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace Quelm {
namespace HeaderParsing {

// Lexical scanner.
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

// Entered just after the "=" of a possible "=?"; decodes one encoded word.
bool parseEncodedWord(const char *&cursor, const char *end, QString &result);

} // namespace HeaderParsing

// Raw bytes of a header field as text: ASCII and valid UTF-8 as they are,
// any other run of 8-bit bytes as windows-1252.
void appendHeaderText(QString &out, QByteArrayView bytes);
QString headerText(QByteArrayView bytes);
// Whether bytes are ASCII or valid UTF-8.
bool isUtf8OrAscii(QByteArrayView bytes);

// RFC 2047 writing: the 7-bit form of text with the stretch that needs it in
// one encoded word; the sentence form keeps address specials literal.
QByteArray encodeRFC2047String(QStringView text, const QByteArray &charset,
                               bool addressHeader = false);
QByteArray encodeRFC2047Sentence(QStringView text, const QByteArray &charset);

// RFC 2231 writing: the extended value (charset''percent-encoded bytes) that
// stands after "name*=".
QByteArray encodeRFC2231String(QStringView value, const QByteArray &charset);

// Escapes backslashes and double quotes with a backslash and, when the text
// has one of the specials "(),.:;<=>@[\] or force is set, encloses it in
// double quotes.
void quoteSpecials(QByteArray &text, bool force);
void quoteSpecials(QString &text, bool force);

// Whether line (without its LF) is a header field: a name of printable
// bytes, maybe blanks right before the colon, and the colon.
bool isFieldLine(QByteArrayView line);

// How an entity's head and body were told apart.
enum class HeadSplit {
    BlankLine, // at a blank line
    NoBlankLine, // none: the head ends at the first line that is no field
    NoHead, // the first lines are no fields: all is body
};
// Where an entity's head ends: headEnd is one past the LF of its last header
// line (0 when the entity begins with a blank line or has no head),
// bodyStart one past the blank line after it, LF or CR LF, or where the
// body begins without one.
HeadSplit findBlankLine(QByteArrayView s, qsizetype &headEnd, qsizetype &bodyStart);

// Header block walking, unfolding and folding (LF line ends).

// Where one field stands in a header block.
struct FieldSpan
{
    qsizetype begin = 0; // the first byte of the name
    qsizetype colon = 0; // the colon after the name
    qsizetype valueBegin = 0;
    qsizetype valueEnd = 0; // the LF that ends the value, or the block's size
    bool folded = false; // the value goes on over continuation lines
};
// The field that starts at start, or at the first line after it that holds
// a colon (lines without one are no fields): its name runs to that colon.
// False when no colon follows.
bool nextField(qsizetype size, const char *data, qsizetype start, FieldSpan &field);
// The field's name as a header is known by: without leading blanks or line
// breaks, and without NULs (then held in cleaned).
QByteArrayView fieldName(const char *data, const FieldSpan &field, QByteArray &cleaned);
qsizetype headerValueEnd(qsizetype size, const char *data, qsizetype &valueStart,
                         bool *folded = nullptr);
qsizetype locateHeader(const QByteArray &head, const QByteArray &name, qsizetype &end,
                       qsizetype &valueStart, bool *folded = nullptr);
QByteArray headerValue(const QByteArray &head, const QByteArray &name);
QByteArray unfoldValue(const char *text, qsizetype length);
QByteArray foldHeaderLine(const QByteArray &line);
// A header line (name, colon, value) as it may go to the wire, whether built
// from a header object or kept as read: in the value, every CR, and every LF
// that does not begin a continuation line with more than blanks on it,
// becomes a space, so that no reader, whatever it takes for a line end, sees
// a field end or a head end that was not there. Every header line written
// passes here.
QByteArray safeHeaderLine(QByteArray line);

} // namespace Quelm

#endif // QUELM_HEADERPARSING_P_H
