#ifndef QUELM_HEADERBLOCK_P_H
#define QUELM_HEADERBLOCK_P_H

#include <QByteArray>
#include <QByteArrayView>

namespace Quelm {

// Whether line (without its LF) is a header field: a name of printable
// bytes, maybe blanks right before the colon, and the colon.
bool isFieldLine(QByteArrayView line);

// How an entity's head and body were told apart.
enum class HeadSplit : quint8 {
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
// How many bytes at the start of s make a line that begins with them a
// continuation line: blanks, bare CRs, line breaks and quoted-printable blanks.
qsizetype continuationLead(QByteArrayView s);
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

#endif // QUELM_HEADERBLOCK_P_H
