/*
 * Runs the header block functions over tables of small inputs with exact expected results, then
 * over one very large block and over random bytes. Each table function fills rows that the test
 * function of the same base name fetches, so a new case is mostly a new row. Two ways of walking a
 * head, parseHeaderList() on the whole block and parseNextHeader() field by field, are held to the
 * same expected text, which describe() builds. Both walks hand out raw pointers that the calling
 * test deletes.
 */
#include "headerblock_p.h"
#include "headerlist_p.h"
#include "headerparsing.h"
#include "unstructured.h"

#include <QRandomGenerator>
#include <QTest>

#include <memory>

using namespace Quelm;

namespace {

// "name=value" for every header of a list, the value as Unicode text.
QStringList describe(const QList<Headers::Base *> &headers)
{
    // The type name is compared as well as the value, and the '~' mark makes a row fail if a field
    // comes out as the wrong kind of object even though its text is right.
    QStringList out;
    for (const Headers::Base *h : headers) {
        QString entry = QString::fromLatin1(h->type()) + QLatin1Char('=') + h->asUnicodeString();
        if (dynamic_cast<const Headers::Generic *>(h))
            entry.prepend(QLatin1Char('~')); // made by the walker, not the factory
        out << entry;
    }
    return out;
}

// Calls parseNextHeader() until the view is empty. The call shortens the view itself, as it takes
// it by reference, so the loop depends on that progress to end. The caller owns the returned
// headers.
QList<Headers::Base *> walkWithNextHeader(QByteArrayView head)
{
    QList<Headers::Base *> headers;
    while (!head.isEmpty()) {
        std::unique_ptr<Headers::Base> h = HeaderParsing::parseNextHeader(head);
        // A null header is a normal end only when the view was used up as well: "X-A: b\nno colon
        // here" gives one header, then null with nothing left. Null with bytes left returns an
        // empty list, which cannot match a row that expects headers.
        if (!h) {
            if (!head.isEmpty())
                return {}; // the view must be emptied
            break;
        }
        // The list holds plain pointers, so ownership leaves the unique_ptr here and the caller
        // must use qDeleteAll().
        headers.append(h.release());
    }
    return headers;
}

// The line with the inserted line breaks taken out again.
QByteArray withoutInsertedBreaks(const QByteArray &folded, const QByteArray &original)
{
    // Walks both texts together, with j as the position in the original. An LF is dropped only
    // where the original has none at j: for "a\n b" against "a b", the LF meets the blank at j = 1
    // and is skipped, then the blank itself matches. Other bytes are copied unchecked, so a
    // changed byte shows up when the caller compares the result with the original.
    QByteArray out;
    for (qsizetype i = 0, j = 0; i < folded.size(); ++i) {
        if (folded[i] == '\n' && (j >= original.size() || original[j] != '\n'))
            continue;
        out.append(folded[i]);
        ++j;
    }
    return out;
}

} // namespace

// Qt Test finds the private slots by name and runs a slot ending in _data before the test it
// belongs to. The class has no fields, so no test depends on another one having run.
class tst_HeaderBlock : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void extractHeaderAndBody_data();
    void extractHeaderAndBody();
    void valueEnd_data();
    void valueEnd();
    void walk_data();
    void walk();
    void unfold_data();
    void unfold();
    void headerValue_data();
    void headerValue();
    void fold_data();
    void fold();
    void safeHeaderLine_data();
    void safeHeaderLine();
    void largeInput();
    void randomBytes();
};

