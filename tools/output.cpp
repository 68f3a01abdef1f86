// What the tool prints: text from a message shown so that it cannot act on
// the terminal or pass for other output.
#include "commands.h"

#include <cstdio>

namespace QuelmTool {

namespace {

// Characters a terminal acts on or that change how a line reads: C0 and C1
// controls, DEL, format characters (bidirectional overrides, zero widths),
// line and paragraph separators, and lone surrogates.
bool mustEscape(char32_t u)
{
    if (u < 0x20 || (u >= 0x7f && u < 0xa0))
        return true;
    if (u >= 0xd800 && u < 0xe000)
        return true;
    switch (QChar::category(u)) {
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

void appendHex(QString &out, char32_t u, int digits)
{
    out += QString::number(uint(u), 16).rightJustified(digits, QLatin1Char('0'));
}

} // namespace

QString escaped(QStringView text, bool quoted)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t u = text.at(i).unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            u = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            if (!mustEscape(u)) {
                out += text.sliced(i, 2);
                ++i;
                continue;
            }
            ++i;
        }
        switch (u) {
        case '\\':
            out += QLatin1String("\\\\");
            continue;
        case '"':
            out += quoted ? QLatin1String("\\\"") : QLatin1String("\"");
            continue;
        case '\t':
            out += QLatin1String("\\t");
            continue;
        case '\n':
            out += QLatin1String("\\n");
            continue;
        case '\r':
            out += QLatin1String("\\r");
            continue;
        default:
            break;
        }
        if (!mustEscape(u)) {
            out += QChar(u);
        } else if (u < 0x80) {
            out += QLatin1String("\\x");
            appendHex(out, u, 2);
        } else if (u < 0x10000) {
            out += QLatin1String("\\u");
            appendHex(out, u, 4);
        } else {
            out += QLatin1String("\\U");
            appendHex(out, u, 8);
        }
    }
    return out;
}

void printLine(const QString &line)
{
    const QByteArray utf8 = line.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    std::fputc('\n', stdout);
}

void printError(const QString &line)
{
    const QByteArray utf8 = (QLatin1String("quelm: ") + line).toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
    std::fputc('\n', stderr);
}

} // namespace QuelmTool
