#include "addressparsing.h"
#include "addressparsing_p.h"

#include "headertext_p.h"
#include "logging_p.h"
#include "mailbox_p.h"
#include "scanner_p.h"

#include <cstring>

// Every parser here is a loop over the input; none recurses, so deeply
// nested or very long input costs time in proportion to its length only.

namespace Quelm {
namespace HeaderParsing {

namespace {

// After a bare address or an angle address: an optional comment that
// supplies the display name. False when a comment starts but does not close.
bool parseTrailingComment(const char *&cursor, const char *end, QString &name, bool isCRLF)
{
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
    if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
        return name.mid(1, name.size() - 2);
    return name;
}

} // namespace

namespace {

// The local part of an address, piece by piece, up to the first byte that
// starts no piece (normally the "@"). Pieces are joined with nothing between
// them; spaced is set when white space or a comment stood between two. False
// when a quoted string does not close; any tells whether a piece was read.
bool readLocalPart(const char *&cursor, const char *end, QString &localPart, bool &spaced,
                   bool &any, bool isCRLF, bool stopAtBlank = false)
{
    // Atoms and dots that follow each other directly are collected as one
    // span and converted at once; the usual local part needs no appending.
    const char *run = nullptr;
    const char *runEnd = nullptr;
    const auto flushRun = [&] {
        if (run != runEnd)
            appendHeaderText(localPart, QByteArrayView(run, runEnd - run));
        run = runEnd = nullptr;
    };
    const auto addToRun = [&](const char *from, const char *to) {
        if (from != runEnd) {
            flushRun();
            run = from;
        }
        runEnd = to;
    };

    any = false;
    spaced = false;
    while (cursor != end) {
        const char *before = cursor;
        eatCFWS(cursor, end, isCRLF);
        if (cursor == end) {
            cursor = before;
            break;
        }
        const bool blankBefore = cursor != before;
        if (blankBefore && any && stopAtBlank) {
            cursor = before;
            break;
        }
        if (*cursor == '"') {
            flushRun();
            ++cursor;
            if (!parseGenericQuotedString(cursor, end, localPart, isCRLF, '"', '"'))
                return false;
        } else if (*cursor == '.') {
            addToRun(cursor, cursor + 1);
            ++cursor;
        } else {
            // Bytes from 0x80 up are taken: RFC 6532 allows UTF-8 here.
            QByteArrayView atom;
            if (!parseAtom(cursor, end, atom, true)) {
                cursor = before;
                break;
            }
            addToRun(atom.data(), atom.data() + atom.size());
        }
        if (any && blankBefore)
            spaced = true;
        any = true;
    }
    flushRun();
    return true;
}

} // namespace

bool parseAddrSpec(const char *&cursor, const char *end, Types::AddrSpec &result, bool isCRLF)
{
    QString localPart;
    bool spaced = false;
    bool any = false;
    if (!readLocalPart(cursor, end, localPart, spaced, any, isCRLF))
        return false;
    eatCFWS(cursor, end, isCRLF);
    if (cursor == end || *cursor != '@')
        return false;
    ++cursor;
    QString domain;
    if (!parseDomain(cursor, end, domain, isCRLF))
        return false;
    result.localPart = localPart;
    result.domain = domain;
    return true;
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
            if (cursor[-1] == ']')
                break;
            literal += u'[';
        }
        result = literal;
        return true;
    }

    QByteArrayView atoms;
    if (!parseDotAtom(cursor, end, atoms, isCRLF, true))
        return false;
    const char *start = atoms.data();
    if (cursor != end && *cursor == '.')
        ++cursor; // a trailing dot belongs to the domain
    result = headerText(QByteArrayView(start, cursor - start));
    return true;
}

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

    if (*cursor == '@' || *cursor == ',') {
        QUELM_TOKENIZER_WARNING << "obsolete source route found! ignoring.";
        if (!parseObsRoute(cursor, end, isCRLF) || cursor == end)
            return false;
    }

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