// The rows fix where the split falls: the head keeps the LF of its last line, the blank line goes
// to neither side, and the rest is the body. CR LF becomes LF in the head only; the body keeps its
// bytes as given.
void tst_HeaderBlock::extractHeaderAndBody_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
    // A leading LF is already the blank line, so the head is empty and "A: b" goes to the body
    // although it looks like a field.
    QTest::newRow("starts with LF")
        << QByteArray("\nA: b\n\nc") << QByteArray() << QByteArray("A: b\n\nc");
    QTest::newRow("no blank line")
        << QByteArray("A: b\nC: d\n") << QByteArray("A: b\nC: d\n") << QByteArray();
    QTest::newRow("head and body")
        << QByteArray("A: b\nC: d\n\nbody\n") << QByteArray("A: b\nC: d\n") << QByteArray("body\n");
    // Only one blank line is taken as the separator; a second one is the first line of the body.
    QTest::newRow("body starts blank")
        << QByteArray("A: b\n\n\ntext") << QByteArray("A: b\n") << QByteArray("\ntext");
    QTest::newRow("CR LF") << QByteArray("A: b\r\nC: d\r\n\r\n\r\nbody\r\n")
                           << QByteArray("A: b\nC: d\n") << QByteArray("\r\nbody\r\n");
    QTest::newRow("CR LF head, LF blank line")
        << QByteArray("A: b\r\n\nbody") << QByteArray("A: b\n") << QByteArray("body");
    QTest::newRow("starts with CR LF")
        << QByteArray("\r\nA: b\r\n") << QByteArray() << QByteArray("A: b\r\n");
    // A CR is dropped only directly before an LF, so both CRs in the middle of the line stay.
    QTest::newRow("CR inside a line is no line end")
        << QByteArray("A: b\r\rc\n\nd") << QByteArray("A: b\r\rc\n") << QByteArray("d");

    // No head: the first lines are no fields.
    QTest::newRow("text alone") << QByteArray("just text\n") << QByteArray()
                                << QByteArray("just text\n");
    QTest::newRow("text then a blank line")
        << QByteArray("just text\nmore\n\nend\n") << QByteArray()
        << QByteArray("just text\nmore\n\nend\n");
    // The colon comes after a blank, so "Dear John" is not taken as a field name and the whole
    // content is body.
    QTest::newRow("words before a colon") << QByteArray("Dear John: hello\n\nbye\n") << QByteArray()
                                          << QByteArray("Dear John: hello\n\nbye\n");
    // A first line that is no field before fields stays in the head.
    QTest::newRow("mbox From line")
        << QByteArray("From andy@x.invalid Sat Jan  3 01:05:34 1996\nSubject: s\n\nb\n")
        << QByteArray("From andy@x.invalid Sat Jan  3 01:05:34 1996\nSubject: s\n")
        << QByteArray("b\n");
    // A line led by a bare CR continues it, as one led by a blank; a line
    // of "=20" alone, before its CR LF, does not.
    QTest::newRow("From line continued after a CR")
        << QByteArray("From a\r\n\rb\r\nX: y\r\n\r\nb") << QByteArray("From a\n\rb\nX: y\n")
        << QByteArray("b");
    // As "=20" is not a continuation here, the line after the first one is no field either. The
    // whole content becomes the body, with its CR LFs unchanged.
    QTest::newRow("=20 alone after a first line")
        << QByteArray("From a\r\n=20\r\nX: y\r\n\r\nb") << QByteArray()
        << QByteArray("From a\r\n=20\r\nX: y\r\n\r\nb");
    // A CR inside a name is a byte of it: the line is a field line.
    QTest::newRow("CR inside a name") << QByteArray("X\rA: b\nno field\n\nbody")
                                      << QByteArray("X\rA: b\nno field\n") << QByteArray("body");
    // The colon in "11:" follows blanks and makes no field. The second line belongs to the first,
    // so the line that decides is "X: y".
    QTest::newRow("folded From line")
        << QByteArray("From a@b Mon 11:\n 01:48 2003\nX: y\n\nb")
        << QByteArray("From a@b Mon 11:\n 01:48 2003\nX: y\n") << QByteArray("b");
    // Without any blank line the head ends at the first line that is no
    // field and no continuation; with one, a stray line stays in the head.
    QTest::newRow("no blank line, then text")
        << QByteArray("From: a@b\nSubject: s\n continued\nThis line starts the body\nmore\n")
        << QByteArray("From: a@b\nSubject: s\n continued\n")
        << QByteArray("This line starts the body\nmore\n");
    QTest::newRow("stray line in a head")
        << QByteArray("From: a@b\nstray\nSubject: s\n\nbody\n")
        << QByteArray("From: a@b\nstray\nSubject: s\n") << QByteArray("body\n");
    // The blank line at every offset of a long head, after lines that only
    // look blank at first (a CR before a CR, a blank).
    for (int n = 0; n < 20; ++n) {
        // n moves everything after the first field along by one byte per round, 0 to 19. The last
        // line holds a single blank: it continues X-B and must not be taken for the blank line
        // that ends the head.
        const QByteArray lines = "Subject: " + QByteArray(n, 'x') + "\nX-A: a\r\r\nX-B:\n \n";
        // Only the CR next to the LF goes, so "a\r\r\n" is expected as "a\r\n". The replacement
        // works on a copy because the unchanged lines are still needed as input below.
        const QByteArray head = QByteArray(lines).replace("\r\r\n", "\r\n"); // given LF ends
        QTest::newRow(qPrintable(QStringLiteral("LF blank line after %1").arg(n)))
            << lines + "\nbody" << head << QByteArray("body");
        QTest::newRow(qPrintable(QStringLiteral("CR LF blank line after %1").arg(n)))
            << lines + "\r\nbody" << head << QByteArray("body");
    }
}

