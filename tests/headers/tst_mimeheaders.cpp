/*
 * Checks how the MIME header classes read, change and write Content-Type,
 * Content-Transfer-Encoding and Content-Disposition values. The parse tests fill a header with old
 * values, parse new text into it and compare the getters and the written bytes, so anything left
 * from before the parse shows up. The writing tests go round: a value is set, written, parsed into
 * a second object and compared. The final test repeats that round trip on the fields found in a
 * corpus of messages. The logging filter is state shared by the whole run: it is set before the
 * first test and changed around the corpus loop.
 */
#include "headerblock_p.h"
#include "mimeheaders.h"
#include "testutil.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

using namespace Quelm;
using namespace Quelm::Headers;

namespace {

// Collects the debug messages of the library while it lives.
class MessageCatcher
{
public:
    // The list outlives each catcher, so it is emptied here. Without that, the warning caught in
    // the "second word" row of token() would be counted again in the row after it.
    MessageCatcher()
    {
        messages().clear();
        previous = qInstallMessageHandler(&handler);
    }
    // Puts the earlier handler back on every way out of the test, including the early return that
    // a failing QCOMPARE makes.
    ~MessageCatcher() { qInstallMessageHandler(previous); }

    // Static because Qt takes a plain function pointer as message handler, which cannot carry an
    // object. All catchers share this one list, so two must not live at once: the second would
    // empty the list of the first.
    static QStringList &messages()
    {
        static QStringList list;
        return list;
    }

private:
    // Keeps messages of the category "quelm.mime", whatever their severity. Messages of other
    // categories are dropped while the catcher lives, not passed on to the previous handler.
    static void handler(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        if (qstrcmp(context.category, "quelm.mime") == 0)
            messages() << message;
    }

    // The handler that was installed before; the destructor needs it to undo the change.
    QtMessageHandler previous;
};

// Calls parse() directly to get its verdict, which the tests that go through from7BitString() do
// not look at. The pointers refer to the bytes of text, so text has to outlive the call, as it
// does here.
template<typename T> bool parseText(T &header, const QByteArray &text)
{
    const char *cursor = text.constData();
    return header.parse(cursor, text.constData() + text.size(), false);
}

} // namespace

// QtTest pairs each slot x() with x_data() by name and runs x() once for each row. The names and
// types in QFETCH must match the columns added there, or the test aborts at run time. Slots run in
// the order they are declared.
class tst_MimeHeaders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void token_data();
    void token();

    void contentTypeParse_data();
    void contentTypeParse();
    void contentTypePredicates_data();
    void contentTypePredicates();
    void mediaAndSubtype_data();
    void mediaAndSubtype();
    void contentTypeParameters();
    void partialParameters();
    void writeValues_data();
    void writeValues();
    void refusedMimeTypeAndBoundary_data();
    void refusedMimeTypeAndBoundary();
    void writeLongValues_data();
    void writeLongValues();
    void parametersReadBack_data();
    void parametersReadBack();
    void parsedCharsetIsKept();
    void failedListIsEmpty();

    void transferEncodingParse_data();
    void transferEncodingParse();
    void transferEncodingSetters();

    void dispositionParse_data();
    void dispositionParse();
    void dispositionWrite();

    void corpusRoundTrip();
};

// QtTest calls this before the first test. The category's debug messages must be switched on here,
// because token() compares the messages it catches and would otherwise find none.
void tst_MimeHeaders::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("quelm.mime.debug=true"));
}

// Two kinds of outcome are told apart: text after a complete token is tolerated but reported
// ("a/b" gives "a" and a message), while text without a token fails silently. Trailing blanks and
// comments are no garbage.
void tst_MimeHeaders::token_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<bool>("garbage");

    QTest::newRow("blank, comment")
        << QByteArray(" abc (note) ") << true << QByteArray("abc") << false;
    QTest::newRow("second word") << QByteArray("abc def") << true << QByteArray("abc") << true;
    QTest::newRow("stops at slash") << QByteArray("a/b") << true << QByteArray("a") << true;
    QTest::newRow("empty") << QByteArray() << false << QByteArray() << false;
    QTest::newRow("blanks only") << QByteArray(" \t ") << false << QByteArray() << false;
    QTest::newRow("no token") << QByteArray("(c) ;x") << false << QByteArray() << false;
}

void tst_MimeHeaders::token()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QByteArray, token);
    QFETCH(bool, garbage);

    Generics::Token header;
    // The old token must be gone after the parse, also after a failed one: the row "no token"
    // expects an empty result, not "old".
    header.setToken("old");
    // Made after the setter, so the messages counted come from the parse and the reads after it.
    MessageCatcher catcher;
    QCOMPARE(parseText(header, input), ok);
    QCOMPARE(header.token(), token);
    QCOMPARE(header.isEmpty(), token.isEmpty());
    QCOMPARE(header.as7BitString(false), token);
    // The whole list is compared, so a second message fails the test as well as a missing one. The
    // text is matched word for word and has to change together with the library's.
    const QStringList expected = garbage
        ? QStringList { QStringLiteral("Tokenizer Warning: trailing garbage after token in "
                                       "header allowing only a single token!") }
        : QStringList();
    QCOMPARE(MessageCatcher::messages(), expected);
}

