/*
 * Reads and writes header fields that hold a list of phrases, one dot-atom or message identifiers.
 * Parsing moves a cursor shared by reference through the field body; two template readers hand
 * each element they find to a lambda, which stores it in the header's private data. Writing goes
 * the other way and gives an empty result for a header without a value. Identifiers are stored
 * without angle brackets and get them back when written. Those set by a caller pass through the
 * same lenient reader as parsed ones; only generating a new one demands a valid address form.
 */
#include "identheaders_p.h"

#include "addressparsing_p.h"
#include "datetime_p.h"
#include "encodedwords_p.h"
#include "logging_p.h"
#include "scanner_p.h"
#include "transferencoding_p.h"

#include <cstring>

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
    // readItem must move the cursor whenever it returns true: with no progress and no comma this
    // loop would not end. For ", a,,b" the inner loop skips the empty elements, so readItem runs
    // twice, at "a" and at "b". An empty body gives true with nothing read.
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
        // The comma is optional here: without one the next round tries to read another element
        // from where the cursor stands.
        if (*cursor == ',')
            ++cursor;
    }
    return true;
}

inline bool isIdentBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The identifier text between "<" and ">" as written, unfolded, without
// blanks at its ends.
QByteArray identifierText(QByteArrayView raw)
{
    raw = raw.trimmed();
    QByteArray id;
    id.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\r')
            continue;
        // A line break goes together with the blanks that follow it, so an identifier folded in
        // the middle joins up again: "ab", CR, LF, space, "cd" gives "abcd". Blanks that follow no
        // line break are kept.
        if (c == '\n') {
            while (i + 1 < raw.size() && (raw[i + 1] == ' ' || raw[i + 1] == '\t'))
                ++i;
            continue;
        }
        id += c;
    }
    return id;
}

// Reads the identifiers of a field in order. Identifiers stand in angle
// brackets; their text is kept as written (an identifier without "@", with
// two of them or with a domain literal included), and anything between them
// is skipped. Only a field without any "<" is read as bare words: with
// bareWordsNeedAt, only words holding an "@" count ("abc@def"); otherwise
// every word does. One pass, whatever the input.
template<typename Add>
bool readIdentifiers(const char *&cursor, const char *end, bool isCRLF, bool bareWordsNeedAt,
                     Add add)
{
    // Turns false when text between identifiers is skipped, a bracket is not closed or a pair is
    // empty. Bare words never change it, even those dropped for lack of an "@".
    bool clean = true;
    // Decided once for the whole field, so a single "<" anywhere turns bare words into skipped
    // text. The test for an empty range comes first to keep memchr from being given a null
    // pointer.
    const bool bracketed = cursor != end && memchr(cursor, '<', end - cursor) != nullptr;
    while (cursor != end) {
        eatCFWS(cursor, end, isCRLF);
        if (cursor == end)
            break;
        if (!bracketed) {
            const char *word = cursor;
            while (cursor != end && !isIdentBlank(*cursor) && *cursor != '(' && *cursor != ',')
                ++cursor;
            const QByteArrayView text(word, cursor - word);
            if (!text.isEmpty() && (!bareWordsNeedAt || text.contains('@')))
                add(text.toByteArray());
            else if (text.isEmpty() && cursor != end)
                ++cursor; // a stray "," or an unclosed "("
            continue;
        }
        if (*cursor != '<') {
            // Text between identifiers ("junk", a phrase of an old reader).
            if (*cursor != ',')
                clean = false;
            while (cursor != end && *cursor != '<')
                ++cursor;
            continue;
        }
        const char *open = ++cursor;
        // Stopping at a second "<" as well as at ">" keeps an unclosed identifier from swallowing
        // the next one.
        while (cursor != end && *cursor != '>' && *cursor != '<')
            ++cursor;
        if (cursor == end || *cursor == '<') {
            // Never closed: the identifier runs to the next blank.
            clean = false;
            // For "<a@b <c@d>" the cursor stands at the second "<" while stop ends after "a@b".
            // That text is added, and the next round reads "c@d" from the cursor as usual.
            const char *stop = open;
            while (stop != cursor && !isIdentBlank(*stop))
                ++stop;
            const QByteArray id = identifierText(QByteArrayView(open, stop - open));
            if (!id.isEmpty())
                add(id);
            continue;
        }
        const QByteArray id = identifierText(QByteArrayView(open, cursor - open));
        ++cursor;
        if (id.isEmpty())
            clean = false;
        else
            add(id);
    }
    return clean;
}

