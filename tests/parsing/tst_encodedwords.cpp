/*
 * Checks the reading and writing of RFC 2047 encoded words, the form in which header text outside
 * ASCII travels. The reading tests call parseEncodedWord() directly and also reach it through
 * phrases and comments, where the white space between words matters. The writing tests compare
 * encodeRFC2047String() and encodeRFC2047Sentence() with exact bytes, then feed what was written
 * back into the reader. For long texts the last test takes the output apart at its blanks and
 * rebuilds the text as a mail reader would.
 */
#include "encodedwords_p.h"
#include "scanner_p.h"

#include <QLoggingCategory>
#include <QTest>

#include <memory>

using namespace Quelm;

namespace {

// Decodes the one encoded word that the writer put into its output and puts
// it back between the literal parts, so that writing can be checked against
// reading.
QString readBack(const QByteArray &wire)
{
    // Only the first word is decoded. A second one would come back as raw text in the tail, so
    // this suits texts short enough for a single word; longTextSplitsIntoWords() does its own
    // joining.
    const qsizetype start = wire.indexOf("=?");
    if (start < 0)
        return QString::fromLatin1(wire);
    // The parser expects the cursor on the "?", with the "=" already consumed, hence the extra 1.
    const char *cursor = wire.constData() + start + 1;
    const char *end = wire.constData() + wire.size();
    QString word;
    // A word that cannot be read gives a null string, which then fails the caller's comparison
    // with its text.
    if (!HeaderParsing::parseEncodedWord(cursor, end, word))
        return QString();
    // The parser has left the cursor just after "?=", so what remains is the literal tail.
    return QString::fromLatin1(wire.left(start)) + word
        + QString::fromLatin1(QByteArrayView(cursor, end - cursor));
}

// Several rows share this text. It must equal the logged message to the letter, because
// ignoreMessage() compares whole strings.
const QString prematureEnd = QStringLiteral("Tokenizer Warning: Premature end of EncodedWord");

} // namespace

class tst_EncodedWords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The rows of parse() that expect debug messages depend on this; a filtered category would
        // deliver none and those rows would fail.
        QLoggingCategory::setFilterRules(QStringLiteral("quelm.mime.debug=true"));
    }

    void parse_data();
    void parse();
    void rfcExamples_data();
    void rfcExamples();
    void encodeString_data();
    void encodeString();
    void unknownCharsetWritesUtf8();
    void encodeSentence_data();
    void encodeSentence();
    void roundTrip_data();
    void roundTrip();
    void longTextSplitsIntoWords_data();
    void longTextSplitsIntoWords();
};