void tst_HeaderBlock::extractHeaderAndBody()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, body);

    // The outputs start with text in them, so the rows that expect an empty head or body also
    // prove that the call overwrites both.
    QByteArray h = "stale";
    QByteArray b = "stale";
    HeaderParsing::extractHeaderAndBody(content, h, b);
    QCOMPARE(h, header);
    QCOMPARE(b, body);
}

// The end is the index of the LF that closes the value, or the block size without one. In "A: b\n
// c\nD: e" the LF at 4 is followed by a blank and so belongs to the value, which ends at the LF at
// 7.
void tst_HeaderBlock::valueEnd_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<int>("valueStart");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("movedStart");
    QTest::addColumn<bool>("folded");

    QTest::newRow("one line") << QByteArray("A: b\nC: d\n") << 3 << 4 << 3 << false;
    QTest::newRow("last line without LF") << QByteArray("A: bcd") << 3 << 6 << 3 << false;
    QTest::newRow("continued by blank") << QByteArray("A: b\n c\nD: e") << 3 << 7 << 3 << true;
    QTest::newRow("continued by tab") << QByteArray("A: b\n\tc\n\td") << 3 << 10 << 3 << true;
    QTest::newRow("continued by =20") << QByteArray("A: b\n=20c\nD: e") << 3 << 9 << 3 << true;
    QTest::newRow("continued after a CR") << QByteArray("A: b\n\rc\nD: e") << 3 << 7 << 3 << true;
    QTest::newRow("=09 as the last bytes") << QByteArray("A: b\n=09") << 3 << 8 << 3 << true;
    // The value begins only after the break, so the start moves from 2 over the LF and one blank
    // to 4. The value then lies on a single line and does not count as folded.
    QTest::newRow("value on next line") << QByteArray("A:\n value\nB: c") << 2 << 9 << 4 << false;
    QTest::newRow("value on next line after =20")
        << QByteArray("A:\n=20value\nB: c") << 2 << 11 << 6 << false;
    // The LF at 2 is followed by a field name, not a blank, so the value is empty and the end
    // equals the start.
    QTest::newRow("next line is a field") << QByteArray("A:\nB: c\n") << 2 << 2 << 2 << false;
    QTest::newRow("LF at the end") << QByteArray("A: b\n") << 3 << 4 << 3 << false;
    QTest::newRow("start past the end") << QByteArray("A:") << 2 << 2 << 2 << false;
    // A negative start comes back unchanged as both start and end, with the flag cleared.
    QTest::newRow("negative start") << QByteArray("A: b") << -1 << -1 << -1 << false;
}

void tst_HeaderBlock::valueEnd()
{
    QFETCH(QByteArray, block);
    QFETCH(int, valueStart);
    QFETCH(int, end);
    QFETCH(int, movedStart);
    QFETCH(bool, folded);

    qsizetype start = valueStart;
    // Starting from the opposite of the expected flag makes the test fail if the call leaves it
    // unwritten, whichever value is expected.
    bool wasFolded = !folded;
    QCOMPARE(headerValueEnd(block.size(), block.constData(), start, &wasFolded), qsizetype(end));
    QCOMPARE(start, qsizetype(movedStart));
    QCOMPARE(wasFolded, folded);
}