// The rows fix what survives a failure. Without a complete type nothing is kept, but a type
// already read stays when what follows it is bad.
void tst_MimeHeaders::contentTypeParse_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("mimeType");
    QTest::addColumn<QByteArray>("written");

    // Parsing lowers the type and the parameter name but leaves the value alone, since a value may
    // depend on its case: "ISO-8859-1" keeps its capitals.
    QTest::newRow("case folded") << QByteArray("TEXT/Plain; Charset=\"ISO-8859-1\"") << true
                                 << QByteArray("text/plain")
                                 << QByteArray("text/plain; charset=\"ISO-8859-1\"");
    QTest::newRow("parameters sorted, quoted")
        << QByteArray("text/plain; format=flowed; charset=us-ascii") << true
        << QByteArray("text/plain")
        << QByteArray("text/plain; charset=\"us-ascii\"; format=\"flowed\"");
    // Blanks and comments may stand around each half of the type and the slash; "text (a) / (b)
    // html" is read as "text/html".
    QTest::newRow("blanks and comments") << QByteArray(" text (a) / (b) html (c) ") << true
                                         << QByteArray("text/html") << QByteArray("text/html");
    QTest::newRow("boundary with specials")
        << QByteArray("multipart/mixed;\n boundary=\"=_a b\"") << true
        << QByteArray("multipart/mixed") << QByteArray("multipart/mixed; boundary=\"=_a b\"");
    QTest::newRow("no subtype") << QByteArray("text") << false << QByteArray() << QByteArray();
    QTest::newRow("empty subtype") << QByteArray("text/ ") << false << QByteArray() << QByteArray();
    QTest::newRow("empty") << QByteArray() << false << QByteArray() << QByteArray();
    QTest::newRow("junk after type") << QByteArray("text/plain junk") << false
                                     << QByteArray("text/plain") << QByteArray("text/plain");
    // A parameter list is kept whole or not at all: charset=utf-8 is read before the bad "=x", yet
    // the written form is just "text/plain".
    QTest::newRow("bad parameter list") << QByteArray("text/plain; charset=utf-8; =x") << false
                                        << QByteArray("text/plain") << QByteArray("text/plain");
}

void tst_MimeHeaders::contentTypeParse()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QByteArray, mimeType);
    QFETCH(QByteArray, written);

    ContentType header;
    // An old type and an old parameter are put in first, so that the checks below show whether the
    // parse replaces both, in the failing rows too.
    header.setMimeType("old/type");
    header.setParameter("old", QStringLiteral("x"));
    QCOMPARE(parseText(header, input), ok);
    QCOMPARE(header.mimeType(), mimeType);
    QCOMPARE(header.as7BitString(false), written);
    // Asking for the field name does not force a line out: where there is no type, the result is
    // empty rather than a bare "Content-Type: ".
    QCOMPARE(header.as7BitString(true),
             written.isEmpty() ? QByteArray() : QByteArray("Content-Type: ") + written);
    QVERIFY(!header.hasParameter("old"));
}

void tst_MimeHeaders::contentTypePredicates_data()
{
    QTest::addColumn<QByteArray>("mimeType");
    QTest::addColumn<bool>("text");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<bool>("html");
    QTest::addColumn<bool>("image");
    QTest::addColumn<bool>("multipart");
    QTest::addColumn<bool>("partial");

    // A header without a type counts as plain text, the default that MIME gives a part with no
    // Content-Type, although isEmpty() is true for it at the same time.
    QTest::newRow("empty") << QByteArray() << true << true << false << false << false << false;
    QTest::newRow("plain") << QByteArray("Text/Plain") << true << true << false << false << false
                           << false;
    QTest::newRow("html kept as set")
        << QByteArray("Text/HTML") << true << false << true << false << false << false;
    QTest::newRow("image") << QByteArray("image/png") << false << false << false << true << false
                           << false;
    QTest::newRow("multipart") << QByteArray("MULTIPART/mixed") << false << false << false << false
                               << true << false;
    QTest::newRow("partial") << QByteArray("message/partial") << false << false << false << false
                             << false << true;
    // The media type has to match up to the slash: "textual/plain" begins with "text" but must not
    // count as text, nor as plain text.
    QTest::newRow("longer media type")
        << QByteArray("textual/plain") << false << false << false << false << false << false;
}

