#ifndef QUELM_UUENCODETESTUTIL_H
#define QUELM_UUENCODETESTUTIL_H

#include <QByteArray>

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

} // namespace QuelmTest

#endif // QUELM_UUENCODETESTUTIL_H
