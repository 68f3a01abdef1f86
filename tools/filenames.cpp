// Names for the files that extract writes: a sender chooses them, so they
// are made safe before they reach the file system.
#include "commands.h"

#include <QFile>
#include <QFileInfo>

namespace QuelmTool {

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
    shortenInMiddle(s, MaxFileNameBytes);
    return QString::fromUcs4(s.constData(), s.size());
}

FileWriter::FileWriter(const QString &dir)
{
    // Joined as a plain path: a directory named ":x" is not a Qt resource.
    m_prefix = dir.isEmpty() ? QStringLiteral(".") : dir;
    if (m_prefix.startsWith(QLatin1Char(':')))
        m_prefix.prepend(QLatin1String("./"));
    if (!m_prefix.endsWith(QLatin1Char('/')))
        m_prefix += QLatin1Char('/');
}

bool FileWriter::write(const QString &name, const QByteArray &data, QString &written)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    // Keyed without case, for file systems that ignore it.
    int &next = m_next[name.toLower()];
    for (;;) {
        const int n = next++;
        const QString candidate
            = m_prefix + (n ? stem + QLatin1Char('-') + QString::number(n) + ext : name);
        QFile file(candidate);
        // NewOnly creates the file exclusively: an existing file or a
        // symbolic link of that name is never written through.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists() || QFileInfo(candidate).isSymLink())
                continue;
            printError(QLatin1String("cannot write ") + escaped(candidate) + QLatin1String(": ")
                       + file.errorString());
            return false;
        }
        if (file.write(data) != data.size() || !file.flush()) {
            printError(QLatin1String("cannot write ") + escaped(candidate) + QLatin1String(": ")
                       + file.errorString());
            file.remove();
            return false;
        }
        written = candidate;
        return true;
    }
}

} // namespace QuelmTool