void tst_MimeHeaders::contentTypePredicates()
{
    QFETCH(QByteArray, mimeType);
    QFETCH(bool, text);
    QFETCH(bool, plain);
    QFETCH(bool, html);
    QFETCH(bool, image);
    QFETCH(bool, multipart);
    QFETCH(bool, partial);

    ContentType header;
    header.setMimeType(mimeType);
    // The setter keeps the case it is given, unlike a parse, which lowers it. "Text/HTML" comes
    // back as it was set, and the predicates have to ignore case to match it.
    QCOMPARE(header.mimeType(), mimeType);
    QCOMPARE(header.isEmpty(), mimeType.isEmpty());
    QCOMPARE(header.isText(), text);
    QCOMPARE(header.isPlainText(), plain);
    QCOMPARE(header.isHTMLText(), html);
    QCOMPARE(header.isImage(), image);
    QCOMPARE(header.isMultipart(), multipart);
    QCOMPARE(header.isPartial(), partial);
}

void tst_MimeHeaders::mediaAndSubtype_data()
{
    QTest::addColumn<QByteArray>("mimeType");
    QTest::addColumn<QByteArray>("media");
    QTest::addColumn<QByteArray>("sub");
    QTest::addColumn<bool>("isText");
    QTest::addColumn<bool>("isPlain");

    QTest::newRow("text/plain") << QByteArray("text/plain") << QByteArray("text")
                                << QByteArray("plain") << true << true;
    QTest::newRow("case ignored") << QByteArray("TEXT/PLAIN") << QByteArray("TEXT")
                                  << QByteArray("PLAIN") << true << true;
    QTest::newRow("textual/x") << QByteArray("textual/x") << QByteArray("textual")
                               << QByteArray("x") << false << false;
    // The counterpart of "textual/x" for the second half: "plainer" begins with "plain", so a
    // comparison by prefix would wrongly match.
    QTest::newRow("text/plainer") << QByteArray("text/plainer") << QByteArray("text")
                                  << QByteArray("plainer") << true << false;
}

void tst_MimeHeaders::mediaAndSubtype()
{
    QFETCH(QByteArray, mimeType);
    QFETCH(QByteArray, media);
    QFETCH(QByteArray, sub);
    QFETCH(bool, isText);
    QFETCH(bool, isPlain);

    ContentType header;
    QVERIFY(header.setMimeType(mimeType));
    QCOMPARE(header.mediaType(), media);
    QCOMPARE(header.subType(), sub);
    // A subtype that is there must not be a null array. The rows here all hold a slash, so the
    // expected value is false in each of them.
    QCOMPARE(header.subType().isNull(), !mimeType.contains('/'));
    QCOMPARE(header.isMediatype("text"), isText);
    QCOMPARE(header.isSubtype("plain"), isPlain);
    // The full match must agree with its halves: for "text/plainer" the media type matches and the
    // subtype does not, so the whole does not either.
    QCOMPARE(header.isMimeType("text/plain"), isText && isPlain);
}

void tst_MimeHeaders::contentTypeParameters()
{
    ContentType header;
    header.setMimeType("text/plain");
    // charset() falls back to UTF-8 when the parameter is missing, while parameter() shows that
    // nothing is stored. Code that must know whether a charset was given has to ask the latter.
    QCOMPARE(header.charset(), QByteArray("UTF-8"));
    QVERIFY(header.parameter("charset").isNull());

    // A null value leaves charset() at its default, but the spelling of the name sticks: the two
    // setters after it change this same entry, which is later written as "Charset" and not
    // "charset" or "CHARSET".
    header.setParameter("Charset", QString());
    QCOMPARE(header.charset(), QByteArray("UTF-8"));
    header.setCharset("iso-8859-15");
    header.setParameter("CHARSET", QStringLiteral("ISO-8859-2"));
    // One entry, under its first form.
    QCOMPARE(header.charset(), QByteArray("ISO-8859-2"));
    QVERIFY(header.hasParameter("charset"));
    QCOMPARE(header.as7BitString(false), QByteArray("text/plain; Charset=\"ISO-8859-2\""));

    header.setBoundary("b=1");
    header.setId("part@x");
    header.setName(QStringLiteral("a.txt"));
    QCOMPARE(header.boundary(), QByteArray("b=1"));
    QCOMPARE(header.id(), QByteArray("part@x"));
    QCOMPARE(header.name(), QStringLiteral("a.txt"));
    // Names are sorted without regard to case. By plain byte order the capital C would put
    // "Charset" before "boundary"; here it comes after it.
    QCOMPARE(header.as7BitString(false),
             QByteArray("text/plain; boundary=\"b=1\"; Charset=\"ISO-8859-2\"; id=\"part@x\"; "
                        "name=\"a.txt\""));

    // A parameter without a name is not written.
    header.setParameter(QByteArray(), QStringLiteral("x"));
    QVERIFY(!header.as7BitString(false).contains("=\"x\""));

    // A type with parameters but no MIME type writes nothing.
    header.setMimeType(QByteArray());
    // Whether the header is empty depends on the MIME type, not on the parameters, which are still
    // set from the steps above.
    QVERIFY(header.isEmpty());
    QCOMPARE(header.as7BitString(), QByteArray());
}