// Expected entries are in the form describe() writes. Subject has a class of its own and gets no
// mark, while names such as X-A come out as Generic and carry the '~'.
void tst_HeaderBlock::walk_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QStringList>("headers");

    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("no colon") << QByteArray("just text\nmore\n") << QStringList();
    QTest::newRow("two fields") << QByteArray("Subject: Hi there\nX-Mailer: mutt\n")
                                << QStringList { "Subject=Hi there", "~X-Mailer=mutt" };
    QTest::newRow("name in any case") << QByteArray("SUBJECT: a\n") << QStringList { "Subject=a" };
    QTest::newRow("folded") << QByteArray("Subject: a \n\t b\nX-A: c\n")
                            << QStringList { "Subject=a b", "~X-A=c" };
    // Moving to the next line passes the LF and one blank. The second blank stays as part of the
    // value, which is why " value" is expected here.
    QTest::newRow("value on continuation line")
        << QByteArray("X-A:\n  value\nX-B: c") << QStringList { "~X-A= value", "~X-B=c" };
    QTest::newRow("empty value") << QByteArray("X-A:\nX-B: c\n")
                                 << QStringList { "~X-A=", "~X-B=c" };
    QTest::newRow("=20 continuation")
        << QByteArray("Subject: a\n=20b\n") << QStringList { "Subject=a b" };
    QTest::newRow("no blank after colon") << QByteArray("X-A:b\n") << QStringList { "~X-A=b" };
    // Just one blank after the colon is dropped; the second is part of the value.
    QTest::newRow("two blanks after colon") << QByteArray("X-A:  b\n") << QStringList { "~X-A= b" };
    // A line without a colon is no field, and not the start of the next one.
    QTest::newRow("line without colon first")
        << QByteArray("From andy@x.invalid\nX-B: c\n") << QStringList { "~X-B=c" };
    // The stray line is dropped whole and is not joined to the value of X-A before it.
    QTest::newRow("line without colon inside")
        << QByteArray("X-A: a\ngarbage\nX-B: c\n") << QStringList { "~X-A=a", "~X-B=c" };
    // The second line contains a colon, in "04:05", but it continues a line that is no field and
    // so must be skipped with it.
    QTest::newRow("continuation of a line without colon")
        << QByteArray("junk; a=\"01\n Feb 03 04:05\"\nX-B: c\n") << QStringList { "~X-B=c" };
    QTest::newRow("=20 continuation of a line without colon")
        << QByteArray("junk\n=20at 04:05\nX-B: c\n") << QStringList { "~X-B=c" };
    // The blank stays in the name, so "Subject " is not recognised as Subject and ends up as a
    // Generic header.
    QTest::newRow("blank before colon")
        << QByteArray("Subject : x\n") << QStringList { "~Subject =x" };
    QTest::newRow("empty name") << QByteArray(": v\n") << QStringList { "~=v" };
    // The explicit length is needed because the literal contains a NUL, where the plain
    // constructor would stop. 13 counts every byte up to and including the final LF. The name is
    // matched as if the NUL were not there.
    QTest::newRow("NUL in a known name")
        << QByteArray("Sub\0ject: hi\n", 13) << QStringList { "Subject=hi" };
    QTest::newRow("NUL in another name") << QByteArray("X-\0A: v\n", 8) << QStringList { "~X-A=v" };
    QTest::newRow("NUL line before a field")
        << QByteArray("\0\nX\n\0\nY: v\n", 12) << QStringList { "~Y=v" };
    // X-A ends up empty instead of swallowing the following lines, and the indented "Y: v" is read
    // as a field with its leading blanks skipped.
    QTest::newRow("field on a continuation line")
        << QByteArray("X-A:\n \n\t Y: v\n") << QStringList { "~X-A=", "~Y=v" };
    QTest::newRow("line of blanks first")
        << QByteArray("  \n\tX-A: v\n") << QStringList { "~X-A=v" };
    // The line starts with a NUL, not a blank, so it does not continue A. The NUL and the blanks
    // after it are then left out of the name.
    QTest::newRow("NUL before a blank")
        << QByteArray("A: b\n\0\t X: v\n", 13) << QStringList { "~A=b", "~X=v" };
    // Without its NUL the name would begin a continuation line.
    QTest::newRow("NUL before =20")
        << QByteArray("A: b\n\0=20X: v\n", 15) << QStringList { "~A=b", "~X=v" };
    // A bare CR is read as the space it is written as.
    QTest::newRow("CR as a space")
        << QByteArray("X-A: b\r\nX-B: c\rd\r\n") << QStringList { "~X-A=b ", "~X-B=c d " };
    QTest::newRow("encoded word") << QByteArray("Subject: =?UTF-8?B?w6k=?=\n")
                                  << QStringList { QStringLiteral("Subject=\u00e9") };
    QTest::newRow("trailing text without colon")
        << QByteArray("X-A: b\nno colon here") << QStringList { "~X-A=b" };
}

void tst_HeaderBlock::walk()
{
    QFETCH(QByteArray, head);
    QFETCH(QStringList, headers);

    // Both walks get the same bytes and the same expected list, so a change to one of them alone
    // that alters a result fails here.
    const QList<Headers::Base *> listed = parseHeaderList(head);
    QCOMPARE(describe(listed), headers);
    qDeleteAll(listed);

    const QList<Headers::Base *> walked = walkWithNextHeader(head);
    QCOMPARE(describe(walked), headers);
    qDeleteAll(walked);
}

