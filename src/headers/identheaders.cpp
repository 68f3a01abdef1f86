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

} // namespace Headers
} // namespace Quelm