void tst_MimeHeaders::partialParameters()
{
    ContentType header;
    header.setMimeType("message/partial");
    // -1 stands for a parameter that is not there.
    QCOMPARE(header.partialNumber(), -1);
    QCOMPARE(header.partialCount(), -1);
    // The total comes first and the part's number second: (3, 1) means part 1 of 3 and is written
    // as number="1"; total="3". Swapped arguments would compile without complaint.
    header.setPartialParams(3, 1);
    QCOMPARE(header.partialNumber(), 1);
    QCOMPARE(header.partialCount(), 3);
    QCOMPARE(header.as7BitString(false), QByteArray("message/partial; number=\"1\"; total=\"3\""));

    header.from7BitString("message/partial; number=x; total=\"\"; id=\"a\"");
    // A number that is present but cannot be read gives 0, whereas an empty value, as for total,
    // counts as missing and gives -1.
    QCOMPARE(header.partialNumber(), 0);
    QCOMPARE(header.partialCount(), -1);
    // The setter checks no range: -2 is stored and read back as it is.
    header.setPartialParams(-2, 12);
    QCOMPARE(header.partialNumber(), 12);
    QCOMPARE(header.partialCount(), -2);
}

// A value is written in one of two forms: in quotes if it can stand there, otherwise
// percent-encoded behind a charset, with a star after the name (RFC 2231). The rows mark where the
// one form gives way to the other.
void tst_MimeHeaders::writeValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("token is quoted")
        << QStringLiteral("a") << QByteArray() << QByteArray("a/b; p=\"a\"");
    // Inside quotes a backslash goes before each quote and each backslash, so the five characters
    // a"b\c become the seven a\"b\\c.
    QTest::newRow("quote and backslash")
        << QStringLiteral("a\"b\\c") << QByteArray() << QByteArray("a/b; p=\"a\\\"b\\\\c\"");
    QTest::newRow("non-ASCII, default charset")
        << QStringLiteral("é") << QByteArray() << QByteArray("a/b; p*=UTF-8''%C3%A9");
    // The header's charset decides the bytes: é is the single byte E9 in ISO-8859-1 but C3 A9 in
    // UTF-8, as in the row before. The blank has to be escaped too, as %20.
    QTest::newRow("non-ASCII, header charset") << QStringLiteral("né a") << QByteArray("iso-8859-1")
                                               << QByteArray("a/b; p*=ISO-8859-1''n%E9%20a");
    // A line break inside the quoted form would end the header line.
    QTest::newRow("not in header charset") << QStringLiteral("日") << QByteArray("iso-8859-1")
                                           << QByteArray("a/b; p*=UTF-8''%E6%97%A5");
    QTest::newRow("line break") << QStringLiteral("a\r\nBcc: x") << QByteArray()
                                << QByteArray("a/b; p*=UTF-8''a%0D%0ABcc%3A%20x");
    // The value is plain ASCII and would fit in quotes, but a reader might decode it as an encoded
    // word there. With = and ? escaped as %3D and %3F it no longer looks like one.
    QTest::newRow("looks like an encoded word")
        << QStringLiteral("=?UTF-8?Q?a?=") << QByteArray()
        << QByteArray("a/b; p*=UTF-8''%3D%3FUTF-8%3FQ%3Fa%3F%3D");
    QTest::newRow("tab stays quoted")
        << QStringLiteral("a\tb") << QByteArray() << QByteArray("a/b; p=\"a\tb\"");
}

void tst_MimeHeaders::writeValues()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, written);

    ContentType header;
    header.setMimeType("a/b");
    // An empty charset leaves the default in force: the rows without one are written as UTF-8.
    header.setRFC2047Charset(charset);
    header.setParameter("p", value);
    QCOMPARE(header.as7BitString(false), written);

    // What was written reads back as the value.
    ContentType reread;
    reread.from7BitString(written);
    QCOMPARE(reread.parameter("p"), value);
}

