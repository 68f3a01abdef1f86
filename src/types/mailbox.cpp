#include "mailbox.h"
#include "mailbox_p.h"

#include "addressparsing_p.h"
#include "charclasses_p.h"
#include "encodedwords_p.h"
#include "logging_p.h"
#include "parameters_p.h"
#include "tarnel_p.h"
#include "transferencoding.h"

#include <QUrl>

#include <algorithm>

namespace Quelm {
namespace Types {

namespace {

// Characters that may stand unquoted in a local part: the atom characters
// and ".". Everything else (SP, the specials, controls, U+0080 and up)
// makes the local part a quoted string.
bool isPlainLocalPartChar(QChar c)
{
    const char16_t u = c.unicode();
    return HeaderParsing::atomChars.contains(u) || u == '.';
}

// Whether the words of name, unquoted, read back as exactly name: a phrase
// keeps one space between words and drops all other white space.
bool readsBackAsPhrase(QByteArrayView name)
{
    if (name.startsWith(' ') || name.endsWith(' ') || name.contains("  "))
        return false;
    for (char c : name) {
        if (uchar(c) < 0x20 || uchar(c) == 0x7F)
            return false;
    }
    return true;
}

// text between open and close, with a backslash before every backslash and
// delimiter. Line breaks are written as spaces: raw, they would end the
// header line.
void appendDelimited(QString &out, const QString &text, char16_t open, char16_t close)
{
    out.reserve(out.size() + text.size() + 2);
    out += QChar(open);
    for (QChar c : text) {
        if (c == u'\\' || c == QChar(open) || c == QChar(close))
            out += u'\\';
        out += (c == u'\r' || c == u'\n') ? QChar(u' ') : c;
    }
    out += QChar(close);
}

// shownDomain is domain itself, or its Unicode form for display.
QString joinAddrSpec(const QString &localPart, const QString &domain, const QString &shownDomain)
{
    QString s;
    // "." never forces quotes, wherever it stands.
    if (std::all_of(localPart.cbegin(), localPart.cend(), isPlainLocalPartChar))
        s = localPart;
    else
        appendDelimited(s, localPart, u'"', u'"');
    if (!domain.isEmpty()) {
        s += u'@';
        // A domain that is no dot-atom was a domain literal; without its
        // brackets it would not read back.
        if (std::all_of(domain.cbegin(), domain.cend(), isPlainLocalPartChar))
            s += shownDomain;
        else
            appendDelimited(s, shownDomain, u'[', u']');
    }
    return s;
}

} // namespace

QString removeBidiOverrides(const QString &text)
{
    // They could make a name display misleadingly, e.g. reversed.
    const auto isOverride = [](QChar c) {
        const char16_t u = c.unicode();
        return u == 0x202A || u == 0x202B || u == 0x202D || u == 0x202E;
    };
    if (std::none_of(text.cbegin(), text.cend(), isOverride))
        return text;
    QString cleaned = text;
    cleaned.removeIf(isOverride);
    return cleaned;
}

QString AddrSpec::asString() const
{
    return joinAddrSpec(localPart, domain, domain);
}

QString AddrSpec::asPrettyString() const
{
    if (domain.contains(QLatin1String("xn--")))
        return joinAddrSpec(localPart, domain, QUrl::fromAce(domain.toLatin1()));
    return asString();
}

bool AddrSpec::isEmpty() const
{
    return localPart.isEmpty() && domain.isEmpty();
}

Mailbox::Mailbox() : d(new MailboxPrivate) { }

Mailbox::Mailbox(const Mailbox &other) = default;
Mailbox::Mailbox(Mailbox &&other) noexcept = default;
Mailbox &Mailbox::operator=(const Mailbox &other) = default;
Mailbox &Mailbox::operator=(Mailbox &&other) noexcept = default;
Mailbox::~Mailbox() = default;

QString Mailbox::name() const
{
    return d->displayName;
}

bool Mailbox::hasName() const
{
    return !d->displayName.isEmpty();
}

void Mailbox::setName(const QString &name)
{
    d->displayName = removeBidiOverrides(name);
}

void Mailbox::setNameFrom7Bit(const QByteArray &name, const QByteArray &defaultCharset)
{
    QByteArray usedCharset;
    setName(Tarnel::decodeRFC2047String(name, &usedCharset, defaultCharset, Tarnel::NoOption));
}

AddrSpec Mailbox::addrSpec() const
{
    return d->addrSpec;
}

bool Mailbox::hasAddress() const
{
    return !d->addrSpec.isEmpty();
}

void Mailbox::setAddress(const AddrSpec &addr)
{
    d->addrSpec.localPart = addr.localPart;
    d->addrSpec.domain = addr.domain;
}

bool Mailbox::setAddress(const QByteArray &addr)
{
    AddrSpec addrSpec;
    if (!HeaderParsing::parseAngleOrBareAddress(addr, addrSpec)) {
        qCWarning(QUELM_LOG).nospace()
            << "\"" << addr.constData()
            << "\" is not an e-mail address (expected name@domain, optionally in angle brackets)";
        return false;
    }
    setAddress(addrSpec);
    return true;
}

QByteArray Mailbox::address() const
{
    if (d->addrSpec.isEmpty())
        return QByteArray();
    // An address beyond ASCII is an RFC 6532 address, written in UTF-8 as
    // it is read.
    return d->addrSpec.asString().toUtf8();
}

QByteArray phraseAs7Bit(const QString &text, const QByteArray &charset)
{
    // A line break would end the header line (and could start a forged
    // field): it is written as a space, as unfolding would read it anyway.
    QString name = text;
    if (name.contains(u'\n') || name.contains(u'\r')) {
        name.replace(u'\r', u' ');
        name.replace(u'\n', u' ');
    }
    // Text that looks like an encoded word would be decoded when read back,
    // so it goes into a real one.
    if (isUsAscii(name) && !name.contains(QLatin1String("=?"))) {
        QByteArray rv = name.toLatin1();
        quoteSpecials(rv, !readsBackAsPhrase(rv));
        return rv;
    }
    return encodeRFC2047String(name, charset, true);
}

QByteArray Mailbox::as7BitString(const QByteArray &encCharset) const
{
    if (!hasName())
        return address();
    QByteArray rv = phraseAs7Bit(d->displayName, encCharset);
    // A name without address is written with the empty address "<>": a name
    // alone would read back as an address, or as nothing.
    rv += " <";
    rv += address();
    rv += '>';
    return rv;
}

QString Mailbox::prettyAddress(Quoting quoting) const
{
    if (!hasName())
        return QString::fromUtf8(address());
    QString rv = d->displayName;
    if (quoting != NoQuoting)
        quoteSpecials(rv, quoting == AlwaysQuote);
    if (hasAddress()) {
        rv += QLatin1String(" <");
        rv += QString::fromUtf8(address());
        rv += u'>';
    }
    return rv;
}

void Mailbox::fromUnicodeString(QStringView s)
{
    from7BitString(encodeRFC2047Sentence(s, QByteArrayLiteral("utf-8")));
}

void Mailbox::from7BitString(QByteArrayView s)
{
    const char *cursor = s.data();
    HeaderParsing::parseMailbox(cursor, cursor + s.size(), *this, false);
}

QString Mailbox::listToUnicodeString(const QList<Mailbox> &list)
{
    QString rv;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            rv += QLatin1String(", ");
        rv += list.at(i).prettyAddress(NoQuoting);
    }
    return rv;
}

QList<Mailbox> Mailbox::listFromUnicodeString(QStringView s)
{
    return listFrom7BitString(encodeRFC2047Sentence(s, QByteArrayLiteral("utf-8")));
}

QList<Mailbox> Mailbox::listFrom7BitString(QByteArrayView s)
{
    // Every mailbox that can be read is kept, also when some member cannot.
    QList<Address> addresses;
    const char *cursor = s.data();
    HeaderParsing::parseAddressList(cursor, cursor + s.size(), addresses, false);
    QList<Mailbox> rv;
    for (const Address &a : std::as_const(addresses))
        rv += a.mailboxList;
    return rv;
}

} // namespace Types
} // namespace Quelm