namespace {

// What careful readers accept after a phrase where no address could be read:
// "<>" (an empty address; bounces carry it with a name) and "<" local part
// ">" without a domain. result is written only on success.
bool parseLenientAngleAddr(const char *&cursor, const char *end, Types::AddrSpec &result,
                           bool isCRLF)
{
    if (cursor == end || *cursor != '<')
        return false;
    ++cursor;
    eatCFWS(cursor, end, isCRLF);
    const char *const inside = cursor;
    QString localPart;
    bool spaced = false;
    bool any = false;
    if (readLocalPart(cursor, end, localPart, spaced, any, isCRLF)) {
        eatCFWS(cursor, end, isCRLF);
        if (cursor != end && *cursor == '>') {
            ++cursor;
            result = Types::AddrSpec { localPart, QString() };
            return true;
        }
    }

    // Anything else between the brackets that ends in "@" and a domain
    // ("<Undisclosed-Recipient:@example.com;>"): the text before the last "@"
    // is the local part as written.
    const char *close = static_cast<const char *>(memchr(inside, '>', end - inside));
    if (!close || memchr(inside, '<', close - inside))
        return false;
    const QByteArrayView text = QByteArrayView(inside, close - inside);
    const qsizetype at = text.lastIndexOf('@');
    if (at <= 0)
        return false;
    const char *domainCursor = inside + at + 1;
    QString domain;
    if (!parseDomain(domainCursor, close, domain, isCRLF))
        return false;
    result = Types::AddrSpec { headerText(text.first(at).trimmed()), domain };
    cursor = close + 1;
    return true;
}

} // namespace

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
    if (hasPhrase)
        eatCFWS(cursor, end, isCRLF);
    else
        cursor = start;

    const char *angle = cursor;
    if (cursor != end
        && (parseAngleAddr(cursor, end, addrSpec, isCRLF)
            || parseLenientAngleAddr(cursor = angle, end, addrSpec, isCRLF))) {
        if (!hasPhrase && !parseTrailingComment(cursor, end, name, isCRLF))
            return false;
        result.setName(unquotedName(name));
        result.setAddress(addrSpec);
        return true;
    }

    // A single word without "@" where an address stands: a local address
    // ("info-metamail"), kept as its local part. A word that holds an "@" in
    // a quoted piece may have a phrase after it: the VMS form
    // IN%"user@host" "Name".
    cursor = start;
    QString localPart;
    bool spaced = false;
    bool any = false;
    if (!readLocalPart(cursor, end, localPart, spaced, any, isCRLF, true) || !any)
        return false;
    QString comment;
    if (!parseTrailingComment(cursor, end, comment, isCRLF))
        return false;
    const char *after = cursor;
    eatCFWS(cursor, end, isCRLF);
    const auto atMemberEnd = [&] { return cursor == end || *cursor == ',' || *cursor == ';'; };
    if (!atMemberEnd()) {
        if (!localPart.contains(u'@') || !comment.isEmpty()
            || !parsePhrase(cursor, end, comment, isCRLF))
            return false;
        after = cursor;
        eatCFWS(cursor, end, isCRLF);
        if (!atMemberEnd())
            return false;
    }
    cursor = after;
    result.setAddress(Types::AddrSpec { localPart, QString() });
    result.setName(unquotedName(comment));
    return true;
}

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

    // A group that the input ends before its ";" keeps the members read:
    // "undisclosed-recipients:" is a common way to write an empty group.
    for (;;) {
        // Empty members (runs of commas) are skipped.
        for (;;) {
            eatCFWS(cursor, end, isCRLF);
            if (cursor == end)
                return true;
            if (*cursor != ',')
                break;
            ++cursor;
        }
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
            return true;
        if (*cursor == ';') {
            ++cursor;
            return true;
        }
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
    Types::Address group;
    if (!parseGroup(cursor, end, group, isCRLF))
        return false;
    result.displayName = group.displayName;
    result.mailboxList += group.mailboxList;
    return true;
}

namespace {

// Where a list member that could not be read ends: at the next comma outside
// quoted strings and comments, or at end. Once a quote or comment is found
// that never closes, commas are taken as they come (plain is set), so the
// members after it are still found and no text is scanned twice.
const char *memberEnd(const char *from, const char *end, bool &plain)
{
    if (!plain) {
        bool quoted = false;
        qsizetype depth = 0;
        for (const char *p = from; p != end; ++p) {
            const char ch = *p;
            if (ch == '\\') {
                if (++p == end)
                    break;
            } else if (quoted) {
                quoted = ch != '"';
            } else if (ch == '"') {
                quoted = true;
            } else if (ch == '(') {
                ++depth;
            } else if (ch == ')') {
                depth -= depth > 0;
            } else if (ch == ',' && depth == 0) {
                return p;
            }
        }
        if (!quoted && depth == 0)
            return end;
        plain = true;
    }
    const char *comma
        = from == end ? nullptr : static_cast<const char *>(memchr(from, ',', end - from));
    return comma ? comma : end;
}

void appendAddress(QList<Types::Address> &result, Types::Address &&address)
{
    // "<>" alone names nobody.
    if (address.displayName.isEmpty() && address.mailboxList.size() == 1
        && !address.mailboxList.front().hasName() && !address.mailboxList.front().hasAddress())
        return;
    result.append(std::move(address));
}

} // namespace

bool parseAddressList(const char *&cursor, const char *end, QList<Types::Address> &result,
                      bool isCRLF)
{
    // After the first member that cannot be read, each further member is
    // read within its own bounds (up to its comma), so one bad member costs
    // only itself and no member is read twice.
    bool complete = true;
    bool plain = false;
    while (cursor != end) {
        // Separators, also stray ";", between addresses. Once members are
        // read alone, comments are left to the member's own bounds.
        for (;;) {
            if (complete)
                eatCFWS(cursor, end, isCRLF);
            else
                while (cursor != end
                       && (*cursor == ' ' || *cursor == '\t' || *cursor == '\r' || *cursor == '\n'))
                    ++cursor;
            if (cursor == end)
                return complete;
            if (*cursor != ',' && *cursor != ';')
                break;
            ++cursor;
        }

        if (complete) {
            const char *start = cursor;
            Types::Address address;
            if (parseAddress(cursor, end, address, isCRLF)) {
                appendAddress(result, std::move(address));
                eatCFWS(cursor, end, isCRLF);
                if (cursor == end)
                    return true;
                if (*cursor == ',')
                    ++cursor;
                continue;
            }
            complete = false;
            cursor = start;
        }

        const char *memberStop = memberEnd(cursor, end, plain);
        Types::Address address;
        if (parseAddress(cursor, memberStop, address, isCRLF))
            appendAddress(result, std::move(address));
        cursor = memberStop;
    }
    return complete;
}

} // namespace HeaderParsing
} // namespace Quelm