// For a type, an empty value is accepted and clears it; for a boundary it is refused, since a
// multipart cannot be split without one.
void tst_MimeHeaders::refusedMimeTypeAndBoundary_data()
{
    QTest::addColumn<bool>("isBoundary");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("ok");

    QTest::newRow("type") << false << QByteArray("Text/HTML") << true;
    QTest::newRow("type with dots and plus")
        << false << QByteArray("application/vnd.a+xml") << true;
    QTest::newRow("no subtype") << false << QByteArray("text") << false;
    QTest::newRow("second slash") << false << QByteArray("a/b/plain") << false;
    QTest::newRow("empty clears") << false << QByteArray() << true;
    QTest::newRow("empty subtype") << false << QByteArray("text/") << false;
    QTest::newRow("parameter in type") << false << QByteArray("text/plain; charset=x") << false;
    QTest::newRow("line break in type") << false << QByteArray("text/plain\nBcc: x") << false;
    QTest::newRow("boundary") << true << QByteArray("=_a'()+_,-./:=? b") << true;
    // RFC 2046 allows a boundary 1 to 70 characters, so 70 and 71 are the values on either side of
    // the limit.
    QTest::newRow("boundary of 70") << true << QByteArray(70, 'b') << true;
    QTest::newRow("boundary of 71") << true << QByteArray(71, 'b') << false;
    QTest::newRow("empty boundary") << true << QByteArray() << false;
    // A blank may stand inside a boundary, as in the row "boundary", but not at its end, where it
    // could not be told from padding that transport added to the line.
    QTest::newRow("boundary ends in space") << true << QByteArray("ab ") << false;
    QTest::newRow("quote in boundary") << true << QByteArray("a\"b") << false;
    QTest::newRow("line break in boundary") << true << QByteArray("a\r\nb") << false;
}

// The setters take only what a reader can read back; anything else is
// refused with a warning that names it, and the old value stays.
void tst_MimeHeaders::refusedMimeTypeAndBoundary()
{
    QFETCH(bool, isBoundary);
    QFETCH(QByteArray, value);
    QFETCH(bool, ok);

    ContentType header;
    header.from7BitString("multipart/mixed; boundary=old");
    // The expected warning has to be announced before the setter runs, and QtTest fails the test
    // if it never comes. Only the start is matched, for example "text" with its quotes and then "
    // is not a ", so the rest of the wording is free.
    if (!ok) {
        const QByteArray start = "\"" + value + "\" is not a ";
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(QLatin1String("^")
                               + QRegularExpression::escape(QString::fromLatin1(start))));
    }
    if (isBoundary) {
        QCOMPARE(header.setBoundary(value), ok);
        QCOMPARE(header.boundary(), ok ? value : QByteArray("old"));
        // Read back in both cases: an accepted boundary has to survive its quoting, and a refused
        // one must leave "old" in the written form too.
        ContentType reread;
        reread.from7BitString(header.as7BitString(false));
        QCOMPARE(reread.boundary(), header.boundary());
    } else {
        QCOMPARE(header.setMimeType(value), ok);
        QCOMPARE(header.mimeType(), ok ? value : QByteArray("multipart/mixed"));
    }
}

void tst_MimeHeaders::writeLongValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("charset");

    QTest::newRow("utf-8 accents")
        << QStringLiteral("R\u00e9sum\u00e9 f\u00fcr die Gr\u00fc\u00dfe ").repeated(5)
        << QByteArray();
    // Length has to be judged after encoding: these 45 characters are 135 bytes in UTF-8 and 405
    // characters once each byte is written as a percent sign and two digits.
    QTest::newRow("utf-8 three-byte")
        << QStringLiteral("\u65e5\u672c\u8a9e").repeated(15) << QByteArray();
    QTest::newRow("latin-1") << QStringLiteral("\u00e9t\u00e9 ").repeated(20)
                             << QByteArray("ISO-8859-1");
    QTest::newRow("ascii with quotes")
        << QStringLiteral("a \"quoted\" back\\slash name ").repeated(6) << QByteArray();
    // There is no blank to fold at, so cutting the value into sections is the one way to keep the
    // lines short.
    QTest::newRow("ascii without blanks") << QStringLiteral("x").repeated(300) << QByteArray();
}

// A value longer than a line is written as numbered sections: folded, no
// line is over 78 characters, and the sections read back as the value.
void tst_MimeHeaders::writeLongValues()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, charset);

    ContentDisposition header;
    header.setDisposition(DispositionAttachment);
    header.setRFC2047Charset(charset);
    header.setFilename(value);
    const QByteArray written = header.as7BitString(false);
    // The name is checked without an equals sign because a section can be written as filename*0=
    // or, when percent-encoded, as filename*0*=.
    QVERIFY2(written.contains("filename*0"), written.constData());
    QVERIFY2(written.contains("filename*1"), written.constData());
    // Folded with the field name in front, since "Content-Disposition: " takes up room on the
    // first line and counts towards the limit.
    const QByteArray folded = foldHeaderLine(header.as7BitString(true));
    for (const QByteArray &line : folded.split('\n'))
        QVERIFY2(line.size() <= 78, line.constData());

    ContentDisposition reread;
    reread.from7BitString(written);
    // Compared to the last character: several of the values end in a blank, which must not be lost
    // where the sections are joined.
    QCOMPARE(reread.filename(), value);
}