// Input starts just after the "=" of "=?".
void tst_EncodedWords::parse_data()
{
    // rest is what must remain from the cursor on after a success, and messages are the debug
    // lines that must appear.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("rest");
    QTest::addColumn<QStringList>("messages");

    // An additional debug message fails no row; only a listed one that stays away does.
    const QStringList none;
    // The blank after "?=" stays unread: whether it counts depends on what follows, which the
    // caller has to decide.
    QTest::newRow("base64 utf-8") << QByteArray("?UTF-8?B?w6k=?= x") << true
                                  << QStringLiteral("\u00e9") << QByteArray(" x") << none;
    QTest::newRow("q latin-1") << QByteArray("?ISO-8859-1?Q?a=E9?=") << true
                               << QStringLiteral("a\u00e9") << QByteArray() << none;
    // The encoding letter may be in either case, and in Q text "_" stands for a blank.
    QTest::newRow("lower-case encoding")
        << QByteArray("?utf-8?q?a_b?=") << true << QStringLiteral("a b") << QByteArray() << none;
    // A language tag may follow the charset after "*"; it must be cut off before the charset is
    // looked up.
    QTest::newRow("language dropped")
        << QByteArray("?utf-8*en?Q?a?=") << true << QStringLiteral("a") << QByteArray() << none;
    // An unknown charset does not fail the word: each byte is read as Latin-1, so E9 becomes
    // U+00E9.
    QTest::newRow("unknown charset as latin-1")
        << QByteArray("?x-no-such-charset?Q?a=E9?=") << true << QStringLiteral("a\u00e9")
        << QByteArray() << none;
    // The rules of whole texts hold here too: a word names a charset, its
    // encoding is B or Q, and no white space stands in either.
    QTest::newRow("empty charset")
        << QByteArray("??Q?=E9?=") << false << QString() << QByteArray() << none;
    QTest::newRow("encoding by a longer name")
        << QByteArray("?utf-8?base64?w6k=?=") << false << QString() << QByteArray()
        << QStringList { QStringLiteral("Tokenizer Warning: unknown Encoding: \" base64 \"") };
    QTest::newRow("blank in charset")
        << QByteArray("?utf 8?Q?a?=") << false << QString() << QByteArray() << none;
    // The decoded text contains half a surrogate pair. The word is still accepted, but the half
    // becomes U+FFFD so that the result is well-formed UTF-16.
    QTest::newRow("unpaired surrogate") << QByteArray("?utf-7?Q?+3is?=") << true
                                        << QStringLiteral("\ufffd") << QByteArray() << none;
    QTest::newRow("koi8-r") << QByteArray("?koi8-r?B?8NLJ18XU?=") << true
                            << QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442")
                            << QByteArray() << none;
    QTest::newRow("empty text") << QByteArray("?cs?Q?"
                                              "?=")
                                << true << QString() << QByteArray() << none;
    // Only "?=" ends the word, so a single question mark inside stays in the text and is merely
    // reported.
    QTest::newRow("stray question mark")
        << QByteArray("?utf-8?Q?a?b?=") << true << QStringLiteral("a?b") << QByteArray()
        << QStringList { QStringLiteral(
               "Tokenizer Warning: Stray '?' in q-encoded word, ignoring this.") };
    QTest::newRow("unknown encoding")
        << QByteArray("?UTF-8?X?abc?=") << false << QString() << QByteArray()
        << QStringList { QStringLiteral("Tokenizer Warning: unknown Encoding: \" X \"") };
    QTest::newRow("no closing") << QByteArray("?UTF-8?Q?abc") << false << QString() << QByteArray()
                                << QStringList { prematureEnd };
    // The "?" that ends the encoding field cannot also begin the closing "?=". With one more "?"
    // this would be the "empty text" row, which succeeds.
    QTest::newRow("close overlaps name end") << QByteArray("?cs?Q?=") << false << QString()
                                             << QByteArray() << QStringList { prematureEnd };
    // The last byte could begin "?=", but the reader must not look past the end for the "=".
    QTest::newRow("question mark last") << QByteArray("?cs?Q?a?") << false << QString()
                                        << QByteArray() << QStringList { prematureEnd };
    QTest::newRow("no encoding field")
        << QByteArray("?cs") << false << QString() << QByteArray() << QStringList { prematureEnd };
    QTest::newRow("no text field") << QByteArray("?cs?Q") << false << QString() << QByteArray()
                                   << QStringList { prematureEnd };
    QTest::newRow("not an encoded word")
        << QByteArray("x?=") << false << QString() << QByteArray() << none;
    // A new "=?" before the first word is closed makes that word fail, instead of letting it run
    // on to the "?=" of the second.
    QTest::newRow("next word starts inside")
        << QByteArray("?cs?Q?a =?cs?Q?b?=") << false << QString() << QByteArray() << none;
}

void tst_EncodedWords::parse()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QByteArray, rest);
    QFETCH(QStringList, messages);

    // An exact-size copy, so that a read past the end shows in the sanitizer build.
    const std::unique_ptr<char[]> buffer(new char[input.size() + 1]);
    memcpy(buffer.get(), input.constData(), input.size());
    const char *end = buffer.get() + input.size();
    const char *cursor = buffer.get();
    // Expected messages have to be registered before the call that logs them.
    for (const QString &message : messages)
        QTest::ignoreMessage(QtDebugMsg, qPrintable(message));
    QString result;
    QCOMPARE(HeaderParsing::parseEncodedWord(cursor, end, result), ok);
    // A failure fixes neither the result nor the cursor, so the text and rest in the refused rows
    // are mere fillers.
    if (ok) {
        QCOMPARE(result, text);
        QCOMPARE(QByteArray(cursor, end - cursor), rest);
    }
}