// A run of blanks and line breaks becomes one space between text, and nothing at either end of the
// value. Blanks that touch no break are left as they are, as the last row shows.
void tst_HeaderBlock::unfold_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("unfolded");

    QTest::newRow("blanks around the break") << QByteArray("a \n\t b") << QByteArray("a b");
    QTest::newRow("break at the end") << QByteArray("abc\n") << QByteArray("abc");
    QTest::newRow("break at the start") << QByteArray("\n b") << QByteArray("b");
    QTest::newRow("several breaks") << QByteArray("a\n\n  \n b\n c") << QByteArray("a b c");
    QTest::newRow("one byte after the break") << QByteArray("a\n b") << QByteArray("a b");
    // Directly after a break, "=20" and "=09" count as the blank they stand for and vanish into
    // the single space. The rows below give the limits: the mark is kept when no byte follows it,
    // and when it does not follow a break.
    QTest::newRow("=20 dropped") << QByteArray("a\n=20b") << QByteArray("a b");
    QTest::newRow("=09 dropped") << QByteArray("a\n=09 b") << QByteArray("a b");
    QTest::newRow("=20 at the end kept") << QByteArray("a\n=20") << QByteArray("a =20");
    QTest::newRow("=20 not after a break") << QByteArray("a=20\n b") << QByteArray("a=20 b");
    QTest::newRow("CR before LF") << QByteArray("a\r\n b") << QByteArray("a b");
    // The second byte of this character, 0xa0, is a no-break space when read as Latin-1. Trimming
    // it as a blank before the break would cut the character in half.
    QTest::newRow("UTF-8 a-grave kept")
        << QByteArray("voil\xc3\xa0\n next") << QByteArray("voil\xc3\xa0 next");
    QTest::newRow("UTF-8 after the break")
        << QByteArray("a\n \xc2\x85x") << QByteArray("a \xc2\x85x");
    QTest::newRow("NUL is ordinary") << QByteArray("a\0b\n c", 6) << QByteArray("a\0b c", 5);
    QTest::newRow("no break") << QByteArray("a  b ") << QByteArray("a  b ");
}

void tst_HeaderBlock::unfold()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, unfolded);
    // The length is passed along with the pointer, so a NUL in the value does not end it.
    QCOMPARE(unfoldValue(value.constData(), value.size()), unfolded);
}

// The start is the offset of the first byte of the name, or -1 when there is no match. Names match
// in any case, only at the start of a line, and only with the colon directly behind them.
void tst_HeaderBlock::headerValue_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("start");
    QTest::addColumn<QByteArray>("value"); // null when not found

    // A default QByteArray is null, while QByteArray("") is empty but not null. The rows use this
    // to tell a missing field from one with an empty value.
    const QByteArray notFound;
    QTest::newRow("at the start") << QByteArray("SUBJECT: hi\nX: y\n") << QByteArray("subject") << 0
                                  << QByteArray("hi");
    QTest::newRow("after LF") << QByteArray("X: y\nsubject: hi\n") << QByteArray("Subject") << 5
                              << QByteArray("hi");
    QTest::newRow("first of two") << QByteArray("X: 1\nx: 2\n") << QByteArray("X") << 0
                                  << QByteArray("1");
    QTest::newRow("not after other bytes")
        << QByteArray("X: y Subject: hi\n") << QByteArray("subject") << -1 << notFound;
    QTest::newRow("longer name not a match")
        << QByteArray("Subjects: hi\n") << QByteArray("Subject") << -1 << notFound;
    QTest::newRow("blank before colon")
        << QByteArray("Subject : hi\n") << QByteArray("subject") << -1 << notFound;
    QTest::newRow("folded") << QByteArray("X: y\nSubject: a\n b\nZ: z") << QByteArray("subject")
                            << 5 << QByteArray("a b");
    QTest::newRow("empty value") << QByteArray("Subject:\n") << QByteArray("Subject") << 0
                                 << QByteArray("");
    QTest::newRow("colon at the end")
        << QByteArray("X: y\nSubject:") << QByteArray("Subject") << 5 << QByteArray("");
    QTest::newRow("after a NUL") << QByteArray("X: \0\nSubject: hi", 16) << QByteArray("subject")
                                 << 5 << QByteArray("hi");
    // The bytes "A\nB:" do occur at offset 5, but a name must not match across a line end.
    QTest::newRow("name with LF") << QByteArray("X: y\nA\nB: c") << QByteArray("A\nB") << -1
                                  << notFound;
    QTest::newRow("empty head") << QByteArray() << QByteArray("Subject") << -1 << notFound;
}

