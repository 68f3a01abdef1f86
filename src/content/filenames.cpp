// Names for files made from a message's file names: a sender chooses them,
// so they are made safe before they reach a file system.

#include "content.h"

#include <QList>

namespace Quelm {

namespace {

bool isDropped(char32_t u)
{
    if (u < 0x20 || (u >= 0x7f && u < 0xa0) || (u >= 0xd800 && u < 0xe000))
        return true;
    const QChar::Category c = QChar::category(u);
    return c == QChar::Other_Format || c == QChar::Separator_Line
        || c == QChar::Separator_Paragraph;
}

// Forbidden in Windows names; ':' also makes Qt read a path as a resource.
bool isReplaced(char32_t u)
{
    switch (u) {
    case '<':
    case '>':
    case ':':
    case '"':
    case '|':
    case '?':
    case '*':
        return true;
    default:
        return false;
    }
}

bool isTrimmed(char32_t u)
{
    return u == '.' || QChar::isSpace(u);
}

qsizetype utf8Length(char32_t u)
{
    return u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4;
}

qsizetype utf8Length(const QList<char32_t> &s, qsizetype from, qsizetype to)
{
    qsizetype n = 0;
    for (qsizetype i = from; i < to; ++i)
        n += utf8Length(s.at(i));
    return n;
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 (also with superscript digits), in
// any case, alone or before an extension, name devices on Windows.
bool isReservedDeviceName(const QList<char32_t> &s)
{
    qsizetype stem = s.indexOf(U'.');
    if (stem < 0)
        stem = s.size();
    while (stem > 0 && QChar::isSpace(s.at(stem - 1)))
        --stem;
    if (stem != 3 && stem != 4)
        return false;
    QString base;
    for (qsizetype i = 0; i < 3; ++i)
        base += QChar(s.at(i) < 0x80 ? char16_t(s.at(i)) : u'?').toUpper();
    if (stem == 3)
        return base == QLatin1String("CON") || base == QLatin1String("PRN")
            || base == QLatin1String("AUX") || base == QLatin1String("NUL");
    const char32_t digit = s.at(3);
    const bool isDigit = (digit >= '1' && digit <= '9') || digit == U'\u00b9' || digit == U'\u00b2'
        || digit == U'\u00b3';
    return isDigit && (base == QLatin1String("COM") || base == QLatin1String("LPT"));
}

// Shortens s to at most max bytes of UTF-8 by cutting the middle of its stem
// and putting "..." there, so that the start and the extension stay.
void shortenInMiddle(QList<char32_t> &s, qsizetype max)
{
    if (utf8Length(s, 0, s.size()) <= max)
        return;
    static const QList<char32_t> mark = { '.', '.', '.' };
    qsizetype extension = s.lastIndexOf(U'.');
    if (extension <= 0 || utf8Length(s, extension, s.size()) > max / 4)
        extension = s.size(); // no extension, or one too long to keep
    const qsizetype budget = max - utf8Length(s, extension, s.size()) - mark.size();
    // As many code points from the start as half the budget takes, then as
    // many from the end of the stem as the rest takes.
    qsizetype head = 0;
    qsizetype used = 0;
    while (head < extension && used + utf8Length(s.at(head)) <= budget / 2)
        used += utf8Length(s.at(head++));
    qsizetype tail = extension;
    while (tail > head && used + utf8Length(s.at(tail - 1)) <= budget)
        used += utf8Length(s.at(--tail));
    QList<char32_t> shortened = s.mid(0, head);
    shortened += mark;
    shortened += s.mid(tail);
    s = shortened;
}

} // namespace

QString safeFileName(const QString &untrusted)
{
    QString name = untrusted;
    const qsizetype sep
        = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (sep >= 0)
        name = name.mid(sep + 1);

    QList<char32_t> s;
    for (const char32_t u : name.toUcs4()) {
        if (!isDropped(u))
            s.append(isReplaced(u) ? U'_' : u);
    }
    // ". .bashrc" must not become ".bashrc": dots and blanks go together
    // until neither is left. Windows drops trailing ones itself.
    qsizetype first = 0;
    while (first < s.size() && isTrimmed(s.at(first)))
        ++first;
    qsizetype end = s.size();
    while (end > first && isTrimmed(s.at(end - 1)))
        --end;
    s = s.mid(first, end - first);

    if (isReservedDeviceName(s))
        s.prepend(U'_');
    shortenInMiddle(s, MaxSafeFileNameBytes);
    return QString::fromUcs4(s.constData(), s.size());
}

} // namespace Quelm