// The examples of RFC 2047, read where the scanner meets them: in phrases
// (display names, where white space between words is dropped) and comments.
void tst_EncodedWords::rfcExamples_data()
{
    // comment chooses the parser. Inputs for comments start after the opening parenthesis, which
    // the caller has already consumed, and include the closing one.
    QTest::addColumn<bool>("comment");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("text");

    QTest::newRow("single") << false << QByteArray("=?ISO-8859-1?Q?a?=") << QStringLiteral("a");
    QTest::newRow("word after") << false << QByteArray("=?ISO-8859-1?Q?a?= b")
                                << QStringLiteral("a b");
    // White space between two encoded words is dropped whatever its length, including the folded
    // line two rows down. A blank next to a plain word, as in the row before, is kept.
    QTest::newRow("adjacent") << false << QByteArray("=?ISO-8859-1?Q?a?= =?ISO-8859-1?Q?b?=")
                              << QStringLiteral("ab");
    QTest::newRow("two spaces") << false << QByteArray("=?ISO-8859-1?Q?a?=  =?ISO-8859-1?Q?b?=")
                                << QStringLiteral("ab");
    QTest::newRow("folded") << false << QByteArray("=?ISO-8859-1?Q?a?=\r\n    =?ISO-8859-1?Q?b?=")
                            << QStringLiteral("ab");
    QTest::newRow("underscore") << false << QByteArray("=?ISO-8859-1?Q?a_b?=")
                                << QStringLiteral("a b");
    // A blank that should survive between two words has to be encoded inside one of them, here as
    // the "_" before b.
    QTest::newRow("space in second charset")
        << false << QByteArray("=?ISO-8859-1?Q?a?= =?ISO-8859-2?Q?_b?=") << QStringLiteral("a b");
    // The phrase ends before "<", and the blank in front of the bracket does not become part of
    // the name.
    QTest::newRow("us-ascii name")
        << false << QByteArray("=?US-ASCII?Q?Keith_Moore?= <m@x>") << QStringLiteral("Keith Moore");
    QTest::newRow("latin-1 name") << false
                                  << QByteArray("=?ISO-8859-1?Q?Keld_J=F8rn_Simonsen?= <k@x>")
                                  << QStringLiteral("Keld J\u00f8rn Simonsen");
    QTest::newRow("word then atom") << false << QByteArray("=?ISO-8859-1?Q?Andr=E9?= Pirard <p@x>")
                                    << QStringLiteral("Andr\u00e9 Pirard");
    // The words are decoded each with its own charset and then joined without a blank, so "yo" and
    // "u" form one word again.
    QTest::newRow("base64 across charsets")
        << false
        << QByteArray("=?ISO-8859-1?B?SWYgeW91IGNhbiByZWFkIHRoaXMgeW8=?=\r\n "
                      "=?ISO-8859-2?B?dSB1bmRlcnN0YW5kIHRoZSBleGFtcGxlLg==?=")
        << QStringLiteral("If you can read this you understand the example.");
    QTest::newRow("comment") << true << QByteArray("=?ISO-8859-1?Q?a?=)") << QStringLiteral("a");
    QTest::newRow("comment, word after")
        << true << QByteArray("=?ISO-8859-1?Q?a?= b)") << QStringLiteral("a b");
    QTest::newRow("comment, adjacent")
        << true << QByteArray("=?ISO-8859-1?Q?a?= =?ISO-8859-1?Q?b?=)") << QStringLiteral("ab");
}

void tst_EncodedWords::rfcExamples()
{
    QFETCH(bool, comment);
    QFETCH(QByteArray, input);
    QFETCH(QString, text);

    const char *cursor = input.constData();
    const char *end = cursor + input.size();
    QString result;
    if (comment)
        QVERIFY(HeaderParsing::parseComment(cursor, end, result, true, true));
    else
        QVERIFY(HeaderParsing::parsePhrase(cursor, end, result, true));
    // Only the text is compared; the position of the cursor after a phrase or comment is not
    // checked here.
    QCOMPARE(result, text);
}