void tst_HeaderBlock::headerValue()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, name);
    QFETCH(int, start);
    QFETCH(QByteArray, value);

    // Both start at 0, so the -1 expected for a missing header has to be written by the call.
    qsizetype end = 0;
    qsizetype valueStart = 0;
    QCOMPARE(locateHeader(head, name, end, valueStart), qsizetype(start));
    if (start < 0) {
        QCOMPARE(end, qsizetype(-1));
        QCOMPARE(valueStart, qsizetype(-1));
    }
    const QByteArray found = Quelm::headerValue(head, name);
    // QByteArray compares null and empty as equal, so the value check below could not tell "not
    // found" from "found but empty".
    QCOMPARE(found.isNull(), value.isNull());
    QCOMPARE(found, value);
}

// A comma followed by a blank, outside quotes, is the preferred place for a break; without one,
// the last blank that fits is used. The break goes before the blank, which then leads the next
// line.
void tst_HeaderBlock::fold_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("folded"); // empty: only the general properties are checked

    QByteArray addresses = "To: ";
    for (int i = 0; i < 6; ++i)
        addresses += (i ? ", " : "") + QByteArray("Person Number") + QByteArray::number(i) + " <p"
            + QByteArray::number(i) + "@ex.org>";
    // The first line breaks after the second comma, at 59 bytes. The third address would bring it
    // to 86, or 87 with its comma.
    QTest::newRow("address list") << addresses
                                  << QByteArray("To: Person Number0 <p0@ex.org>, Person Number1 "
                                                "<p1@ex.org>,\n Person Number2 <p2@ex.org>, "
                                                "Person Number3 <p3@ex.org>,\n Person Number4 "
                                                "<p4@ex.org>, Person Number5 <p5@ex.org>");

    QByteArray words = "Subject:";
    for (int i = 0; i < 30; ++i)
        words += " word" + QByteArray::number(i + 10);
    // The first line is 8 + 10 * 7 = 78 bytes and the second 11 * 7 = 77. One more word would make
    // them 85 and 84.
    QTest::newRow("words without commas")
        << words
        << QByteArray("Subject: word10 word11 word12 word13 word14 word15 word16 word17 word18 "
                      "word19\n word20 word21 word22 word23 word24 word25 word26 word27 "
                      "word28 word29 word30\n word31 word32 word33 word34 word35 word36 "
                      "word37 word38 word39");

    const QByteArray unbroken(100, 'x');
    // Never a break right after the colon: some readers would keep the
    // blank that then begins the value.
    QTest::newRow("no blank in the value")
        << QByteArray("Subject: " + unbroken) << QByteArray("Subject: " + unbroken);
    // Only the first colon ends the name. The blank after "B:" lies inside the value, so a break
    // may go there.
    QTest::newRow("no blank after the colon")
        << QByteArray("X-A:B: " + unbroken) << QByteArray("X-A:B:\n " + unbroken);
    QTest::newRow("no blank at all")
        << QByteArray("X-A:" + unbroken) << QByteArray("X-A:" + unbroken);

    // The blank after the comma inside the quotes is no preferred break, but
    // is still the last blank when nothing better follows.
    const QByteArray pad(40, 'p');
    // The break after "a," wins although the line is then only 6 bytes long and the blank inside
    // the quotes would still fit. What remains is 85 bytes without another preferred break, so it
    // is split at the quoted blank after all.
    QTest::newRow("comma in quotes") << QByteArray("To: a, \"" + pad + ", " + pad + "\"")
                                     << QByteArray("To: a,\n \"" + pad + ",\n " + pad + "\"");
    // An escaped quote does not end the quoted string.
    const QByteArray pad70(70, 'p');
    // The second line is 1 + 70 + 6 = 77 bytes and fits, so the comma after c causes no further
    // break.
    QTest::newRow("escaped quote") << QByteArray("To: \"a\\\", " + pad70 + "\" c, d")
                                   << QByteArray("To: \"a\\\",\n " + pad70 + "\" c, d");

    QTest::newRow("short") << QByteArray("Subject: short") << QByteArray("Subject: short");
    QTest::newRow("no colon") << QByteArray(120, 'a') << QByteArray(120, 'a');
    QTest::newRow("colon last") << QByteArray(120, 'a') + ':' << QByteArray(120, 'a') + ':';
    // The two lines are 75 and 73 bytes. Counted together they would need a break before "c";
    // counted from the existing LF they need none.
    QTest::newRow("existing LF restarts the line")
        << QByteArray("X-A: " + QByteArray(70, 'a') + "\n " + QByteArray(70, 'b') + " c")
        << QByteArray("X-A: " + QByteArray(70, 'a') + "\n " + QByteArray(70, 'b') + " c");
    // Every seventh piece, starting with the first, adds a comma, a quoted string, a lone
    // backslash and a semicolon, so the quote and escape handling is used all along the line.
    QByteArray longLine = "Subject:";
    for (int i = 0; i < 5000; ++i)
        longLine += (i % 7 ? " w" : ", \"a b\" \\ c; d") + QByteArray::number(i);
    QTest::newRow("very long") << longLine << QByteArray();
    // A break at a last blank would leave a line of blanks alone, which some
    // readers take for the end of the head.
    QTest::newRow("blank at the end") << QByteArray("Subject: " + QByteArray(75, 'x') + " ")
                                      << QByteArray("Subject: " + QByteArray(75, 'x') + " ");
}

