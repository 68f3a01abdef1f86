// Reading one parsed message from several threads at once.

#include "addressheaders.h"
#include "dateheader.h"
#include "encodedfileutil.h"
#include "message.h"
#include "mimeheaders.h"
#include "unstructured.h"

#include <QTest>

#include <thread>
#include <vector>

using namespace Quelm;

namespace {

// The two text parts spell the same accented letter differently, as the bytes C3 A9 under UTF-8
// and as the single byte E9 under ISO-8859-1, so each must go through its own charset to read
// alike.
const QByteArray message = "From: Ann <ann@example.org>\n"
                           "To: bob@example.org, =?UTF-8?Q?Cl=C3=A9o?= <cleo@example.org>\n"
                           "Subject: =?UTF-8?B?Y2Fmw6k=?= and more\n"
                           "Date: Tue, 1 Jul 2025 10:00:00 +0200\n"
                           "Content-Type: multipart/mixed; boundary=\"=_outer\"\n"
                           "\n"
                           "--=_outer\n"
                           "Content-Type: text/plain; charset=utf-8\n"
                           "Content-Transfer-Encoding: quoted-printable\n"
                           "\n"
                           "caf=C3=A9 au lait\n"
                           "--=_outer\n"
                           "Content-Type: text/plain; charset=iso-8859-1\n"
                           "Content-Transfer-Encoding: base64\n"
                           "\n"
                           "Y2Fm6SBub2lyCg==\n"
                           "--=_outer\n"
                           "Content-Type: message/rfc822\n"
                           "\n"
                           "Subject: inner\n"
                           "Content-Transfer-Encoding: quoted-printable\n"
                           "\n"
                           "inner =3D text\n"
                           "--=_outer\n"
                           "Content-Type: text/plain\n"
                           "\n"
                           "Files, decoded whenever they are read:\n"
    + QuelmTest::uuencode(QByteArray("uuencoded file, ").repeated(4), "begin 644 a.bin")
    + QuelmTest::yencode("yEnc file", "b.bin") + "Bye.\n--=_outer--\n";

// Everything a reader of the message looks at, as text.
QStringList readAll(const Message &m)
{
    QStringList out;
    // These four headers are dereferenced unchecked, so a message passed in must have them all.
    out << m.subject()->asUnicodeString() << m.from()->asUnicodeString()
        << m.to()->asUnicodeString() << m.date()->asUnicodeString();
    QList<const Content *> nodes { &m };
    // The list grows while it is walked, breadth first, so the loop goes by index and asks for the
    // size again each time; an append may move the storage and would invalidate iterators.
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const Content *c = nodes.at(i);
        for (const Content *sub : c->contents())
            nodes.append(sub);
        for (const Headers::Base *h : c->headers())
            out << QString::fromLatin1(h->as7BitString(true));
        // Leaves give their body twice, as text and as hex of the decoded bytes, so a difference
        // the charset conversion would hide still shows.
        if (c->contents().isEmpty())
            out << c->decodedText() << QString::fromLatin1(c->decodedContent().toHex());
    }
    out << QString::fromLatin1(m.encodedContent());
    // A converted text gets a boundary of its own in every parse.
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const Headers::ContentType *ct = nodes.at(i)->contentType();
        // The node's index stands in for its boundary, as the walk order is the same in every
        // parse: the root's "=_outer" becomes "<boundary 0>", in the header lines and in the
        // encoded message alike.
        if (ct && !ct->boundary().isEmpty())
            out.replaceInStrings(QString::fromLatin1(ct->boundary()),
                                 QStringLiteral("<boundary %1>").arg(i));
    }
    return out;
}

} // namespace

class tst_Threads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void constReadsOfOneMessage();
};

// Reading is const and changes nothing, also where header objects are made
// on first access, so threads that read one message all see what one thread
// alone sees, and the message is the same afterwards.
void tst_Threads::constReadsOfOneMessage()
{
    Message reference;
    reference.setContent(message);
    reference.parse();
    const QStringList expected = readAll(reference);
    // The match is against a whole entry, so the decoded text must come without a line end.
    QVERIFY(expected.contains(QStringLiteral("caf\u00e9 au lait")));
    QVERIFY(expected.contains(QStringLiteral("caf\u00e9 noir")));
    QVERIFY(
        expected.contains(QString::fromLatin1(QByteArray("uuencoded file, ").repeated(4).toHex())));
    QVERIFY(expected.contains(QString::fromLatin1(QByteArray("yEnc file").toHex())));

    for (int round = 0; round < 20; ++round) {
        // Each round parses afresh and reads nothing before the threads start, so first accesses
        // can happen concurrently; the expected list comes from a separate object.
        Message m;
        m.setContent(message);
        m.parse();
        const Message &shared = m;
        constexpr int count = 6;
        // Sized before the threads start and not shared with another list, so each thread writes
        // its own element and nothing reallocates.
        QList<QStringList> seen(count);
        // Standard threads: their join is what a race detector sees.
        std::vector<std::thread> threads;
        threads.reserve(count);
        for (int t = 0; t < count; ++t)
            threads.emplace_back([&shared, &seen, t] { seen[t] = readAll(shared); });
        // All threads are joined before any comparison: a failing QCOMPARE returns at once, and
        // destroying a joinable std::thread terminates the process.
        for (std::thread &thread : threads)
            thread.join();
        for (const QStringList &s : std::as_const(seen))
            QCOMPARE(s, expected);
        QCOMPARE(readAll(m), expected);
    }
}

QTEST_APPLESS_MAIN(tst_Threads)

#include "tst_threads.moc"