void tst_EncodedWords::encodeString_data()
{
    // wire is compared byte for byte, so the choice between B and Q and the spelling of the
    // charset name are part of what these rows fix.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<bool>("addressHeader");
    QTest::addColumn<QByteArray>("wire");

    // The whole word is encoded, not just the letter that needs it, and its ASCII neighbours stay
    // readable. UTF-8 goes out as B, while the ISO-8859 charset in the next row uses Q.
    QTest::newRow("utf-8 middle word")
        << QStringLiteral("Hello W\u00f6rld foo") << QByteArray("UTF-8") << false
        << QByteArray("Hello =?UTF-8?B?V8O2cmxk?= foo");
    QTest::newRow("latin-1 middle word")
        << QStringLiteral("Hello W\u00f6rld foo") << QByteArray("ISO-8859-1") << false
        << QByteArray("Hello =?ISO-8859-1?Q?W=F6rld?= foo");
    // Everything from the first to the last word that needs encoding becomes one encoded word.
    // With two separate words next to each other, a reader would drop the blank between them.
    QTest::newRow("stretch covers the words between")
        << QStringLiteral("Gr\u00fc\u00dfe aus K\u00f6ln") << QByteArray("ISO-8859-1") << false
        << QByteArray("=?ISO-8859-1?Q?Gr=FC=DFe_aus_K=F6ln?=");
    // The same "-" is literal in the plain word but becomes =2D inside the encoded one.
    QTest::newRow("q escapes punctuation")
        << QStringLiteral("a-b \u00fc-c") << QByteArray("ISO-8859-1") << false
        << QByteArray("a-b =?ISO-8859-1?Q?=FC=2Dc?=");
    QTest::newRow("charset name kept as given")
        << QStringLiteral("\u00e9t\u00e9") << QByteArray("iso-8859-15") << false
        << QByteArray("=?iso-8859-15?Q?=E9t=E9?=");
    QTest::newRow("non-8859 charset uses B")
        << QStringLiteral("\u00e9") << QByteArray("windows-1252") << false
        << QByteArray("=?windows-1252?B?6Q==?=");
    QTest::newRow("ascii unchanged") << QStringLiteral("Hello, World (x)") << QByteArray("UTF-8")
                                     << false << QByteArray("Hello, World (x)");
    // With addressHeader set, the comma forces encoding because it would otherwise separate
    // addresses. In the row before, with the flag off, commas and parentheses stay as they are.
    QTest::newRow("ascii with specials, address")
        << QStringLiteral("Smith, John") << QByteArray("UTF-8") << true
        << QByteArray("=?UTF-8?B?U21pdGgs?= John");
    // The comma is encoded along with the name, unlike in encodeRFC2047Sentence(), which leaves it
    // outside as a separator.
    QTest::newRow("comma inside the word")
        << QStringLiteral("M\u00fcller, Hans") << QByteArray("UTF-8") << true
        << QByteArray("=?UTF-8?B?TcO8bGxlciw=?= Hans");
    // ESC is below 0x80 but still has to be encoded: in the ISO-2022 charsets it begins a switch
    // of character set.
    QTest::newRow("escape byte") << QStringLiteral("a \x1b b") << QByteArray("UTF-8") << false
                                 << QByteArray("a =?UTF-8?B?Gw==?= b");
    // A raw line feed would break the header, so it goes out as =0A. It does not end a word
    // either: "a\nb" is encoded as a whole and only "c" stays literal.
    QTest::newRow("line break") << QStringLiteral("a\nb c") << QByteArray("ISO-8859-1") << false
                                << QByteArray("=?ISO-8859-1?Q?a=0Ab?= c");
    // U+4E2D does not exist in Latin-1, so the word is written as UTF-8 rather than with a
    // substitute character. This fallback spells the name in lower case, unlike the one for an
    // unknown charset.
    QTest::newRow("unrepresentable switches to utf-8")
        << QStringLiteral("x \u4e2d y") << QByteArray("ISO-8859-1") << false
        << QByteArray("x =?utf-8?B?5Lit?= y");
    QTest::newRow("empty") << QString() << QByteArray("UTF-8") << false << QByteArray();
}

void tst_EncodedWords::encodeString()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, charset);
    QFETCH(bool, addressHeader);
    QFETCH(QByteArray, wire);

    QCOMPARE(encodeRFC2047String(text, charset, addressHeader), wire);
}