// One identifier given by the caller, with or without its angle brackets.
QByteArray givenIdentifier(const QByteArray &id)
{
    QByteArray result;
    const QByteArray text = id.trimmed();
    const char *cursor = text.constData();
    int count = 0;
    // The reader's own result is ignored and only the count decides: "junk <a@b>" gives "a@b",
    // while "a b" holds two bare words and is refused. Words need no "@" here.
    readIdentifiers(cursor, cursor + text.size(), false, false, [&](const QByteArray &found) {
        if (count++ == 0)
            result = found;
    });
    if (count != 1)
        result.clear();
    if (result.isEmpty()) {
        qCWarning(QUELM_LOG).nospace()
            << "\"" << id.constData() << "\" is not a message identifier (expected one "
            << "local@domain, optionally in angle brackets)";
    }
    return result;
}

QByteArray withIntro(const Base *header, bool withHeaderType)
{
    return withHeaderType ? header->typeIntro() : QByteArray();
}

} // namespace

namespace Generics {

// --- PhraseList ---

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
        // Each phrase is encoded by itself, so the separating commas stay outside the encoded
        // words and the list can be split again when read.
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
    // Cleared before reading, so a failed parse leaves just the phrases that came before the bad
    // one.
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

// --- DotAtom ---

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
    // The view points into the caller's buffer, hence the copy. Storing only after success is what
    // preserves the old value on failure.
    d->dotAtom = dotAtom.toByteArray();
    eatCFWS(cursor, end, isCRLF);
    if (cursor != end)
        QUELM_TOKENIZER_WARNING
            << "trailing garbage after dot-atom in header allowing only a single dot-atom!";
    return true;
}

// --- Ident ---

Ident::Ident() : Structured(new IdentPrivate) { }

Ident::Ident(IdentPrivate *dd) : Structured(dd) { }

Ident::~Ident() = default;

QByteArray Ident::as7BitString(bool withHeaderType) const
{
    if (isEmpty())
        return {};
    Q_D(const Ident);
    QByteArray result = withIntro(this, withHeaderType);
    for (const QByteArray &id : d->msgIdList) {
        result += '<';
        result += id;
        result += "> ";
    }
    // Drops the space after the last ">". The list is known not to be empty here, so it cannot cut
    // into the field name.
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
    // Bare words must hold an "@" here, so a field of plain prose without brackets yields no
    // identifiers, yet still returns true.
    return readIdentifiers(cursor, end, isCRLF, true,
                           [&](const QByteArray &id) { d->msgIdList.append(id); });
}

QList<QByteArray> Ident::identifiers() const
{
    Q_D(const Ident);
    return d->msgIdList;
}

bool Ident::appendIdentifier(const QByteArray &id)
{
    Q_D(Ident);
    const QByteArray given = givenIdentifier(id);
    // An empty result stands for refusal, since the reader never passes on an empty identifier.
    // The list is then left as it was.
    if (given.isEmpty())
        return false;
    d->msgIdList.append(given);
    return true;
}

void Ident::fromIdent(const Ident *other)
{
    Q_D(Ident);
    if (!other || other == this)
        return;
    // Replaces the present list rather than adding to it. A null other, or the header itself,
    // changes nothing.
    d->encCS = other->d_func()->encCS;
    d->msgIdList = other->d_func()->msgIdList;
}