void tst_HeaderBlock::fold()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, folded);

    const QByteArray result = foldHeaderLine(line);
    if (!folded.isEmpty())
        QCOMPARE(result, folded);
    // Folding only inserts line breaks, each before a blank, and the result
    // reads back as one field with the same value.
    QCOMPARE(withoutInsertedBreaks(result, line), line);
    // The size check must come first: it catches a break as the very last byte and keeps the index
    // after it in range.
    for (qsizetype lf = result.indexOf('\n'); lf >= 0; lf = result.indexOf('\n', lf + 1))
        QVERIFY(lf + 1 < result.size() && (result[lf + 1] == ' ' || result[lf + 1] == '\t'));
    const qsizetype colon = line.indexOf(':');
    // Rows without a colon, or with nothing after it, are skipped, because they are not complete
    // fields to read back.
    if (colon > 0 && colon + 1 < line.size()) {
        const QList<Headers::Base *> headers = parseHeaderList(result);
        QCOMPARE(headers.size(), 1);
        qDeleteAll(headers);
    }
}

// Each replacement is one space for one byte, so the length stays the same: CR LF gives two spaces
// and "=20" after a break gives three. A CR always goes, while an LF stays only when a blank and
// then some text follow it.
void tst_HeaderBlock::safeHeaderLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("plain") << QByteArray("Subject: a b") << QByteArray("Subject: a b");
    QTest::newRow("bare CR") << QByteArray("Subject: a\rb\rX-Inject: 1")
                             << QByteArray("Subject: a b X-Inject: 1");
    QTest::newRow("bare LF") << QByteArray("Subject: a\nX-Inject: 1")
                             << QByteArray("Subject: a X-Inject: 1");
    QTest::newRow("CR LF") << QByteArray("Subject: a\r\nX-Inject: 1")
                           << QByteArray("Subject: a  X-Inject: 1");
    QTest::newRow("fold kept") << QByteArray("Subject: a\n b\n\tc")
                               << QByteArray("Subject: a\n b\n\tc");
    QTest::newRow("=20 fold") << QByteArray("Subject: a\n=20b") << QByteArray("Subject: a\n   b");
    QTest::newRow("fold led by a CR")
        << QByteArray("Subject: a\n\rb") << QByteArray("Subject: a\n b");
    QTest::newRow("CR among a fold's blanks")
        << QByteArray("Subject: a\n \r\tb") << QByteArray("Subject: a\n  \tb");
    QTest::newRow("CR before a fold")
        << QByteArray("Subject: a\r\n b") << QByteArray("Subject: a \n b");
    // Keeping the breaks would leave a line of blanks alone, so both LFs become spaces and the
    // text after them joins the value.
    QTest::newRow("line of blanks")
        << QByteArray("Subject: a\n \t\nX-Inject: 1") << QByteArray("Subject: a  \t X-Inject: 1");
    QTest::newRow("blanks at the end")
        << QByteArray("Subject: a\n  ") << QByteArray("Subject: a   ");
    QTest::newRow("LF at the end") << QByteArray("Subject: a\n") << QByteArray("Subject: a ");
    QTest::newRow("blank line") << QByteArray("Subject: a\n\nbody")
                                << QByteArray("Subject: a  body");
}

void tst_HeaderBlock::safeHeaderLine()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);
    const QByteArray safe = Quelm::safeHeaderLine(line);
    QCOMPARE(safe, expected);
    // One field, whatever a reader takes for a line end.
    QByteArray asCr = safe;
    // This copy stands for a reader that ends lines at a CR, so the same check can be run on both
    // readings.
    asCr.replace('\n', '\r');
    const qsizetype colon = safe.indexOf(':');
    for (const QByteArray &head : { safe, asCr }) {
        // The split begins at the colon, and part 0 is the rest of the field's own first line.
        // Each later part must start with a blank or tab, or it would read as a new line of the
        // head.
        const QList<QByteArray> lines = head.mid(colon).split(head == safe ? '\n' : '\r');
        for (qsizetype i = 1; i < lines.size(); ++i)
            QVERIFY(lines.at(i).startsWith(' ') || lines.at(i).startsWith('\t'));
    }
    QVERIFY(!safe.mid(colon).contains('\r'));
}