// A charset Qt does not know must not be replaced by a name only this
// machine's Qt understands: the word goes out as UTF-8 and reads back.
void tst_EncodedWords::unknownCharsetWritesUtf8()
{
    const QString text = QStringLiteral("Hello W\u00f6rld");
    // A charset that is not given at all is treated like one that is unknown.
    for (const QByteArray &charset : { QByteArray("x-no-such-charset"), QByteArray() }) {
        const QByteArray wire = encodeRFC2047String(text, charset);
        QCOMPARE(wire, QByteArray("Hello =?UTF-8?B?V8O2cmxk?="));
        QCOMPARE(readBack(wire), text);
    }
    // The sentence writer uses the same fallback, with the comma still outside the encoded word.
    QCOMPARE(encodeRFC2047Sentence(QStringLiteral("M\u00fcller, Hans"), "x-no-such-charset"),
             QByteArray("=?UTF-8?B?TcO8bGxlcg==?=, Hans"));
}

void tst_EncodedWords::encodeSentence_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("wire");

    // The text is encoded piece by piece between characters such as commas, quotes and angle
    // brackets. These stay literal so that a parser can still find the structure.
    QTest::newRow("name and comma") << QStringLiteral("M\u00fcller, Hans") << QByteArray("utf-8")
                                    << QByteArray("=?utf-8?B?TcO8bGxlcg==?=, Hans");
    QTest::newRow("address kept literal")
        << QStringLiteral("J\u00f6rg <j@example.org>, b@c") << QByteArray("ISO-8859-1")
        << QByteArray("=?ISO-8859-1?Q?J=F6rg?= <j@example.org>, b@c");
    // The quotes stay outside the encoded word, and the ASCII address after them is not touched.
    QTest::newRow("quoted name") << QStringLiteral("\"R\u00e9mi\" <r@x>") << QByteArray("utf-8")
                                 << QByteArray("\"=?utf-8?B?UsOpbWk=?=\" <r@x>");
    // Specials directly next to each other have nothing between them to encode, and no empty
    // encoded word may appear there.
    QTest::newRow("adjacent specials")
        << QStringLiteral("a@b.c,;") << QByteArray("utf-8") << QByteArray("a@b.c,;");
    QTest::newRow("empty") << QString() << QByteArray("utf-8") << QByteArray();
}

void tst_EncodedWords::encodeSentence()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, wire);

    QCOMPARE(encodeRFC2047Sentence(text, charset), wire);
}

void tst_EncodedWords::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<bool>("addressHeader");

    // Contains "=", "?" and "_", which have a meaning in Q text and would be misread if the writer
    // let them through unescaped.
    const QString mixed = QStringLiteral("Caf\u00e9 \"au\" lait = ? _ 100% (x)");
    const QString cyrillic
        = QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440");
    // Four charsets, each with and without the address flag, make eight rows; the charset in the
    // name keeps them apart in the output.
    for (const char *charset : { "UTF-8", "ISO-8859-1", "ISO-8859-15", "windows-1252" }) {
        QTest::addRow("mixed %s", charset) << mixed << QByteArray(charset) << false;
        QTest::addRow("mixed %s address", charset) << mixed << QByteArray(charset) << true;
    }
    QTest::newRow("cyrillic koi8-r") << cyrillic << QByteArray("KOI8-R") << true;
    // Latin-1 has no Cyrillic letters, so this passes only if the writer switches charset and
    // names the new one in the word.
    QTest::newRow("cyrillic falls back") << cyrillic << QByteArray("ISO-8859-1") << false;
    // Double and final line feeds must survive as they are, neither merged nor trimmed.
    QTest::newRow("lines") << QStringLiteral("one\n\ntwo\n") << QByteArray("UTF-8") << false;
    QTest::newRow("emoji") << QStringLiteral("hi \U0001F600 there") << QByteArray("UTF-8") << false;
    // Takes in the edges of the upper Latin-1 range. The first byte, A0, is a no-break space and
    // must come back as such, not as an ordinary blank.
    QTest::newRow("all latin-1") << QString::fromLatin1(QByteArray("\xa0\xa1\xbf\xc0\xdf\xe0\xff"))
                                 << QByteArray("ISO-8859-1") << false;
}

void tst_EncodedWords::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, charset);
    QFETCH(bool, addressHeader);

    const QByteArray wire = encodeRFC2047String(text, charset, addressHeader);
    // The output must be plain ASCII without ESC or LF. Where char is signed, bytes from 0x80 up
    // are negative and would pass the comparison without the cast to uchar.
    for (const char ch : wire)
        QVERIFY2(uchar(ch) < 0x80 && ch != '\x1b' && ch != '\n', wire.constData());
    QCOMPARE(readBack(wire), text);
}

