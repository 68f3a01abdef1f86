/*
 * Reads the address fields of each corpus message, writes them and checks that the written form
 * gives the same names and addresses. Each header block is gone through twice: field by field for
 * the round trip, then once for each field name to learn whether the first value is valid syntax.
 * Findings are gathered over all messages; invalid values are only reported, while differences
 * fail the test at the end.
 */
#include "addressheaders.h"
#include "headerblock_p.h"
#include "headerparsing.h"
#include "testutil.h"
#include "transferencoding.h"

#include <QTest>

#include <memory>

using namespace Quelm;

namespace {

const QByteArrayView addressFields[] = { "From", "To", "Cc", "Reply-To" };

bool isAddressField(const Headers::Base &h)
{
    for (QByteArrayView name : addressFields) {
        if (h.is(name))
            return true;
    }
    return false;
}

// A header of neither list type gives an empty list, which would compare equal to any other such
// header.
QList<Types::Mailbox> mailboxesOf(const Headers::Base &h)
{
    if (auto *list = dynamic_cast<const Headers::Generics::MailboxList *>(&h))
        return list->mailboxes();
    if (auto *list = dynamic_cast<const Headers::Generics::AddressList *>(&h))
        return list->mailboxes();
    return {};
}

// Whether a name goes onto the wire as an encoded word (or had line
// breaks): the white space around the word, and line breaks, do not survive,
// so only its words are compared.
bool onlyWordsSurvive(const QString &name)
{
    // An ASCII name with "=?" counts too, since it looks like the start of an encoded word.
    return !isUsAscii(name) || name.contains(QLatin1String("=?")) || name.contains(u'\n')
        || name.contains(u'\r');
}

// Name and address of every mailbox, in a form that shows every character.
QStringList describe(const QList<Types::Mailbox> &list, int *normalised = nullptr)
{
    QStringList rv;
    for (const Types::Mailbox &m : list) {
        QString name = m.name();
        // The pointer is also the switch: without a counter, names are compared exactly as they
        // stand.
        if (normalised && onlyWordsSurvive(name)) {
            const QString words = name.simplified();
            if (words != name)
                ++*normalised;
            name = words;
        }
        // The brackets make blanks at either end of a part visible.
        rv << QLatin1String("[%1] <[%2]@[%3]>")
                  .arg(name, m.addrSpec().localPart, m.addrSpec().domain);
    }
    return rv;
}

} // namespace

class tst_CorpusAddresses : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip();
};

void tst_CorpusAddresses::roundTrip()
{
    const QStringList files = QuelmTest::corpusMessages();
    if (files.isEmpty())
        QSKIP("corpus not available");

    int fields = 0;
    int unreadable = 0;
    int normalised = 0;
    QStringList mismatches;
    QStringList failures;
    for (const QString &file : files) {
        QByteArray data = QuelmTest::readFile(file);
        data.replace("\r\n", "\n");
        QByteArray head;
        QByteArray body;
        HeaderParsing::extractHeaderAndBody(data, head, body);

        // Every field through the ordinary walker: read, write, read again.
        QByteArrayView rest(head);
        // The view points into head and moves past one field per call, so head must stay alive and
        // unchanged during the loop.
        while (std::unique_ptr<Headers::Base> h = HeaderParsing::parseNextHeader(rest)) {
            if (!isAddressField(*h))
                continue;
            ++fields;
            const QByteArray written = h->as7BitString(false);
            std::unique_ptr<Headers::Base> back(Headers::createHeader(h->type()));
            QVERIFY(back);
            back->from7BitString(written);
            const QStringList before = describe(mailboxesOf(*h), &normalised);
            // The reread names need the same simplifying, but counting them too would count names
            // twice.
            int unused = 0;
            const QStringList after = describe(mailboxesOf(*back), &unused);
            if (before != after) {
                mismatches << QStringLiteral("%1: %2\n  wrote %3\n  read  %4")
                                  .arg(file, before.join(u','), QString::fromLatin1(written),
                                       after.join(u','));
            }
        }

        // The first field of each name once more, to learn whether it was
        // valid at all.
        for (QByteArrayView name : addressFields) {
            const QByteArray value = headerValue(head, name.toByteArray());
            // Skips a name that is absent or has no value, so neither counts as unreadable.
            if (value.isEmpty())
                continue;
            std::unique_ptr<Headers::Base> h(Headers::createHeader(name));
            auto *structured = static_cast<Headers::Generics::Structured *>(h.get());
            const char *cursor = value.constData();
            // Called directly because the result is wanted here; the walk above does not tell
            // whether a value was valid.
            if (!structured->parse(cursor, cursor + value.size(), false)) {
                ++unreadable;
                failures << QStringLiteral("%1: %2: %3")
                                .arg(file, name.toByteArray(), QString::fromLatin1(value));
            }
        }
    }
    qInfo("%d address fields, %d not valid address syntax, %d names compared by their words",
          fields, unreadable, normalised);
    for (const QString &f : std::as_const(failures))
        qInfo("invalid: %s", qUtf8Printable(f));
    // Keeps a corpus without address fields from passing with nothing compared.
    QVERIFY(fields > 0);
    QVERIFY2(mismatches.isEmpty(), qUtf8Printable(mismatches.join(u'\n')));
}

QTEST_GUILESS_MAIN(tst_CorpusAddresses)
#include "tst_corpusaddresses.moc"