// A big block built to hurt a quadratic search or walk: many lines that
// almost match, and one very long folded value.
void tst_HeaderBlock::largeInput()
{
    // "Subjec" is one letter short of the name searched for, and the real field comes last, so the
    // search has to pass all 200000 near matches and the long value first.
    QByteArray head;
    for (int i = 0; i < 200000; ++i)
        head += "Subjec\n";
    head += "X-A: v";
    for (int i = 0; i < 100000; ++i)
        head += "\n w";
    head += "\nSubject: found\n";

    QCOMPARE(Quelm::headerValue(head, "subject"), QByteArray("found"));
    // The name does occur, on every one of the first lines, but never with a colon behind it, so
    // nothing is found.
    QCOMPARE(Quelm::headerValue(head, "subjec"), QByteArray());
    const QList<Headers::Base *> headers = parseHeaderList(head);
    QCOMPARE(headers.size(), 2);
    QCOMPARE(QByteArray(headers[0]->type()), QByteArray("X-A"));
    // One "v", then a space and a "w" for each of the 100000 continuation lines.
    QCOMPARE(headers[0]->asUnicodeString().size(), 1 + 2 * 100000);
    QCOMPARE(headers[1]->asUnicodeString(), QStringLiteral("found"));
    qDeleteAll(headers);
}

// Random bytes from a small alphabet rich in the bytes that matter here go
// through every function; the sanitizer build checks that nothing reads
// outside the input.
void tst_HeaderBlock::randomBytes()
{
    // Repeated characters come up more often, here the colon and above all the LF. The NUL is a
    // wanted member of the set; the "- 1" below takes off only the terminator that the compiler
    // adds.
    static const char alphabet[] = "ab:: \t\n\n\n=209\r\"\\,;\0\xa0\xc3";
    // The fixed seed gives the same inputs on every run, so a failure can be repeated.
    QRandomGenerator rng(20240521);
    for (int round = 0; round < 3000; ++round) {
        // The upper bound is exclusive, so lengths run from 1 to 199 and the input is never empty.
        const int length = int(rng.bounded(1, 200));
        QByteArray data(length, Qt::Uninitialized);
        for (char &c : data)
            c = alphabet[rng.bounded(int(sizeof(alphabet) - 1))];
        // An exact-size copy, so the sanitizer sees reads past the end.
        std::unique_ptr<char[]> exact(new char[size_t(length)]);
        // QByteArray keeps a zero byte behind its data, so a read one past the end would still be
        // inside its memory. This array ends exactly at the last byte.
        memcpy(exact.get(), data.constData(), size_t(length));

        qsizetype end = 0;
        std::unique_ptr<Headers::Base> first(headerAt(length, exact.get(), 0, end));
        // The end is checked only when a header came back; its value without one is left open.
        QVERIFY(!first || (end >= 0 && end <= length));

        const QList<Headers::Base *> listed = parseHeaderList(data);
        const QList<Headers::Base *> walked = walkWithNextHeader(data);
        // There is no expected text for random input, so each walk serves as the check on the
        // other.
        QCOMPARE(describe(walked), describe(listed));
        qDeleteAll(listed);
        qDeleteAll(walked);

        // Starts are taken every 7 bytes, wherever they fall, so the function must also cope with
        // starts that are not just after a colon. The start may move forward, but never past the
        // end.
        for (qsizetype start = 0; start < length; start += 7) {
            qsizetype valueStart = start;
            const qsizetype valueEnd = headerValueEnd(length, exact.get(), valueStart);
            QVERIFY(valueStart >= start && valueEnd >= valueStart && valueEnd <= length);
        }
        const QByteArray unfolded = unfoldValue(exact.get(), length);
        QVERIFY(unfolded.size() <= length);
        // The result is not looked at; the call is here for the reads it makes.
        Quelm::headerValue(data, "a");
        // With the LFs turned into spaces first, every LF in the folded line is an inserted one,
        // and taking them out must give back the exact line.
        QByteArray line = data;
        line.replace('\n', ' ');
        QCOMPARE(withoutInsertedBreaks(foldHeaderLine(line), line), line);
    }
}

// Supplies a main() that needs no display. The .moc include after it is required because the
// Q_OBJECT class is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(tst_HeaderBlock)
#include "tst_headerblock.moc"
