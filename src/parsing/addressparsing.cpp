/*
 * Parses the address syntax of mail headers from the outside in: a list consists of addresses, an
 * address is a mailbox or a group, and a mailbox holds an address specification, bare or in angle
 * brackets. The parsers share one cursor, which each moves forward past what it has read. They
 * return false on a syntax error and then leave the cursor wherever they stopped, so a caller that
 * wants to try another form has to save the start and go back to it. White space and comments
 * between tokens are skipped with eatCFWS(), except where a comment may hold the display name.
 */
#include "addressparsing.h"
#include "addressparsing_p.h"

#include "headerparsing_p.h"
#include "logging_p.h"
#include "mailbox_p.h"

// Every parser here is a loop over the input; none recurses, so deeply
// nested or very long input costs time in proportion to its length only.

namespace Quelm {
namespace HeaderParsing {

namespace {

// After a bare address or an angle address: an optional comment that
// supplies the display name. False when a comment starts but does not close.
bool parseTrailingComment(const char *&cursor, const char *end, QString &name, bool isCRLF)
{
    // White space is skipped by hand because eatCFWS() would also swallow the comment, and the
    // name with it.
    while (cursor != end
           && (*cursor == ' ' || *cursor == '\t' || *cursor == '\r' || *cursor == '\n'))
        ++cursor;
    if (cursor == end || *cursor != '(')
        return true;
    ++cursor;
    return parseComment(cursor, end, name, isCRLF, true);
}

// One pair of double quotes around the whole name is dropped: a comment
// such as ("John Doe") carries them literally.
QString unquotedName(const QString &name)
{
    // The size test keeps a lone quote, which both starts and ends the name, from being taken for
    // a pair.
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        return name.mid(1, name.size() - 2);
    return name;
}

} // namespace

bool parseAddrSpec(const char *&cursor, const char *end, Types::AddrSpec &result, bool isCRLF)
{
    // Atoms and dots that follow each other directly are collected as one
    // span and converted at once; the usual local part needs no appending.
    QString localPart;
    // The pending span of input, from run up to runEnd; both are null when nothing is pending.
    const char *run = nullptr;
    const char *runEnd = nullptr;
    const auto flushRun = [&] {
        if (run != runEnd)
            localPart += QLatin1String(run, runEnd - run);
        run = runEnd = nullptr;
    };
    // Extends the span when the new piece starts exactly where it ends, and otherwise flushes it
    // and starts another. "john.doe" is one span of 8 bytes; "john . doe" makes three, and since
    // the spaces lie between spans the result is "john.doe" too.
    const auto addToRun = [&](const char *from, const char *to) {
        if (from != runEnd) {
            flushRun();
            run = from;
        }
        runEnd = to;
    };

    while (cursor != end) {
        eatCFWS(cursor, end, isCRLF);
        if (cursor == end)
            return false;
        switch (*cursor) {
        case '"':
            // Pending atoms must go in before the quoted text, or the local part would come out in
            // the wrong order.
            flushRun();
            ++cursor;
            if (!parseGenericQuotedString(cursor, end, localPart, isCRLF, '"', '"'))
                return false;
            break;
        case '.':
            addToRun(cursor, cursor + 1);
            ++cursor;
            break;
        case '@': {
            flushRun();
            ++cursor;
            QString domain;
            if (!parseDomain(cursor, end, domain, isCRLF))
                return false;
            // result is assigned only once the domain has been read, so a failed parse leaves it
            // unchanged.
            result.localPart = localPart;
            result.domain = domain;
            return true;
        }
        default: {
            QByteArrayView atom;
            if (!parseAtom(cursor, end, atom, false))
                return false;
            addToRun(atom.data(), atom.data() + atom.size());
            break;
        }
        }
    }
    // The input ended without an "@", as with a plain "joe".
    return false;
}

bool parseDomain(const char *&cursor, const char *end, QString &result, bool isCRLF)
{
    eatCFWS(cursor, end, isCRLF);
    if (cursor == end)
        return false;

    if (*cursor == '[') {
        ++cursor;
        QString literal;
        // An inner "[" is kept as text; the literal ends at the first "]".
        for (;;) {
            if (cursor == end || !parseGenericQuotedString(cursor, end, literal, isCRLF, '[', ']'))
                return false;
            // The character before the cursor is the delimiter that ended the call. For "[a[b]"
            // the first call stops at the inner "[" with "a", the second at "]", and the literal
            // is "a[b".
            if (cursor[-1] == ']')
                break;
            literal += u'[';
        }
        result = literal;
        return true;
    }

    QByteArrayView atoms;
    if (!parseDotAtom(cursor, end, atoms, isCRLF))
        return false;
    // The domain is measured from the first atom to the cursor, so stepping over a trailing dot is
    // enough to include it: "example.org." keeps all 12 characters.
    const char *start = atoms.data();
    if (cursor != end && *cursor == '.')
        ++cursor; // a trailing dot belongs to the domain
    result = QString::fromLatin1(start, cursor - start);
    return true;
}

// Skips an obsolete source route up to and including its colon and discards the domains. In
// "<@a,@b:joe@c>" it starts at the first "@" and leaves the cursor at "joe". Empty entries and a
// missing comma between domains are accepted.
bool parseObsRoute(const char *&cursor, const char *end, bool isCRLF)
{
    for (;;) {
        if (cursor == end)
            return false;
        eatCFWS(cursor, end, isCRLF);
        if (cursor == end)
            return false;
        switch (*cursor) {
        case ',':
            ++cursor;
            break;
        case ':':
            ++cursor;
            return true;
        case '@': {
            ++cursor;
            QString domain;
            if (!parseDomain(cursor, end, domain, isCRLF))
                return false;
            eatCFWS(cursor, end, isCRLF);
            if (cursor == end)
                return false;
            if (*cursor == ':') {
                ++cursor;
                return true;
            }
            if (*cursor == ',')
                ++cursor;
            break;
        }
        default:
            return false;
        }
    }
}

bool parseAngleAddr(const char *&cursor, const char *end, Types::AddrSpec &result, bool isCRLF)
{
    eatCFWS(cursor, end, isCRLF);
    if (cursor == end || *cursor != '<')
        return false;
    ++cursor;
    eatCFWS(cursor, end, isCRLF);
    if (cursor == end)
        return false;

    // An address specification cannot start with a comma, and a leading "@" is taken for a route,
    // so either one selects the route parser.
    if (*cursor == '@' || *cursor == ',') {
        QUELM_TOKENIZER_WARNING << "obsolete source route found! ignoring.";
        if (!parseObsRoute(cursor, end, isCRLF) || cursor == end)
            return false;
    }

    // Read into a local first, so that result changes only when the closing ">" is there as well.
    Types::AddrSpec addrSpec;
    if (!parseAddrSpec(cursor, end, addrSpec, isCRLF))
        return false;
    eatCFWS(cursor, end, isCRLF);
    if (cursor == end || *cursor != '>')
        return false;
    ++cursor;
    result = addrSpec;
    return true;
}

// Tries the angle form first, then the bare one from the beginning again. Text after the address
// is not examined, so true means only that the text starts with an address.
bool parseAngleOrBareAddress(QByteArrayView text, Types::AddrSpec &result)
{
    const char *begin = text.data();
    const char *end = begin + text.size();
    const char *cursor = begin;
    if (parseAngleAddr(cursor, end, result, false))
        return true;
    cursor = begin;
    return parseAddrSpec(cursor, end, result, false);
}

// Tries the bare address first, then a phrase with an angle address, then an angle address alone.
// On failure result may already hold an address, so callers should pass a fresh Mailbox, as those
// here do.
bool parseMailbox(const char *&cursor, const char *end, Types::Mailbox &result, bool isCRLF)
{
    eatCFWS(cursor, end, isCRLF);
    if (cursor == end)
        return false;
    const char *start = cursor;

    Types::AddrSpec addrSpec;
    if (parseAddrSpec(cursor, end, addrSpec, isCRLF)) {
        // A bare address; a comment after it may give the name.
        result.setAddress(addrSpec);
        QString comment;
        if (!parseTrailingComment(cursor, end, comment, isCRLF))
            return false;
        result.setName(unquotedName(comment));
        return true;
    }

    cursor = start;
    QString name;
    const bool hasPhrase = parsePhrase(cursor, end, name, isCRLF);
    if (hasPhrase) {
        eatCFWS(cursor, end, isCRLF);
        if (cursor == end)
            return false;
    } else {
        cursor = start;
    }

    if (!parseAngleAddr(cursor, end, addrSpec, isCRLF))
        return false;
    if (!hasPhrase && !parseTrailingComment(cursor, end, name, isCRLF))
        return false;

    result.setName(unquotedName(name));
    result.setAddress(addrSpec);
    return true;
}

// Reads a display name, a colon and members up to the required ";". Input that ends before it
// fails, even when members were read, and leaves them in result.
bool parseGroup(const char *&cursor, const char *end, Types::Address &result, bool isCRLF)
{
    eatCFWS(cursor, end, isCRLF);
    if (cursor == end)
        return false;
    QString name;
    if (!parsePhrase(cursor, end, name, isCRLF))
        return false;
    eatCFWS(cursor, end, isCRLF);
    if (cursor == end || *cursor != ':')
        return false;
    result.displayName = Types::removeBidiOverrides(name);
    ++cursor;

    for (;;) {
        // Empty members (runs of commas) are skipped.
        for (;;) {
            eatCFWS(cursor, end, isCRLF);
            if (cursor == end)
                return false;
            if (*cursor != ',')
                break;
            ++cursor;
        }
        // Also the way out for a group without members, such as "undisclosed-recipients:;", and
        // for one with a comma before the ";".
        if (*cursor == ';') {
            ++cursor;
            return true;
        }

        Types::Mailbox member;
        if (!parseMailbox(cursor, end, member, isCRLF))
            return false;
        result.mailboxList.append(member);

        eatCFWS(cursor, end, isCRLF);
        if (cursor == end)
            return false;
        if (*cursor == ';') {
            ++cursor;
            return true;
        }
        // The comma is optional here: without it the next round simply starts at the following
        // member.
        if (*cursor == ',')
            ++cursor;
    }
}

bool parseAddress(const char *&cursor, const char *end, Types::Address &result, bool isCRLF)
{
    eatCFWS(cursor, end, isCRLF);
    if (cursor == end)
        return false;
    const char *start = cursor;

    Types::Mailbox mailbox;
    if (parseMailbox(cursor, end, mailbox, isCRLF)) {
        result.displayName.clear();
        result.mailboxList.append(mailbox);
        return true;
    }

    cursor = start;
    // A separate object keeps the name and members of a group that fails halfway out of result.
    Types::Address group;
    if (!parseGroup(cursor, end, group, isCRLF))
        return false;
    result.displayName = group.displayName;
    result.mailboxList += group.mailboxList;
    return true;
}

// Appends each address as it is read, so after a failure result still holds those before the
// faulty one. Empty input, or only separators and comments, succeeds without adding anything.
bool parseAddressList(const char *&cursor, const char *end, QList<Types::Address> &result,
                      bool isCRLF)
{
    while (cursor != end) {
        // Separators, also stray ";", between addresses.
        for (;;) {
            eatCFWS(cursor, end, isCRLF);
            if (cursor == end)
                return true;
            if (*cursor != ',' && *cursor != ';')
                break;
            ++cursor;
        }

        Types::Address address;
        if (!parseAddress(cursor, end, address, isCRLF))
            return false;
        result.append(std::move(address));

        eatCFWS(cursor, end, isCRLF);
        if (cursor == end)
            return true;
        // A ";" here needs no handling, as the separator loop of the next round skips it.
        if (*cursor == ',')
            ++cursor;
    }
    return true;
}

} // namespace HeaderParsing
} // namespace Quelm