// Names with stars look like sections of a longer value (title*2 would be the third part of
// title). These rows use them where the sections do not add up, together with values or names so
// long that writing them calls for sections.
void tst_MimeHeaders::parametersReadBack_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<QByteArray>>("names");

    const QByteArray longValue = QByteArray("\"") + QByteArray(100, 'a') + '"';
    QTest::newRow("section without a first section, long value")
        << QByteArray("; title*2=" + longValue) << QList<QByteArray> { "title*2" };
    // The last star marks the value as percent-encoded and is not part of the name, which is
    // therefore a*b*2.
    QTest::newRow("long extended section without a first section")
        << QByteArray("; a*b*2*=" + QByteArray(40, '\xf4')) << QList<QByteArray> { "a*b*2" };
    // Cut into sections, the long title would itself produce names such as title*2, and the reader
    // could mix them up with the separate parameter of that name. Both have to come back with
    // their own values.
    QTest::newRow("long value beside a section of its name")
        << QByteArray("; title=" + longValue + "; title*2=b")
        << QList<QByteArray> { "title", "title*2" };
    QTest::newRow("long value beside a deeper section of its name")
        << QByteArray("; title=" + longValue + "; title*1*7=b")
        << QList<QByteArray> { "title", "title*1*7" };
    QTest::newRow("name whose sections would name nothing")
        << QByteArray("; **0=" + longValue) << QList<QByteArray> { "**0" };
    // Here the name fills the line by itself and the empty value offers nothing to cut. The
    // parameter b checks that reading goes on correctly after it.
    QTest::newRow("long name, empty value") << QByteArray("; " + QByteArray(80, 'n') + "=\"\"; b=c")
                                            << QList<QByteArray> { QByteArray(80, 'n'), "b" };
}

// Whatever names the sender used, a written list reads back as the same
// parameters, and writes the same again.
void tst_MimeHeaders::parametersReadBack()
{
    QFETCH(QByteArray, input);
    QFETCH(QList<QByteArray>, names);

    Generics::Parametrized header;
    QVERIFY(parseText(header, input));
    const QByteArray written = header.as7BitString(false);
    Generics::Parametrized reread;
    // The written list has no semicolon in front, unlike the inputs above; parse() takes both.
    QVERIFY2(parseText(reread, written), written.constData());
    for (const QByteArray &name : names) {
        QVERIFY2(header.hasParameter(name), name.constData());
        QVERIFY2(reread.hasParameter(name), written.constData());
        // The second object is compared with the first, not with fixed text, so a row states just
        // the names that must exist.
        QCOMPARE(reread.parameter(name), header.parameter(name));
    }
    // Writing must settle after one pass; otherwise a message would change again each time it is
    // read and saved.
    QCOMPARE(reread.as7BitString(false), written);
}

void tst_MimeHeaders::parsedCharsetIsKept()
{
    ContentType header;
    header.from7BitString("text/plain; name*=iso-8859-1''%E9t%E9");
    QCOMPARE(header.name(), QStringLiteral("été"));
    // The charset named in a parameter becomes the header's own, in capitals, and is used for
    // writing. With the default, the line below would give UTF-8''%C3%A9t%C3%A9 instead.
    QCOMPARE(header.rfc2047Charset(), QByteArray("ISO-8859-1"));
    QCOMPARE(header.as7BitString(false), QByteArray("text/plain; name*=ISO-8859-1''%E9t%E9"));

    // A list without a charset restores the default; a failed one keeps it.
    header.from7BitString("text/plain; name*=iso-8859-2''%B9");
    header.from7BitString("text/plain; =x");
    QCOMPARE(header.rfc2047Charset(), QByteArray("ISO-8859-2"));
    header.from7BitString("text/plain; name=x");
    QCOMPARE(header.rfc2047Charset(), QByteArray("UTF-8"));
}

// A failed parse leaves no parameters at all: neither a and b from the earlier list nor c, which
// was read before "junk" ended the attempt.
void tst_MimeHeaders::failedListIsEmpty()
{
    Generics::Parametrized header;
    QVERIFY(parseText(header, "; a=1; b=2"));
    QCOMPARE(header.as7BitString(false), QByteArray("a=\"1\"; b=\"2\""));
    QVERIFY(!parseText(header, "; c=3; junk"));
    QVERIFY(header.isEmpty());
    QVERIFY(!header.hasParameter("a"));
    QVERIFY(!header.hasParameter("c"));
    QCOMPARE(header.as7BitString(false), QByteArray());
}

