#ifndef QUELM_ENCODEDFILEUTIL_H
#define QUELM_ENCODEDFILEUTIL_H

#include <QByteArray>

// Encoders for files inside plain text, to build test messages.

namespace QuelmTest {

// A plain uuencoder for test data: the begin line, lines of 45 bytes ("M"
// lines) and a shorter last one, the "`" line and "end".
inline QByteArray uuencode(const QByteArray &data, const QByteArray &beginLine)
{
    const auto enc = [](int v) { return char(v == 0 ? '`' : v + 0x20); };
    QByteArray out = beginLine + '\n';
    for (qsizetype pos = 0; pos < data.size(); pos += 45) {
        const QByteArray chunk = data.mid(pos, 45);
        out += enc(int(chunk.size()));
        for (qsizetype i = 0; i < chunk.size(); i += 3) {
            const uchar a = uchar(chunk[i]);
            const uchar b = i + 1 < chunk.size() ? uchar(chunk[i + 1]) : 0;
            const uchar c = i + 2 < chunk.size() ? uchar(chunk[i + 2]) : 0;
            out += enc(a >> 2);
            out += enc(((a << 4) | (b >> 4)) & 63);
            out += enc(((b << 2) | (c >> 6)) & 63);
            out += enc(c & 63);
        }
        out += '\n';
    }
    out += "`\nend\n";
    return out;
}

// yEnc data lines of at most lineLength encoded bytes each.
inline QByteArray yencLines(const QByteArray &data, int lineLength = 128)
{
    QByteArray out;
    int onLine = 0;
    for (const char byte : data) {
        const uchar o = uchar(uchar(byte) + 42);
        if (o == 0 || o == '\n' || o == '\r' || o == '=') {
            out += '=';
            out += char(o + 64);
        } else {
            out += char(o);
        }
        if (++onLine >= lineLength) {
            out += '\n';
            onLine = 0;
        }
    }
    if (onLine)
        out += '\n';
    return out;
}

// A single-part yEnc block: its begin line, data lines and end line, which
// ends in endFields after the size.
inline QByteArray yencode(const QByteArray &data, const QByteArray &name,
                          const QByteArray &endFields = QByteArray())
{
    const QByteArray size = QByteArray::number(data.size());
    return "=ybegin line=128 size=" + size + " name=" + name + '\n' + yencLines(data)
        + "=yend size=" + size + endFields + '\n';
}

} // namespace QuelmTest

#endif // QUELM_ENCODEDFILEUTIL_H
