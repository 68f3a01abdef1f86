#include "fuzzing.h"

#include "addressparsing.h"
#include "headerbase.h"
#include "headerparsing_p.h"
#include "mailbox.h"

#include <QList>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

namespace {

// One header field's worth of bytes, in a block of exactly its size.
void walk(const char *data, size_t size, bool isCRLF)
{
    using namespace Quelm::HeaderParsing;
    const std::unique_ptr<char[]> copy(new char[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), data, size);
    const char *const begin = copy.get();
    const char *const end = begin + size;

    const char *cursor = begin;
    const char *cycleStart = cursor;
    int step = 0;
    while (cursor < end) {
        const char *const from = cursor;
        QString text;
        QByteArrayView span;
        switch (step++ % 7) {
        case 0:
            cycleStart = cursor;
            eatCFWS(cursor, end, isCRLF);
            break;
        case 1:
            parsePhrase(cursor, end, text, isCRLF);
            break;
        case 2:
            parseDotAtom(cursor, end, span, isCRLF);
            break;
        case 3:
            parseToken(cursor, end, span, true);
            break;
        case 4:
            if (*cursor == '"' || *cursor == '[') {
                const char open = *cursor++;
                parseGenericQuotedString(cursor, end, text, isCRLF, open, open == '"' ? '"' : ']');
            }
            break;
        case 5:
            if (*cursor == '(') {
                ++cursor;
                if (!parseComment(cursor, end, text, isCRLF, true))
                    cursor = from;
            }
            break;
        case 6:
            if (*cursor == '=') {
                ++cursor;
                if (!parseEncodedWord(cursor, end, text))
                    cursor = from;
            }
            parseAtom(cursor, end, span, true);
            if (cursor == cycleStart)
                ++cursor; // nothing took the byte: skip it
            break;
        }
        check(cursor >= from && cursor <= end);
        check(span.isEmpty() || (span.data() >= begin && span.data() + span.size() <= end));
    }
}

} // namespace

namespace QuelmFuzz {

// Each line (with its folded continuations) is walked as one field by every
// scanner function in turn, checking that no cursor leaves its range.
void scanner(QByteArrayView data)
{
    const char *const text = data.data();
    const size_t size = size_t(data.size());
    const bool isCRLF = size && (text[0] & 1);
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        const bool folded = i + 1 < size && (text[i + 1] == ' ' || text[i + 1] == '\t');
        if (text[i] == '\n' && !folded) {
            walk(text + start, i - start, isCRLF);
            start = i + 1;
        }
    }
    walk(text + start, size - start, isCRLF);
}

// Every registered header name; names without a class yet give null.
static const char *const headerNames[] = { "Bcc",
                                           "Cc",
                                           "Content-Description",
                                           "Content-Disposition",
                                           "Content-ID",
                                           "Content-Location",
                                           "Content-Transfer-Encoding",
                                           "Content-Type",
                                           "Control",
                                           "Date",
                                           "Followup-To",
                                           "From",
                                           "In-Reply-To",
                                           "Keywords",
                                           "Lines",
                                           "Mail-Copies-To",
                                           "Message-ID",
                                           "MIME-Version",
                                           "Newsgroups",
                                           "Organization",
                                           "References",
                                           "Reply-To",
                                           "Return-Path",
                                           "Sender",
                                           "Subject",
                                           "Supersedes",
                                           "To",
                                           "User-Agent" };

static void exercise(Quelm::Headers::Base *h, QByteArrayView data)
{
    h->from7BitString(data);
    const QByteArray wire = h->as7BitString(false);
    (void)h->as7BitString(true);
    (void)h->asUnicodeString();
    (void)h->isEmpty();
    h->from7BitString(wire);
    (void)h->as7BitString(true);
    h->fromUnicodeString(QString::fromUtf8(data.data(), data.size()));
    (void)h->as7BitString(true);
    (void)h->asUnicodeString();
}

void headers(QByteArrayView data)
{
    for (const char *name : headerNames) {
        std::unique_ptr<Quelm::Headers::Base> h(Quelm::Headers::createHeader(name));
        if (h)
            exercise(h.get(), data);
    }

    using namespace Quelm::HeaderParsing;
    const char *const begin = data.data();
    const char *const end = begin + data.size();
    for (bool isCRLF : { false, true }) {
        const char *cursor = begin;
        Quelm::Types::Mailbox mailbox;
        parseMailbox(cursor, end, mailbox, isCRLF);
        cursor = begin;
        Quelm::Types::Address group;
        parseGroup(cursor, end, group, isCRLF);
        cursor = begin;
        Quelm::Types::Address address;
        parseAddress(cursor, end, address, isCRLF);
        cursor = begin;
        QList<Quelm::Types::Address> list;
        parseAddressList(cursor, end, list, isCRLF);
    }
}

} // namespace QuelmFuzz
