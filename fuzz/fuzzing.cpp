#include "fuzzing.h"

#include "addressparsing.h"
#include "headerbase.h"
#include "mailbox.h"

#include <QList>
#include <QString>

#include <memory>

namespace QuelmFuzz {

// Every registered header name; names without a class yet give null.
static const char *const headerNames[] = {
    "Bcc", "Cc", "Content-Description", "Content-Disposition", "Content-ID", "Content-Location",
    "Content-Transfer-Encoding", "Content-Type", "Control", "Date", "Followup-To", "From",
    "In-Reply-To", "Keywords", "Lines", "Mail-Copies-To", "Message-ID", "MIME-Version",
    "Newsgroups", "Organization", "References", "Reply-To", "Return-Path", "Sender", "Subject",
    "Supersedes", "To", "User-Agent"};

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
    for (bool isCRLF : {false, true}) {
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
