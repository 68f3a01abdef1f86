#include "identheaders_p.h"

#include "addressparsing_p.h"
#include "datetime_p.h"
#include "headerparsing_p.h"
#include "logging_p.h"
#include "transferencoding_p.h"

namespace Quelm {
namespace Headers {

using namespace HeaderParsing;

namespace {

// Walks a list whose elements may be separated by commas, skipping empty
// elements; readItem reads one element at the cursor. Stops with false at
// the first element that does not read.
template<typename ReadItem>
bool parseCommaList(const char *&cursor, const char *end, bool isCRLF, ReadItem readItem)
{
    while (cursor != end) {
        eatCFWS(cursor, end, isCRLF);
        while (cursor != end && *cursor == ',') {
            ++cursor;
            eatCFWS(cursor, end, isCRLF);
        }
        if (cursor == end)
            return true;
        if (!readItem())
            return false;
        eatCFWS(cursor, end, isCRLF);
        if (cursor == end)
            return true;
        if (*cursor == ',')
            ++cursor;
    }
    return true;
}

// One identifier given by the caller, angle brackets added where missing.
bool parseGivenIdentifier(const QByteArray &id, Types::AddrSpec &result)
{
    QByteArray bracketed = id;
    if (bracketed.isEmpty() || bracketed.front() != '<')
        bracketed.prepend('<');
    if (bracketed.back() != '>')
        bracketed.append('>');
    const char *cursor = bracketed.constData();
    if (parseAngleAddr(cursor, bracketed.constData() + bracketed.size(), result, false))
        return true;
    qCWarning(QUELM_LOG) << "Unable to parse address spec!";
    return false;
}

QByteArray withIntro(const Base *header, bool withHeaderType)
{
    return withHeaderType ? header->typeIntro() : QByteArray();
}

// Bytes that end a group name or a control type: HT, LF, VT, FF, CR and SP.
inline bool isBlankOrControlSpace(char c)
{
    return (c >= '\t' && c <= '\r') || c == ' ';
}

} // namespace

namespace Generics {

//
// PhraseList
//

PhraseList::PhraseList() : Structured(new PhraseListPrivate) { }

PhraseList::PhraseList(PhraseListPrivate *dd) : Structured(dd) { }

PhraseList::~PhraseList() = default;

QByteArray PhraseList::as7BitString(bool withHeaderType) const
{
    if (isEmpty())
        return {};
    Q_D(const PhraseList);
    QByteArray result = withIntro(this, withHeaderType);
    const QByteArray charset = rfc2047Charset();
    for (qsizetype i = 0; i < d->phraseList.size(); ++i) {
        if (i > 0)
            result += ", ";
        result += encodeRFC2047String(d->phraseList.at(i), charset, false);
    }
    return result;
}

QString PhraseList::asUnicodeString() const
{
    Q_D(const PhraseList);
    return d->phraseList.join(QLatin1String(", "));
}

bool PhraseList::isEmpty() const
{
    Q_D(const PhraseList);
    return d->phraseList.isEmpty();
}

bool PhraseList::parse(const char *&cursor, const char *end, bool isCRLF)
{
    Q_D(PhraseList);
    d->phraseList.clear();
    return parseCommaList(cursor, end, isCRLF, [&] {
        QString phrase;
        if (!parsePhrase(cursor, end, phrase, isCRLF))
            return false;
        d->phraseList.append(phrase);
        return true;
    });
}

QStringList PhraseList::phrases() const
{
    Q_D(const PhraseList);
    return d->phraseList;
}

//
// DotAtom
//

DotAtom::DotAtom() : Structured(new DotAtomPrivate) { }

DotAtom::DotAtom(DotAtomPrivate *dd) : Structured(dd) { }

DotAtom::~DotAtom() = default;

QByteArray DotAtom::as7BitString(bool withHeaderType) const
{
    if (isEmpty())
        return {};
    Q_D(const DotAtom);
    return withIntro(this, withHeaderType) + d->dotAtom;
}

QString DotAtom::asUnicodeString() const
{
    Q_D(const DotAtom);
    return QString::fromLatin1(d->dotAtom);
}

bool DotAtom::isEmpty() const
{
    Q_D(const DotAtom);
    return d->dotAtom.isEmpty();
}

bool DotAtom::parse(const char *&cursor, const char *end, bool isCRLF)
{
    Q_D(DotAtom);
    QByteArrayView dotAtom;
    if (!parseDotAtom(cursor, end, dotAtom, isCRLF))
        return false;
    d->dotAtom = dotAtom.toByteArray();
    eatCFWS(cursor, end, isCRLF);
    if (cursor != end)
        QUELM_TOKENIZER_WARNING
            << "trailing garbage after dot-atom in header allowing only a single dot-atom!";
    return true;
}

//
// Ident
//

Ident::Ident() : Structured(new IdentPrivate) { }

Ident::Ident(IdentPrivate *dd) : Structured(dd) { }

Ident::~Ident() = default;

QByteArray Ident::as7BitString(bool withHeaderType) const
{
    if (isEmpty())
        return {};
    Q_D(const Ident);
    QByteArray result = withIntro(this, withHeaderType);
    bool any = false;
    for (const Types::AddrSpec &id : d->msgIdList) {
        if (id.isEmpty())
            continue;
        result += '<';
        result += id.asString().toLatin1();
        result += "> ";
        any = true;
    }
    if (any)
        result.chop(1);
    return result;
}

bool Ident::isEmpty() const
{
    Q_D(const Ident);
    return d->msgIdList.isEmpty();
}

bool Ident::parse(const char *&cursor, const char *end, bool isCRLF)
{
    Q_D(Ident);
    d->msgIdList.clear();
    return parseCommaList(cursor, end, isCRLF, [&] {
        Types::AddrSpec id;
        if (!parseAngleAddr(cursor, end, id, isCRLF))
            return false;
        d->msgIdList.append(id);
        return true;
    });
}

QList<QByteArray> Ident::identifiers() const
{
    Q_D(const Ident);
    QList<QByteArray> result;
    result.reserve(d->msgIdList.size());
    for (const Types::AddrSpec &id : d->msgIdList) {
        const QString text = id.asString();
        if (!text.isEmpty())
            result.append(text.toLatin1());
    }
    return result;
}

void Ident::appendIdentifier(const QByteArray &id)
{
    Q_D(Ident);
    Types::AddrSpec addr;
    if (parseGivenIdentifier(id, addr))
        d->msgIdList.append(addr);
}

void Ident::fromIdent(const Ident *other)
{
    Q_D(Ident);
    if (!other || other == this)
        return;
    d->encCS = other->d_func()->encCS;
    d->msgIdList = other->d_func()->msgIdList;
}

//
// SingleIdent
//

SingleIdent::SingleIdent() : Structured(new SingleIdentPrivate) { }

SingleIdent::SingleIdent(SingleIdentPrivate *dd) : Structured(dd) { }

SingleIdent::~SingleIdent() = default;

QByteArray SingleIdent::as7BitString(bool withHeaderType) const
{
    if (isEmpty())
        return {};
    Q_D(const SingleIdent);
    return withIntro(this, withHeaderType) + '<' + d->msgId.asString().toLatin1() + '>';
}

bool SingleIdent::isEmpty() const
{
    Q_D(const SingleIdent);
    return d->msgId.isEmpty();
}

bool SingleIdent::parse(const char *&cursor, const char *end, bool isCRLF)
{
    Q_D(SingleIdent);
    d->msgId = Types::AddrSpec();
    d->cachedIdentifier.clear();
    Types::AddrSpec id;
    if (!parseAngleAddr(cursor, end, id, isCRLF))
        return false;
    eatCFWS(cursor, end, isCRLF);
    if (cursor != end)
        return false; // only one identifier, nothing after it
    d->msgId = id;
    return true;
}

QByteArray SingleIdent::identifier() const
{
    if (isEmpty())
        return {};
    Q_D(const SingleIdent);
    if (d->cachedIdentifier.isEmpty())
        d->cachedIdentifier = d->msgId.asString().toLatin1();
    return d->cachedIdentifier;
}

void SingleIdent::setIdentifier(const QByteArray &id)
{
    Q_D(SingleIdent);
    d->msgId = Types::AddrSpec();
    d->cachedIdentifier.clear();
    Types::AddrSpec addr;
    if (parseGivenIdentifier(id, addr))
        d->msgId = addr;
}

} // namespace Generics

//
// The concrete classes
//

QUELM_DEFINE_HEADER(Keywords, Generics::PhraseList, Generics::PhraseListPrivate, "Keywords")
QUELM_DEFINE_HEADER(MIMEVersion, Generics::DotAtom, Generics::DotAtomPrivate, "MIME-Version")
QUELM_DEFINE_HEADER(InReplyTo, Generics::Ident, Generics::IdentPrivate, "In-Reply-To")
QUELM_DEFINE_HEADER(References, Generics::Ident, Generics::IdentPrivate, "References")
QUELM_DEFINE_HEADER(MessageID, Generics::SingleIdent, Generics::SingleIdentPrivate, "Message-ID")
QUELM_DEFINE_HEADER(Supersedes, Generics::SingleIdent, Generics::SingleIdentPrivate, "Supersedes")
QUELM_DEFINE_HEADER(ContentID, Generics::SingleIdent, ContentIDPrivate, "Content-ID")
QUELM_DEFINE_HEADER(Control, Generics::Structured, ControlPrivate, "Control")
QUELM_DEFINE_HEADER(Newsgroups, Generics::Structured, NewsgroupsPrivate, "Newsgroups")
QUELM_DEFINE_HEADER(FollowUpTo, Newsgroups, NewsgroupsPrivate, "Followup-To")
QUELM_DEFINE_HEADER(Lines, Generics::Structured, LinesPrivate, "Lines")

//
// MessageID
//

void MessageID::generate(const QByteArray &fqdn)
{
    setIdentifier('<' + makeUniqueId() + '@' + fqdn + '>');
}

//
// ContentID
//

ContentID::ContentID(ContentIDPrivate *dd) : SingleIdent(dd) { }

bool ContentID::parse(const char *&cursor, const char *end, bool isCRLF)
{
    const char *start = cursor;
    if (SingleIdent::parse(cursor, end, isCRLF))
        return true;

    // Leniently, bracketed dot-atoms without a domain; the last one wins.
    cursor = start;
    auto *d = static_cast<ContentIDPrivate *>(d_ptr);
    d->msgId = Types::AddrSpec();
    d->cachedIdentifier.clear();
    return parseCommaList(cursor, end, isCRLF, [&] {
        if (*cursor != '<')
            return false;
        ++cursor;
        eatCFWS(cursor, end, isCRLF);
        if (cursor == end)
            return false;
        QByteArrayView dotAtom;
        if (!parseDotAtom(cursor, end, dotAtom, false))
            return false;
        eatCFWS(cursor, end, isCRLF);
        if (cursor == end || *cursor != '>')
            return false;
        ++cursor;
        d->msgId = Types::AddrSpec { QString::fromLatin1(dotAtom), QString() };
        d->cachedIdentifier.clear();
        return true;
    });
}

//
// Control
//

QByteArray Control::as7BitString(bool withHeaderType) const
{
    if (isEmpty())
        return {};
    Q_D(const Control);
    QByteArray result = withIntro(this, withHeaderType) + d->name;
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
    d->parameter = msgId;
}

//
// Newsgroups
//

Newsgroups::Newsgroups(NewsgroupsPrivate *dd) : Structured(dd) { }

QByteArray Newsgroups::as7BitString(bool withHeaderType) const
{
    if (isEmpty())
        return {};
    Q_D(const Newsgroups);
    return withIntro(this, withHeaderType) + d->groups.join(',');
}

void Newsgroups::fromUnicodeString(const QString &s)
{
    from7BitString(s.toUtf8());
    setRFC2047Charset(QByteArrayLiteral("UTF-8"));
}

QString Newsgroups::asUnicodeString() const
{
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
    return d->groups.size() > 1;
}

//
// Lines
//

QByteArray Lines::as7BitString(bool withHeaderType) const
{
    if (isEmpty())
        return {};
    Q_D(const Lines);
    return withIntro(this, withHeaderType) + QByteArray::number(d->lines);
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
    return d->lines == -1;
}

bool Lines::parse(const char *&cursor, const char *end, bool isCRLF)
{
    Q_D(Lines);
    eatCFWS(cursor, end, isCRLF);
    int count = 0;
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
    d->lines = lines;
}

} // namespace Headers
} // namespace Quelm
