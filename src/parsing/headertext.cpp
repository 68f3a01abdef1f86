// Raw 8-bit bytes in header fields: senders put UTF-8 there (RFC 6532) or,
// older ones, text in their local charset, most often windows-1252.

#include "headertext_p.h"

#include <QLatin1StringView>
#include <QStringDecoder>

#include <cstring>

namespace Quelm {

namespace {

// windows-1252 at 0x80-0x9F; the five bytes it leaves undefined keep their
// Latin-1 code points, so every byte still reads as some character.
constexpr char16_t cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

thread_local const QByteArray *textCharset = nullptr;

bool hasHighByte(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (uchar(c) >= 0x80)
            return true;
    }
    return false;
}

} // namespace

void appendHeaderText(QString &out, QByteArrayView bytes)
{
    if (!hasHighByte(bytes)) {
        out.append(QLatin1StringView(bytes));
    } else if (bytes.isValidUtf8()) {
        out.append(QString::fromUtf8(bytes));
    } else if (textCharset && !textCharset->isEmpty()) {
        QStringDecoder decoder(textCharset->constData());
        if (decoder.isValid()) {
            out.append(decoder.decode(bytes));
            return;
        }
        textCharset = nullptr; // an unknown name: windows-1252 from here on
        appendHeaderText(out, bytes);
    } else {
        const qsizetype start = out.size();
        out.resize(start + bytes.size());
        QChar *dst = out.data() + start;
        for (const char c : bytes) {
            const uchar ch = uchar(c);
            *dst++ = (ch >= 0x80 && ch < 0xA0) ? QChar(cp1252High[ch - 0x80]) : QChar(char16_t(ch));
        }
    }
}

HeaderTextCharset::HeaderTextCharset(const QByteArray &charset) : m_previous(textCharset)
{
    textCharset = &charset;
}

HeaderTextCharset::~HeaderTextCharset()
{
    textCharset = m_previous;
}

QByteArray HeaderTextCharset::current()
{
    return textCharset ? *textCharset : QByteArray();
}

QString headerText(QByteArrayView bytes)
{
    QString out;
    appendHeaderText(out, bytes);
    return out;
}

bool isUtf8OrAscii(QByteArrayView bytes)
{
    return !hasHighByte(bytes) || bytes.isValidUtf8();
}

} // namespace Quelm