void tst_EncodedWords::longTextSplitsIntoWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("charset");

    // Words with and without umlauts alternate, and the final blank checks that white space at the
    // very end is not lost.
    const QString german
        = QStringLiteral("Gr\u00fc\u00dfe aus K\u00f6ln und M\u00fcnchen ").repeated(6);
    QTest::newRow("utf-8 two-byte") << german << QByteArray("UTF-8");
    QTest::newRow("latin-1 q") << german << QByteArray("ISO-8859-1");
    // "=?UTF-8?B?" and "?=" take 12 of the 75 characters. Of the 63 left, base64 can use 60, which
    // hold 45 bytes or 15 of these characters, so the 80 characters need at least 6 words.
    QTest::newRow("utf-8 three-byte, no spaces")
        << QStringLiteral("\u4e2d\u6587\u6807\u9898").repeated(20) << QByteArray("UTF-8");
    // Each emoji is two QChars and four UTF-8 bytes. A cut between the two halves would leave both
    // words with broken text.
    QTest::newRow("surrogate pairs")
        << QStringLiteral("x\U0001F600\U0001F389").repeated(15) << QByteArray("UTF-8");
    // Nothing here needs encoding for its content, but 1500 characters without a blank cannot be
    // folded, so the run has to be split into encoded words anyway.
    QTest::newRow("ascii word too long for a line")
        << QStringLiteral("see ") + QString(1500, QLatin1Char('x')) + QStringLiteral(" here")
        << QByteArray("UTF-8");
    // Each character takes three, "=E9", and the frame of the word takes 18. (75 - 18) / 3 = 19
    // characters fit, so 100 of them need at least 6 words.
    QTest::newRow("one long word, q")
        << QStringLiteral("\u00e9").repeated(100) << QByteArray("ISO-8859-15");
    // Shift states: each character is measured on its own.
    QTest::newRow("iso-2022-jp") << QStringLiteral("\u30c6\u30b9\u30c8 a").repeated(12)
                                 << QByteArray("ISO-2022-JP");
}

// A long text becomes several words of at most 75 characters, each cut
// between characters: every word decodes alone to whole characters, and the
// words in order give the text back.
void tst_EncodedWords::longTextSplitsIntoWords()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, charset);

    const QByteArray wire = encodeRFC2047String(text, charset);
    // Splitting at blanks is enough because an encoded word contains none: Q writes them as "_". A
    // literal blank at the end gives an empty last token, which puts that blank back into joined.
    const QList<QByteArray> tokens = wire.split(' ');
    // Makes sure that the text really was split; otherwise the checks below would prove little.
    QVERIFY(tokens.size() > 1);
    QString joined;
    bool previousWasWord = false;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QByteArray &token = tokens.at(i);
        const bool isWord = token.startsWith("=?");
        // Readers drop the space between two encoded words only.
        if (i > 0 && !(isWord && previousWasWord))
            joined += QLatin1Char(' ');
        // No word, encoded or not, is too long to fold.
        QVERIFY2(token.size() <= 75, token.constData());
        if (isWord) {
            const char *cursor = token.constData() + 1;
            QString decoded;
            QVERIFY(
                HeaderParsing::parseEncodedWord(cursor, token.constData() + token.size(), decoded));
            // The token must be exactly one encoded word, with nothing behind its "?=".
            QCOMPARE(cursor, token.constData() + token.size());
            // None of the texts contains U+FFFD, so finding one means that a character was cut in
            // two.
            QVERIFY2(!decoded.contains(QChar::ReplacementCharacter), token.constData());
            joined += decoded;
        } else {
            joined += QString::fromLatin1(token);
        }
        previousWasWord = isWord;
    }
    // Catches what the checks of single words cannot: lost, repeated or reordered pieces and wrong
    // blanks between them.
    QCOMPARE(joined, text);
}

// Runs the tests with a QCoreApplication and no GUI, so no display is needed.
QTEST_GUILESS_MAIN(tst_EncodedWords)
#include "tst_encodedwords.moc"