// --- SingleIdent ---

SingleIdent::SingleIdent() : Structured(new SingleIdentPrivate) { }

SingleIdent::SingleIdent(SingleIdentPrivate *dd) : Structured(dd) { }

SingleIdent::~SingleIdent() = default;

QByteArray SingleIdent::as7BitString(bool withHeaderType) const
{
    if (isEmpty())
        return {};
    Q_D(const SingleIdent);
    return withIntro(this, withHeaderType) + '<' + d->msgId + '>';
}

bool SingleIdent::isEmpty() const
{
    Q_D(const SingleIdent);
    return d->msgId.isEmpty();
}

bool SingleIdent::parse(const char *&cursor, const char *end, bool isCRLF)
{
    Q_D(SingleIdent);
    d->msgId.clear();
    int count = 0;
    const bool clean = readIdentifiers(cursor, end, isCRLF, false, [&](const QByteArray &id) {
        // Later identifiers are counted but not stored: "<a@b> <c@d>" keeps "a@b" and returns
        // false because count is 2.
        if (count++ == 0)
            d->msgId = id;
    });
    return clean && count == 1;
}

QByteArray SingleIdent::identifier() const
{
    Q_D(const SingleIdent);
    return d->msgId;
}

bool SingleIdent::setIdentifier(const QByteArray &id)
{
    Q_D(SingleIdent);
    // Assigned before the check, so a refused id also wipes the previous identifier, unlike
    // appendIdentifier(), which keeps what it had.
    d->msgId = givenIdentifier(id);
    return !d->msgId.isEmpty();
}

} // namespace Generics

// --- The concrete classes ---

QUELM_DEFINE_HEADER(Keywords, Generics::PhraseList, Generics::PhraseListPrivate, "Keywords")
QUELM_DEFINE_HEADER(MIMEVersion, Generics::DotAtom, Generics::DotAtomPrivate, "MIME-Version")
QUELM_DEFINE_HEADER(InReplyTo, Generics::Ident, Generics::IdentPrivate, "In-Reply-To")
QUELM_DEFINE_HEADER(References, Generics::Ident, Generics::IdentPrivate, "References")
QUELM_DEFINE_HEADER(MessageID, Generics::SingleIdent, MessageIDPrivate, "Message-ID")
QUELM_DEFINE_HEADER(Supersedes, Generics::SingleIdent, Generics::SingleIdentPrivate, "Supersedes")
QUELM_DEFINE_HEADER(ContentID, Generics::SingleIdent, ContentIDPrivate, "Content-ID")

// --- MessageID ---

void MessageID::generate(const QByteArray &fqdn)
{
    // A new identifier must be a valid address form, which reading does not
    // require of the identifiers it meets.
    const QByteArray id = '<' + makeUniqueId() + '@' + fqdn + '>';
    const char *cursor = id.constData();
    const char *end = cursor + id.size();
    Types::AddrSpec addrSpec;
    // setIdentifier() alone would accept a malformed domain, as it keeps identifiers as written.
    // The cursor must also reach the end, or an fqdn with text after a valid address would pass.
    if (!parseAngleAddr(cursor, end, addrSpec, false) || cursor != end) {
        qCWarning(QUELM_LOG).nospace()
            << "Cannot make a message identifier for the domain \"" << fqdn.constData() << "\"";
        Q_D(MessageID);
        // Emptied so that a failed call does not leave an earlier identifier in place as if it
        // were the new one.
        d->msgId.clear();
        return;
    }
    setIdentifier(id);
}

// --- ContentID ---

ContentID::ContentID(ContentIDPrivate *dd) : SingleIdent(dd) { }

bool ContentID::parse(const char *&cursor, const char *end, bool isCRLF)
{
    // Identifiers without a domain are read as written, as for every
    // identifier header.
    return SingleIdent::parse(cursor, end, isCRLF);
}

} // namespace Headers
} // namespace Quelm
