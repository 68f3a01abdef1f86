/*
 * Stores the values of the Control, Newsgroups, Followup-To and Lines headers and converts them to
 * and from header text. parse() replaces the stored value and moves the cursor it is given, while
 * the plain setters store what they get unchecked. as7BitString() gives no text, not even the
 * header name, when isEmpty() holds. Group names and control words are kept as raw bytes, split at
 * white space but otherwise unchanged.
 */
#include "newsheaders_p.h"

#include "datetime_p.h"
#include "headerparsing.h"

namespace Quelm {
namespace Headers {

using namespace HeaderParsing;

namespace {

// Bytes that end a group name or a control type: HT, LF, VT, FF, CR and SP.
inline bool isBlankOrControlSpace(char c)
{
    // HT to CR are the consecutive codes 9 to 13, so one range covers the five.
    return (c >= '\t' && c <= '\r') || c == ' ';
}

} // namespace

QUELM_DEFINE_HEADER(Control, Generics::Structured, ControlPrivate, "Control")
QUELM_DEFINE_HEADER(Newsgroups, Generics::Structured, NewsgroupsPrivate, "Newsgroups")
QUELM_DEFINE_HEADER(FollowUpTo, Newsgroups, NewsgroupsPrivate, "Followup-To")
QUELM_DEFINE_HEADER(Lines, Generics::Structured, LinesPrivate, "Lines")

// --- Control ---

QByteArray Control::as7BitString(bool withHeaderType) const
{
    if (isEmpty())
        return {};
    Q_D(const Control);
    QByteArray result = (withHeaderType ? typeIntro() : QByteArray()) + d->name;
    if (!d->parameter.isEmpty())
        result += ' ' + d->parameter;
    return result;
}

bool Control::isEmpty() const
{
    Q_D(const Control);
    return d->name.isEmpty();
}

bool Control::parse(const char *&cursor, const char *end, bool isCRLF)
{
    Q_D(Control);
    d->name.clear();
    d->parameter.clear();
    eatCFWS(cursor, end, isCRLF);
    if (cursor == end)
        return false;
    const char *start = cursor;
    while (cursor != end && !isBlankOrControlSpace(*cursor))
        ++cursor;
    d->name = QByteArray(start, cursor - start);
    eatCFWS(cursor, end, isCRLF);
    // Everything after the name is one parameter, taken unchanged to the end: "cancel <a@b>" gives
    // the name "cancel" and the parameter "<a@b>".
    d->parameter = QByteArray(cursor, end - cursor);
    cursor = end;
    return true;
}

QByteArray Control::controlType() const
{
    Q_D(const Control);
    return d->name;
}

QByteArray Control::parameter() const
{
    Q_D(const Control);
    return d->parameter;
}

bool Control::isCancel() const
{
    Q_D(const Control);
    return d->name.compare("cancel", Qt::CaseInsensitive) == 0;
}

void Control::setCancel(const QByteArray &msgId)
{
    Q_D(Control);
    d->name = "cancel";
    // Stored as given: the caller supplies any angle brackets, as none are added on writing.
    d->parameter = msgId;
}

// --- Newsgroups ---

Newsgroups::Newsgroups(NewsgroupsPrivate *dd) : Structured(dd) { }

QByteArray Newsgroups::as7BitString(bool withHeaderType) const
{
    if (isEmpty())
        return {};
    Q_D(const Newsgroups);
    return (withHeaderType ? typeIntro() : QByteArray()) + d->groups.join(',');
}

bool Newsgroups::fromUnicodeString(const QString &s)
{
    if (!takeValue(s.toUtf8(), s))
        return false;
    // The charset changes only once takeValue() has accepted the text.
    setRFC2047Charset(QByteArrayLiteral("UTF-8"));
    return true;
}

QString Newsgroups::asUnicodeString() const
{
    // Works because as7BitString() joins the stored bytes without encoding them, so UTF-8 group
    // names come back intact.
    return QString::fromUtf8(as7BitString(false));
}

bool Newsgroups::isEmpty() const
{
    Q_D(const Newsgroups);
    return d->groups.isEmpty();
}

bool Newsgroups::parse(const char *&cursor, const char *end, bool isCRLF)
{
    Q_D(Newsgroups);
    d->groups.clear();
    // VT and FF end a group name but are not CFWS; they are skipped as
    // separators so that the walk always moves on.
    const auto skipSeparators = [&] {
        eatCFWS(cursor, end, isCRLF);
        while (cursor != end && (*cursor == '\v' || *cursor == '\f')) {
            ++cursor;
            eatCFWS(cursor, end, isCRLF);
        }
    };
    for (;;) {
        skipSeparators();
        // The comma is optional, so white space alone also separates names: "a.b, c.d e.f," gives
        // three groups. Reaching the end is success, even for empty text, which gives an empty
        // list.
        if (cursor != end && *cursor == ',')
            ++cursor;
        skipSeparators();
        if (cursor == end)
            return true;
        const char *start = cursor;
        while (cursor != end && *cursor != ',' && !isBlankOrControlSpace(*cursor))
            ++cursor;
        d->groups.append(QByteArray(start, cursor - start));
    }
}

QList<QByteArray> Newsgroups::groups() const
{
    Q_D(const Newsgroups);
    return d->groups;
}

void Newsgroups::setGroups(const QList<QByteArray> &groups)
{
    Q_D(Newsgroups);
    d->groups = groups;
}

bool Newsgroups::isCrossposted() const
{
    Q_D(const Newsgroups);
    // Entries are counted as stored, so a group listed twice also counts as two.
    return d->groups.size() > 1;
}

// --- Lines ---

QByteArray Lines::as7BitString(bool withHeaderType) const
{
    if (isEmpty())
        return {};
    Q_D(const Lines);
    return (withHeaderType ? typeIntro() : QByteArray()) + QByteArray::number(d->lines);
}

QString Lines::asUnicodeString() const
{
    if (isEmpty())
        return {};
    Q_D(const Lines);
    return QString::number(d->lines);
}

bool Lines::isEmpty() const
{
    Q_D(const Lines);
    // -1 marks an unset count; 0 is a real value and is written.
    return d->lines == -1;
}

bool Lines::parse(const char *&cursor, const char *end, bool isCRLF)
{
    Q_D(Lines);
    eatCFWS(cursor, end, isCRLF);
    int count = 0;
    // Text after the number is not looked at, so "12 lines" stores 12 and leaves the cursor just
    // after the digits.
    if (parseDigits(cursor, end, count) == 0) {
        d->lines = -1; // no digit, or a count beyond int range
        return false;
    }
    d->lines = count;
    return true;
}

int Lines::numberOfLines() const
{
    Q_D(const Lines);
    return d->lines;
}

void Lines::setNumberOfLines(int lines)
{
    Q_D(Lines);
    // Passing -1 unsets the header.
    d->lines = lines;
}

} // namespace Headers
} // namespace Quelm