// The token column is filled just where the mechanism is not a known one. Known mechanisms are
// written in the library's own spelling, so "8BIT" comes back as "8Bit".
void tst_MimeHeaders::transferEncodingParse_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("7bit") << QByteArray("7bit") << true << int(Encoding7Bit) << QByteArray()
                          << QByteArray("7Bit");
    QTest::newRow("8BIT") << QByteArray(" 8BIT ") << true << int(Encoding8Bit) << QByteArray()
                          << QByteArray("8Bit");
    QTest::newRow("quoted-printable")
        << QByteArray("Quoted-Printable") << true << int(EncodingQuotedPrintable) << QByteArray()
        << QByteArray("quoted-printable");
    QTest::newRow("base64, comment") << QByteArray("BASE64 (comment)") << true
                                     << int(EncodingBase64) << QByteArray() << QByteArray("base64");
    // Junk after the token does not fail the parse here, whereas junk after the type fails a
    // Content-Type and junk after the word fails a Content-Disposition.
    QTest::newRow("base64, junk") << QByteArray("base64 junk") << true << int(EncodingBase64)
                                  << QByteArray() << QByteArray("base64");
    QTest::newRow("x-uuencode") << QByteArray("X-UUENCODE") << true << int(EncodingUuencode)
                                << QByteArray() << QByteArray("x-uuencode");
    QTest::newRow("binary") << QByteArray("binary") << true << int(EncodingBinary) << QByteArray()
                            << QByteArray("binary");
    // "x-uuencode" is known but "uuencode" is not. The encoding then reads as 7bit, while the word
    // itself is kept as the token and written back, so the sender's text is not lost.
    QTest::newRow("unknown mechanism") << QByteArray("uuencode") << true << int(Encoding7Bit)
                                       << QByteArray("uuencode") << QByteArray("uuencode");
    // A failed parse falls back to 7bit, the default in MIME, and the header is still written.
    QTest::newRow("empty") << QByteArray() << false << int(Encoding7Bit) << QByteArray()
                           << QByteArray("7Bit");
    QTest::newRow("no token") << QByteArray("(x) =") << false << int(Encoding7Bit) << QByteArray()
                              << QByteArray("7Bit");
}

void tst_MimeHeaders::transferEncodingParse()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(int, encoding);
    QFETCH(QByteArray, token);
    QFETCH(QByteArray, written);

    ContentTransferEncoding header;
    // Both values differ from what a failed parse must leave, so the test sees whether the
    // encoding and the token are each reset.
    header.setEncoding(EncodingBinary);
    header.setToken("old");
    QCOMPARE(parseText(header, input), ok);
    QCOMPARE(int(header.encoding()), encoding);
    QCOMPARE(header.token(), token);
    QVERIFY(!header.isEmpty());
    QCOMPARE(header.as7BitString(false), written);
    QCOMPARE(header.as7BitString(true), "Content-Transfer-Encoding: " + written);
}

void tst_MimeHeaders::transferEncodingSetters()
{
    ContentTransferEncoding header;
    QCOMPARE(header.as7BitString(), QByteArray("Content-Transfer-Encoding: 7Bit"));
    // The token and the encoding exclude each other in what is written: a token set by hand is
    // written in place of the encoding, and setting an encoding clears the token.
    header.setToken("x-custom");
    QCOMPARE(header.as7BitString(false), QByteArray("x-custom"));
    header.setEncoding(EncodingBase64);
    QVERIFY(header.token().isEmpty());
    QCOMPARE(header.as7BitString(false), QByteArray("base64"));
    // A value outside the table, with no token, writes nothing after the name.
    header.setEncoding(contentEncoding(7));
    QCOMPARE(header.as7BitString(false), QByteArray());
}

void tst_MimeHeaders::dispositionParse_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("disposition");
    QTest::addColumn<QString>("filename");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("attachment with name")
        << QByteArray("Attachment; filename=\"a.txt\"") << true << int(DispositionAttachment)
        << QStringLiteral("a.txt") << QByteArray("attachment; filename=\"a.txt\"");
    QTest::newRow("inline") << QByteArray(" INLINE ") << true << int(DispositionInline) << QString()
                            << QByteArray("inline");
    // The writer escapes more than the reader needs: the dot arrives as it is and goes out as %2E.
    // The text changes but the file name does not.
    QTest::newRow("extended file name")
        << QByteArray("attachment; filename*=UTF-8''%C3%A9.txt; size=3") << true
        << int(DispositionAttachment) << QStringLiteral("é.txt")
        << QByteArray("attachment; filename*=UTF-8''%C3%A9%2Etxt; size=\"3\"");
    // A word that is not known fails the parse and leaves nothing to write; its parameters are not
    // kept either.
    QTest::newRow("unknown word") << QByteArray("form-data; name=x") << false
                                  << int(DispositionNone) << QString() << QByteArray();
    QTest::newRow("junk after word") << QByteArray("inline junk") << false << int(DispositionInline)
                                     << QString() << QByteArray("inline");
    // As with Content-Type, the word stays and the whole list goes: filename=a is dropped because
    // of the "=b" after it.
    QTest::newRow("bad parameter list")
        << QByteArray("attachment; filename=a; =b") << false << int(DispositionAttachment)
        << QString() << QByteArray("attachment");
    QTest::newRow("empty") << QByteArray() << false << int(DispositionNone) << QString()
                           << QByteArray();
}

