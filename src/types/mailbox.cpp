#include "mailbox.h"
#include "mailbox_p.h"

#include <QUrl>

namespace Quelm {
namespace Types {

namespace {

// Characters that may stand unquoted in a local part: the atom characters
// and ".". Everything else (SP, the specials, controls, U+0080 and up)
// makes the local part a quoted string.
bool isPlainLocalPartChar(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x21 || u > 0x7E)
        return false;
    switch (u) {
    case '(':
    case ')':
    case '<':
    case '>':
    case '[':
    case ']':
    case ':':
    case ';':
    case '@':
    case '\\':
    case ',':
    case '"':
        return false;
    default:
        return true;
    }
}

QString localPartAsString(const QString &localPart)
{
    bool needsQuotes = false;
    qsizetype escapes = 0;
    for (QChar c : localPart) {
        if (!isPlainLocalPartChar(c)) {
            needsQuotes = true;
            if (c == u'\\' || c == u'"')
                ++escapes;
        }
    }
    if (!needsQuotes)
        return localPart;
    QString quoted;
    quoted.reserve(localPart.size() + escapes + 2);
    quoted += u'"';
    for (QChar c : localPart) {
        if (c == u'\\' || c == u'"')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

QString joinAddrSpec(const QString &localPart, const QString &domain)
{
    QString s = localPartAsString(localPart);
    if (!domain.isEmpty()) {
        s += u'@';
        s += domain;
    }
    return s;
}

} // namespace

QString removeBidiOverrides(const QString &text)
{
    // They could make a name display misleadingly, e.g. reversed.
    QString cleaned = text;
    cleaned.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u == 0x202A || u == 0x202B || u == 0x202D || u == 0x202E;
    });
    return cleaned;
}

QString AddrSpec::asString() const
{
    return joinAddrSpec(localPart, domain);
}

QString AddrSpec::asPrettyString() const
{
    if (domain.contains(QLatin1String("xn--")))
        return joinAddrSpec(localPart, QUrl::fromAce(domain.toLatin1()));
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

QByteArray Mailbox::address() const
{
    if (d->addrSpec.isEmpty())
        return QByteArray();
    return d->addrSpec.asString().toLatin1();
}

} // namespace Types
} // namespace Quelm
