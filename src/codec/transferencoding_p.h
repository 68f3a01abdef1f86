#ifndef QUELM_TRANSFERENCODING_P_H
#define QUELM_TRANSFERENCODING_P_H

#include <QByteArray>
#include <QByteArrayView>

namespace Quelm {

// What one pass over some data finds, for choosing a transfer encoding.
// Every byte is counted in exactly one of nul, control, cr, lf, printable and
// eightBit; crlf counts the LFs that follow a CR.
struct ByteStatistics
{
    quint64 nul = 0; // 0x00
    quint64 control = 0; // 0x01-0x08, 0x0B, 0x0C, 0x0E-0x1F, 0x7F
    quint64 cr = 0;
    quint64 lf = 0;
    quint64 crlf = 0;
    quint64 printable = 0; // TAB and 0x20-0x7E
    quint64 eightBit = 0; // 0x80-0xFF
    quint64 total = 0;
    // The longest line; a line's length leaves out its LF and a CR before
    // it, except on a last line without LF, which counts every byte.
    quint64 longestLine = 0;

    static ByteStatistics fromData(QByteArrayView data);
};

// Whether s holds a CR LF line end.
bool hasCrLf(QByteArrayView s);
// Whether s holds a line end and every LF in it has crs CRs right before it.
bool everyLfAfterCrs(QByteArrayView s, int crs);
// Whether s holds a line end and every line end in it is CR LF.
inline bool hasOnlyCrLf(QByteArrayView s)
{
    return everyLfAfterCrs(s, 1);
}
// Appends s with every CR LF turned into LF; a CR alone is kept.
void appendCrLfToLf(QByteArray &out, QByteArrayView s);
// Appends s with every LF turned into CR LF; with keepCrLf, an LF that has a
// CR before it is left as it is.
void appendLfToCrLf(QByteArray &out, QByteArrayView s, bool keepCrLf = false);

// The bytes [pos, pos + length) of s without a copy: the result shares s's
// block (an empty range gives a null array). Like any QByteArray it detaches
// when changed; its data is not NUL-terminated, so it must not be handed to
// functions that read C strings.
QByteArray sharedSlice(const QByteArray &s, qsizetype pos, qsizetype length);

// A new unique string: a decimal number made of the process id, the time and
// a random divisor, ".", and ten random characters of [0-9a-vx-zA-Z].
QByteArray makeUniqueId();

} // namespace Quelm

#endif // QUELM_TRANSFERENCODING_P_H