void tst_MimeHeaders::dispositionParse()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(int, disposition);
    QFETCH(QString, filename);
    QFETCH(QByteArray, written);

    ContentDisposition header;
    header.setDisposition(DispositionInline);
    header.setFilename(QStringLiteral("old"));
    QCOMPARE(parseText(header, input), ok);
    QCOMPARE(int(header.disposition()), disposition);
    // This holds because a failed word also drops the old file name; a file name by itself would
    // make the header not empty, as dispositionWrite() shows.
    QCOMPARE(header.isEmpty(), disposition == DispositionNone);
    QCOMPARE(header.filename(), filename);
    QCOMPARE(header.as7BitString(false), written);
}

void tst_MimeHeaders::dispositionWrite()
{
    ContentDisposition header;
    QVERIFY(header.isEmpty());
    header.setFilename(QStringLiteral("a b.pdf"));
    // A file name without a disposition makes an attachment, not nothing.
    QVERIFY(!header.isEmpty());
    QCOMPARE(header.as7BitString(),
             QByteArray("Content-Disposition: attachment; filename=\"a b.pdf\""));
    // Changing the disposition keeps the file name that was set before it.
    header.setDisposition(DispositionInline);
    QCOMPARE(header.as7BitString(),
             QByteArray("Content-Disposition: inline; filename=\"a b.pdf\""));
    // With the value 3 nothing is written, not even the field name, although a file name was set
    // earlier.
    header.setDisposition(contentDisposition(3));
    QCOMPARE(header.as7BitString(), QByteArray());
}

namespace {

// The unfolded bodies of every field named name in text, wherever a line
// begins with it (the body parts' heads included).
QList<QByteArray> fieldBodies(const QByteArray &text, QByteArrayView name)
{
    QList<QByteArray> bodies;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        // The size is tested first because the next test reads the byte just after the name.
        // Asking for a colon there keeps a longer field name that begins the same from matching.
        if (line.size() <= name.size() || line[name.size()] != ':'
            || qstrnicmp(line.constData(), name.size(), name.data(), name.size()) != 0)
            continue;
        QByteArray body = line.mid(name.size() + 1);
        // Lines that begin with a blank or tab continue the field, and ++i uses them up so that
        // the outer loop does not look at them again. An empty line ends the field; in text with
        // CR LF it is a lone CR, which is no blank and ends it as well.
        while (i + 1 < lines.size() && !lines[i + 1].isEmpty()
               && (lines[i + 1][0] == ' ' || lines[i + 1][0] == '\t'))
            body += lines[++i];
        // Splitting at LF leaves the CR of each line end in the body, so every CR is taken out.
        bodies << body.replace('\r', "");
    }
    return bodies;
}

// Writing what was read and reading it again must give the same header.
template<typename T> bool roundTrips(const QByteArray &body, QByteArray &first, QByteArray &second)
{
    T header;
    header.from7BitString(body);
    first = header.as7BitString(false);
    T reread;
    reread.from7BitString(first);
    second = reread.as7BitString(false);
    return first == second;
}

} // namespace

void tst_MimeHeaders::corpusRoundTrip()
{
    const QStringList files = QuelmTest::corpusMessages();
    if (files.isEmpty())
        QSKIP("no corpus");
    // Real messages can set off many of the library's debug messages; without this they would fill
    // the log.
    QLoggingCategory::setFilterRules(QStringLiteral("quelm.mime.debug=false"));
    int fields = 0;
    for (const QString &file : files) {
        const QByteArray text = QuelmTest::readFile(file);
        QByteArray first, second;
        for (const QByteArray &body : fieldBodies(text, "Content-Type")) {
            ++fields;
            if (!roundTrips<ContentType>(body, first, second))
                QFAIL(qPrintable(file + QLatin1String(": ") + QString::fromLatin1(body)
                                 + QLatin1String(" -> ") + QString::fromLatin1(first)
                                 + QLatin1String(" -> ") + QString::fromLatin1(second)));
        }
        for (const QByteArray &body : fieldBodies(text, "Content-Disposition")) {
            ++fields;
            if (!roundTrips<ContentDisposition>(body, first, second))
                QFAIL(qPrintable(file + QLatin1String(": ") + QString::fromLatin1(body)
                                 + QLatin1String(" -> ") + QString::fromLatin1(first)
                                 + QLatin1String(" -> ") + QString::fromLatin1(second)));
        }
    }
    // The filter rules hold for the whole process, so the setting from initTestCase() is put back.
    QLoggingCategory::setFilterRules(QStringLiteral("quelm.mime.debug=true"));
    // Guards against a pass that compared nothing, for instance if the files could not be read or
    // fieldBodies() found no field.
    QVERIFY(fields > 0);
}

// Runs the slots without creating an application object, so the tests must not use anything that
// needs one, such as an event loop.
QTEST_APPLESS_MAIN(tst_MimeHeaders)

#include "tst_mimeheaders.moc"
