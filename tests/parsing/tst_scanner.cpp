/*
 * Checks the header parsing functions by handing each one a cursor, an end pointer and an output,
 * then comparing the return value, the output and where the cursor stopped. Most tests are tables:
 * a _data slot lists rows and the slot it is named after runs once per row over an ExactBuffer
 * copy of the input. The later tests use very long or random input to check running time and
 * bounds instead of exact rows. All tests share one piece of process-wide state, the debug filter
 * of the quelm.mime category. It is switched on before each run so that expected messages appear,
 * and tests that do not check messages may switch it off.
 */
#include "encodedwords_p.h"
#include "scanner_p.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTest>

#include <memory>

using namespace Quelm;
using namespace Quelm::HeaderParsing;

namespace {

// The input in a heap block of exactly its size, so that the address
// sanitizer sees any read past the end (a QByteArray has a NUL behind it).
class ExactBuffer
{
public:
    // An empty input still gets a block of one byte, while m_size stays 0, so begin() and end()
    // are equal and point at real storage.
    explicit ExactBuffer(QByteArrayView bytes)
        : m_size(bytes.size()), m_data(new char[qMax<qsizetype>(1, bytes.size())])
    {
        // An empty view may carry a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (m_size)
            memcpy(m_data.get(), bytes.data(), m_size);
    }
    // The pointers are valid only while the buffer lives, so spans returned by the parsers must
    // not outlast it.
    const char *begin() const { return m_data.get(); }
    const char *end() const { return m_data.get() + m_size; }

private:
    qsizetype m_size;
    std::unique_ptr<char[]> m_data;
};

// Copies the unread tail for comparison. The cursor must not be past end(), because QByteArray
// takes a negative length as a request to search for a terminating NUL.
QByteArray remaining(const char *cursor, const ExactBuffer &buffer)
{
    return QByteArray(cursor, buffer.end() - cursor);
}

// Must run before the parse that logs. ignoreMessage also fails the test when a registered message
// never arrives, so the list states what has to be logged. A message that is not listed does not
// fail the row.
void expectMessages(const QStringList &messages)
{
    for (const QString &message : messages)
        QTest::ignoreMessage(QtDebugMsg, qPrintable(message));
}

// Replaces the filter rules for the whole process, so the setting lasts until the next call.
void setDebugEnabled(bool on)
{
    QLoggingCategory::setFilterRules(on ? QStringLiteral("quelm.mime.debug=true")
                                        : QStringLiteral("quelm.mime.debug=false"));
}

// Expected when input stops in the middle of a backslash pair or a line break. The row that just
// lacks its closing quote lists no message.
const QString prematureEnd
    = QStringLiteral("Tokenizer Warning: Premature end of GenericQuotedString");
const QString lonelyLF = QStringLiteral("Tokenizer Warning: Lonely LF character");

} // namespace

// Qt Test calls the private slots by name. A slot with a _data partner runs once per row, so both
// names must stay in step, and QFETCH must name the columns exactly as addColumn does, with the
// same types.
class tst_Scanner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every row, not just once per slot, so a setDebugEnabled(false) in one test
    // cannot hide the messages the next one expects.
    void init() { setDebugEnabled(true); }

    void atom_data();
    void atom();
    void token_data();
    void token();
    void cfws_data();
    void cfws();
    void quotedString_data();
    void quotedString();
    void comment_data();
    void comment();
    void phrase_data();
    void phrase();
    void dotAtom_data();
    void dotAtom();

    void deepComments_data();
    void deepComments();
    void longPhrase();
    void unclosedEncodedWordsStayLinear_data();
    void unclosedEncodedWordsStayLinear();
    void randomBytes();
};

void tst_Scanner::atom_data()
{
    // The atom column also gives the other two results: parsing must succeed exactly when it is
    // non-empty, and the cursor must advance by its length.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("allow8Bit");
    QTest::addColumn<QByteArray>("atom");
    QTest::addColumn<QStringList>("messages");

    const QStringList none;
    QTest::newRow("empty") << QByteArray() << false << QByteArray() << none;
    QTest::newRow("stops at space") << QByteArray("abc def") << false << QByteArray("abc") << none;
    QTest::newRow("stops at dot") << QByteArray("a.b") << false << QByteArray("a") << none;
    QTest::newRow("leading special") << QByteArray("<a>") << false << QByteArray() << none;
    // The characters '=', '?' and '/' belong to an atom though a token refuses the first two, and
    // the slash too unless allowed. Only the final ';' ends this one.
    QTest::newRow("atom-only specials") << QByteArray("a=b?c/d!#$%&'*+-^_`{|}~;") << false
                                        << QByteArray("a=b?c/d!#$%&'*+-^_`{|}~") << none;
    QTest::newRow("each special ends") << QByteArray("x()") << false << QByteArray("x") << none;
    QTest::newRow("quote ends") << QByteArray("x\"y") << false << QByteArray("x") << none;
    QTest::newRow("backslash ends") << QByteArray("x\\y") << false << QByteArray("x") << none;
    // The length is passed because the literal holds a NUL, which would otherwise cut the array to
    // "ab". The flag is true here to show that allowing 8-bit bytes does not let control
    // characters in.
    QTest::newRow("NUL ends") << QByteArray("ab\0cd", 5) << true << QByteArray("ab") << none;
    QTest::newRow("DEL ends") << QByteArray("ab\x7f") << true << QByteArray("ab") << none;
    QTest::newRow("control ends") << QByteArray("ab\x01") << false << QByteArray("ab") << none;
    QTest::newRow("8bit refused") << QByteArray("caf\xe9") << false << QByteArray("caf") << none;
    // The message shows the byte as a signed number: 0xE9 is 233, and 233 - 256 = -23.
    QTest::newRow("8bit taken") << QByteArray("caf\xe9") << true << QByteArray("caf\xe9")
                                << QStringList { QStringLiteral(
                                       "Tokenizer Warning: 8Bit character ' -23 '") };
    QTest::newRow("8bit leading refused")
        << QByteArray("\xc3\xa9") << false << QByteArray() << none;
}

void tst_Scanner::atom()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, allow8Bit);
    QFETCH(QByteArray, atom);
    QFETCH(QStringList, messages);

    const ExactBuffer buffer(input);
    const char *cursor = buffer.begin();
    // Starts with old content so that the rows expecting no atom prove that a failed parse leaves
    // an empty span, not the caller's previous one.
    QByteArrayView result("stale");
    expectMessages(messages);
    QCOMPARE(HeaderParsing::parseAtom(cursor, buffer.end(), result, allow8Bit), !atom.isEmpty());
    QCOMPARE(result.toByteArray(), atom);
    QCOMPARE(cursor - buffer.begin(), atom.size());
    if (!atom.isEmpty()) // a span into the input, not a copy
        QVERIFY(result.data() == buffer.begin());
}

void tst_Scanner::token_data()
{
    // As with atoms, an empty token column means the parse must fail and leave the cursor where it
    // was.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("allowSlash");
    QTest::addColumn<QByteArray>("token");

    QTest::newRow("empty") << QByteArray() << false << QByteArray();
    QTest::newRow("type without slash") << QByteArray("text/plain") << false << QByteArray("text");
    // The same input gives "text" with the cursor at 4 when the slash is refused, and all 10 bytes
    // when it is allowed.
    QTest::newRow("type with slash")
        << QByteArray("text/plain") << true << QByteArray("text/plain");
    QTest::newRow("dot in, equals out") << QByteArray("a.b=c") << false << QByteArray("a.b");
    // Allowing the slash does not let the question mark in.
    QTest::newRow("question mark ends") << QByteArray("a?b") << true << QByteArray("a");
    QTest::newRow("8bit ends") << QByteArray("ab\xe9") << false << QByteArray("ab");
    QTest::newRow("space ends") << QByteArray("7bit ") << false << QByteArray("7bit");
    QTest::newRow("semicolon ends") << QByteArray("x-y;z") << false << QByteArray("x-y");
    QTest::newRow("NUL ends") << QByteArray("a\0b", 3) << true << QByteArray("a");
}

void tst_Scanner::token()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, allowSlash);
    QFETCH(QByteArray, token);

    const ExactBuffer buffer(input);
    const char *cursor = buffer.begin();
    QByteArrayView result;
    QCOMPARE(HeaderParsing::parseToken(cursor, buffer.end(), result, allowSlash), !token.isEmpty());
    QCOMPARE(result.toByteArray(), token);
    QCOMPARE(cursor - buffer.begin(), token.size());
}

void tst_Scanner::cfws_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("rest");

    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("nothing to eat") << QByteArray("w") << QByteArray("w");
    // Runs of white space and comments may alternate freely: the nested comment, the line break
    // with its tab and "(z)" are all skipped, and the cursor stops at "w".
    QTest::newRow("mixed") << QByteArray(" (x (y)) \r\n\t(z)w") << QByteArray("w");
    // White space before an unclosed comment stays consumed, but the cursor returns to the opening
    // parenthesis so that the caller sees it.
    QTest::newRow("unclosed comment") << QByteArray(" (abc") << QByteArray("(abc");
    // "(a)" and the space are gone for good. The second comment opens twice and closes once, so
    // the cursor goes back to its outer parenthesis, not to the inner "(c)".
    QTest::newRow("closed then unclosed") << QByteArray("(a) (b (c)") << QByteArray("(b (c)");
    QTest::newRow("all white space") << QByteArray(" \t\r\n ") << QByteArray();
    QTest::newRow("escaped paren in comment") << QByteArray("(a\\)b) x") << QByteArray("x");
    QTest::newRow("stops on quote") << QByteArray(" \"q\"") << QByteArray("\"q\"");
}

void tst_Scanner::cfws()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, rest);

    const ExactBuffer buffer(input);
    // The expected rest does not depend on the line ending mode, so each row must hold for both.
    for (bool isCRLF : { false, true }) {
        const char *cursor = buffer.begin();
        HeaderParsing::eatCFWS(cursor, buffer.end(), isCRLF);
        QCOMPARE(remaining(cursor, buffer), rest);
    }
}

// Input starts just after the opening delimiter.
void tst_Scanner::quotedString_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("isCRLF");
    QTest::addColumn<char>("open");
    QTest::addColumn<char>("close");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("rest");
    QTest::addColumn<QStringList>("messages");

    const QStringList none;
    QTest::newRow("plain") << QByteArray("abc\" x") << false << '"' << '"' << true
                           << QStringLiteral("abc") << QByteArray(" x") << none;
    QTest::newRow("escaped quote") << QByteArray("a\\\"b\"") << false << '"' << '"' << true
                                   << QStringLiteral("a\"b") << QByteArray() << none;
    // After the C++ escapes the input is two backslashes, a backslash with a CR, and the quote. An
    // escaped CR is kept as a plain character and is not treated as part of a line break.
    QTest::newRow("escaped backslash and CR")
        << QByteArray("\\\\\\\r\"") << true << '"' << '"' << true << QStringLiteral("\\\r")
        << QByteArray() << none;
    // Here the message shows the character itself, unlike the signed number that an atom logs.
    // Escaping the byte does not suppress the message.
    QTest::newRow("escaped 8bit") << QByteArray("\\\xe9\"") << false << '"' << '"' << true
                                  << QStringLiteral("\u00e9") << QByteArray()
                                  << QStringList { QStringLiteral(
                                         "Tokenizer Warning: 8Bit character ' \u00e9 '") };
    QTest::newRow("8bit latin-1") << QByteArray("x\xe9y\"") << false << '"' << '"' << true
                                  << QStringLiteral("x\u00e9y") << QByteArray()
                                  << QStringList { QStringLiteral(
                                         "Tokenizer Warning: 8Bit character ' \u00e9 '") };
    // Unfolding removes only the line break and keeps the white space after it: "a", CR, LF,
    // space, "b" becomes "a b".
    QTest::newRow("CRLF fold") << QByteArray("a\r\n b\"") << true << '"' << '"' << true
                               << QStringLiteral("a b") << QByteArray() << none;
    QTest::newRow("CRLF tab fold") << QByteArray("a\r\n\tb\"") << false << '"' << '"' << true
                                   << QStringLiteral("a\tb") << QByteArray() << none;
    // Without white space after it the line break is no fold, so both of its characters stay in
    // the text.
    QTest::newRow("non-folding CRLF")
        << QByteArray("a\r\nb\"") << true << '"' << '"' << true << QStringLiteral("a\r\nb")
        << QByteArray() << QStringList { QStringLiteral("Tokenizer Warning: Non-folding CRLF") };
    QTest::newRow("lonely CR") << QByteArray("a\rb\"") << false << '"' << '"' << true
                               << QStringLiteral("a\rb") << QByteArray()
                               << QStringList { QStringLiteral(
                                      "Tokenizer Warning: Lonely CR character") };
    // This row and the next differ only in isCRLF. With false a bare LF is a line end and folds;
    // with true it is an ordinary character that is kept and reported.
    QTest::newRow("LF fold in LF mode") << QByteArray("a\n b\"") << false << '"' << '"' << true
                                        << QStringLiteral("a b") << QByteArray() << none;
    QTest::newRow("LF kept in CRLF mode")
        << QByteArray("a\n b\"") << true << '"' << '"' << true << QStringLiteral("a\n b")
        << QByteArray() << QStringList { lonelyLF };
    QTest::newRow("lonely LF") << QByteArray("a\nb\"") << false << '"' << '"' << true
                               << QStringLiteral("a\nb") << QByteArray()
                               << QStringList { lonelyLF };
    // Failure does not discard work: the text read so far is still appended and the cursor is at
    // the end of the input.
    QTest::newRow("unterminated") << QByteArray("abc") << false << '"' << '"' << false
                                  << QStringLiteral("abc") << QByteArray() << none;
    // In this row and the three after it, the unfinished backslash or line break is consumed but
    // not added to the text.
    QTest::newRow("ends after backslash")
        << QByteArray("ab\\") << false << '"' << '"' << false << QStringLiteral("ab")
        << QByteArray() << QStringList { prematureEnd };
    QTest::newRow("ends after CR")
        << QByteArray("ab\r") << false << '"' << '"' << false << QStringLiteral("ab")
        << QByteArray() << QStringList { prematureEnd };
    QTest::newRow("ends after CRLF")
        << QByteArray("ab\r\n") << true << '"' << '"' << false << QStringLiteral("ab")
        << QByteArray() << QStringList { prematureEnd };
    QTest::newRow("ends after LF")
        << QByteArray("ab\n") << false << '"' << '"' << false << QStringLiteral("ab")
        << QByteArray() << QStringList { prematureEnd };
    // The '=' is looked at as a possible start of an encoded word. At the end of the input it is
    // consumed without being added, and no message is expected.
    QTest::newRow("ends after equals") << QByteArray("ab=") << false << '"' << '"' << false
                                       << QStringLiteral("ab") << QByteArray() << none;
    QTest::newRow("equals kept") << QByteArray("a=b\"") << false << '"' << '"' << true
                                 << QStringLiteral("a=b") << QByteArray() << none;
    // A single space between two encoded words is dropped, so they join as "ab". The next row has
    // two spaces, and there both are kept.
    QTest::newRow("encoded words, one space")
        << QByteArray("=?utf-8?Q?a?= =?utf-8?Q?b?=\"") << false << '"' << '"' << true
        << QStringLiteral("ab") << QByteArray() << none;
    QTest::newRow("encoded words, two spaces")
        << QByteArray("=?utf-8?Q?a?=  =?utf-8?Q?b?=\"") << false << '"' << '"' << true
        << QStringLiteral("a  b") << QByteArray() << none;
    // "w6k=" is base64 for the bytes C3 A9, the UTF-8 form of U+00E9. The space stays because
    // plain text, not another encoded word, follows it.
    QTest::newRow("encoded word then text")
        << QByteArray("=?utf-8?B?w6k=?= x\"") << false << '"' << '"' << true
        << QStringLiteral("\u00e9 x") << QByteArray() << none;
    // A failed encoded word must not swallow the closing quote: its characters are kept as written
    // and the string still ends normally.
    QTest::newRow("malformed encoded word")
        << QByteArray("=?x\"") << false << '"' << '"' << true << QStringLiteral("=?x")
        << QByteArray()
        << QStringList { QStringLiteral("Tokenizer Warning: Premature end of EncodedWord") };
    // Either delimiter ends the run with success and is consumed. The byte just before the cursor
    // tells which one it was, '(' in this row and ')' in the next.
    QTest::newRow("comment open") << QByteArray("a(b)") << false << '(' << ')' << true
                                  << QStringLiteral("a") << QByteArray("b)") << none;
    QTest::newRow("comment close") << QByteArray("a)b") << false << '(' << ')' << true
                                   << QStringLiteral("a") << QByteArray("b") << none;
    QTest::newRow("domain literal") << QByteArray("1.2.3.4] x") << false << '[' << ']' << true
                                    << QStringLiteral("1.2.3.4") << QByteArray(" x") << none;
    QTest::newRow("quote inside literal") << QByteArray("a\"b]") << false << '[' << ']' << true
                                          << QStringLiteral("a\"b") << QByteArray() << none;
}

void tst_Scanner::quotedString()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, isCRLF);
    QFETCH(char, open);
    QFETCH(char, close);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QByteArray, rest);
    QFETCH(QStringList, messages);

    const ExactBuffer buffer(input);
    const char *cursor = buffer.begin();
    QString result = QStringLiteral(">");
    expectMessages(messages);
    QCOMPARE(parseGenericQuotedString(cursor, buffer.end(), result, isCRLF, open, close), ok);
    QCOMPARE(result, QLatin1Char('>') + text); // appended, not replaced
    QCOMPARE(remaining(cursor, buffer), rest);
}

// Input starts just after the opening parenthesis.
void tst_Scanner::comment_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("rest");

    QTest::newRow("simple") << QByteArray("abc) x") << true << QStringLiteral("abc")
                            << QByteArray(" x");
    // Inner parentheses are part of the text and only the outermost closing one is left out, so
    // "a(b)c)" yields "a(b)c".
    QTest::newRow("nested") << QByteArray("a(b)c)") << true << QStringLiteral("a(b)c")
                            << QByteArray();
    QTest::newRow("twice nested") << QByteArray("a(b(c)d)e)f") << true
                                  << QStringLiteral("a(b(c)d)e") << QByteArray("f");
    QTest::newRow("siblings") << QByteArray("(a)(b))") << true << QStringLiteral("(a)(b)")
                              << QByteArray();
    // The backslash is removed, and the escaped parenthesis opens no level, so a single ')' is
    // enough to finish.
    QTest::newRow("escaped paren")
        << QByteArray("a\\(b)") << true << QStringLiteral("a(b") << QByteArray();
    // With no complete inner comment, failure leaves the text empty and the cursor at the start.
    // In the next row the inner "(b)" is complete, so the text keeps "a(b)" and the cursor stops
    // right after it, at "c".
    QTest::newRow("unclosed inner") << QByteArray("a(b") << false << QString() << QByteArray("a(b");
    QTest::newRow("unclosed after inner")
        << QByteArray("a(b)c") << false << QStringLiteral("a(b)") << QByteArray("c");
    QTest::newRow("empty input") << QByteArray() << false << QString() << QByteArray();
    QTest::newRow("encoded word") << QByteArray("=?utf-8?Q?=C3=A9?=)") << true
                                  << QStringLiteral("\u00e9") << QByteArray();
}

void tst_Scanner::comment()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QByteArray, rest);

    const ExactBuffer buffer(input);
    const char *cursor = buffer.begin();
    QString result;
    QCOMPARE(parseComment(cursor, buffer.end(), result, false, true), ok);
    QCOMPARE(result, text);
    QCOMPARE(remaining(cursor, buffer), rest);

    // Without keepText the cursor moves the same and nothing is written.
    cursor = buffer.begin();
    QString untouched;
    QCOMPARE(parseComment(cursor, buffer.end(), untouched, false, false), ok);
    QVERIFY(untouched.isEmpty());
    QCOMPARE(remaining(cursor, buffer), rest);
}

void tst_Scanner::phrase_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("rest");

    QTest::newRow("empty") << QByteArray() << false << QString() << QByteArray();
    // Spaces and comments between words shrink to one space, while the white space after the last
    // word is not consumed.
    QTest::newRow("comment between words") << QByteArray("John  (x)  Smith  <j@x>") << true
                                           << QStringLiteral("John Smith") << QByteArray("  <j@x>");
    // The space between the two encoded words disappears, giving "ab", but the one before the
    // ordinary word "c" is kept.
    QTest::newRow("encoded words join") << QByteArray("=?utf-8?Q?a?= =?utf-8?Q?b?= c") << true
                                        << QStringLiteral("ab c") << QByteArray();
    QTest::newRow("word then encoded word") << QByteArray("x =?utf-8?Q?a?=\r\n =?utf-8?Q?b?=")
                                            << true << QStringLiteral("x ab") << QByteArray();
    // A comment between two encoded words makes the gap count as a word separator, so one space
    // appears.
    QTest::newRow("comment breaks encoded-word join")
        << QByteArray("=?utf-8?Q?a?= (c) =?utf-8?Q?b?=") << true << QStringLiteral("a b")
        << QByteArray();
    // A phrase has to begin with a word. A leading dot or space fails without moving the cursor,
    // since leading white space is the caller's to skip.
    QTest::newRow("leading dot") << QByteArray(".x") << false << QString() << QByteArray(".x");
    QTest::newRow("leading space") << QByteArray(" x") << false << QString() << QByteArray(" x");
    // An initial keeps one space after its dot.
    QTest::newRow("dot then space") << QByteArray("Nathaniel S. Borenstein") << true
                                    << QStringLiteral("Nathaniel S. Borenstein") << QByteArray();
    // The dot belongs to the phrase, but the space after it is given back because no further word
    // follows.
    QTest::newRow("final dot") << QByteArray("Acme Inc. <") << true << QStringLiteral("Acme Inc.")
                               << QByteArray(" <");
    // A word that follows a dot directly is still set apart, so "Q.Public" becomes "Q. Public".
    QTest::newRow("dot without space")
        << QByteArray("John Q.Public") << true << QStringLiteral("John Q. Public") << QByteArray();
    // Raw 8-bit words: UTF-8 when they are valid UTF-8, else windows-1252.
    QTest::newRow("UTF-8 word") << QByteArray("J\xc3\xb6rg M") << true
                                << QStringLiteral("J\u00f6rg M") << QByteArray();
    // Bytes 93, F6 and 94 are not valid UTF-8 here, so they are read as windows-1252. The literal
    // is split because a hex escape takes every hex digit that follows, and "\x93Fr" would swallow
    // the 'F'.
    QTest::newRow("windows-1252 word")
        << QByteArray("\x93"
                      "Fr\xf6sche\x94")
        << true << QStringLiteral("\u201cFr\u00f6sche\u201d") << QByteArray();
    QTest::newRow("UTF-8 in a quoted string") << QByteArray("\"J\xc3\xb6rg, M\"") << true
                                              << QStringLiteral("J\u00f6rg, M") << QByteArray();
    QTest::newRow("quoted strings")
        << QByteArray("\"a b\" c \"d\"") << true << QStringLiteral("a b c d") << QByteArray();
    // Once a word has been read, a quote that never closes is accepted up to the end of the input.
    // The next row shows that as the first word it fails, with the input consumed all the same.
    QTest::newRow("unterminated quote after word")
        << QByteArray("a \"b c") << true << QStringLiteral("a b c") << QByteArray();
    QTest::newRow("unterminated quote first")
        << QByteArray("\"b c") << false << QString() << QByteArray();
    // The cursor returns to the white space before the unclosed comment, whereas eatCFWS would
    // stop at the parenthesis itself.
    QTest::newRow("unclosed comment ends phrase")
        << QByteArray("a b (c") << true << QStringLiteral("a b") << QByteArray(" (c");
    // Failure does not always restore the cursor: the comment is consumed although no word was
    // found.
    QTest::newRow("only a comment") << QByteArray("(c)") << false << QString() << QByteArray();
    QTest::newRow("8bit atom") << QByteArray("J\xfcrgen <") << true << QStringLiteral("J\u00fcrgen")
                               << QByteArray(" <");
    QTest::newRow("malformed encoded word is an atom")
        << QByteArray("=?x a") << true << QStringLiteral("=?x a") << QByteArray();
    // An encoding letter that is not known turns the whole construct into an ordinary atom, copied
    // as written.
    QTest::newRow("unknown encoding is an atom")
        << QByteArray("=?utf-8?X?abc?= d") << true << QStringLiteral("=?utf-8?X?abc?= d")
        << QByteArray();
    QTest::newRow("stops at special")
        << QByteArray("a b, c") << true << QStringLiteral("a b") << QByteArray(", c");
}

void tst_Scanner::phrase()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QByteArray, rest);

    // The rows carry no message column, so logging is switched off here; init() switches it on
    // again for the next row.
    setDebugEnabled(false);
    const ExactBuffer buffer(input);
    const char *cursor = buffer.begin();
    QString result;
    QCOMPARE(parsePhrase(cursor, buffer.end(), result, false), ok);
    // When parsing fails the text is not compared, so the empty string in those rows is only a
    // filler and promises nothing about the output.
    if (ok)
        QCOMPARE(result, text);
    QCOMPARE(remaining(cursor, buffer), rest);
}

void tst_Scanner::dotAtom_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("dotAtom");
    QTest::addColumn<QByteArray>("rest");

    // Leading white space is skipped. A dot is taken only together with an atom after it, so the
    // last one stays in the rest.
    QTest::newRow("trailing dot left")
        << QByteArray(" a.b.c. d") << true << QByteArray("a.b.c") << QByteArray(". d");
    QTest::newRow("double dot") << QByteArray("a..b") << true << QByteArray("a")
                                << QByteArray("..b");
    // Comments and white space are skipped before the dot-atom but not after it.
    QTest::newRow("leading comment")
        << QByteArray("(c) x.y (z)") << true << QByteArray("x.y") << QByteArray(" (z)");
    QTest::newRow("leading dot") << QByteArray(".a") << false << QByteArray() << QByteArray(".a");
    QTest::newRow("empty") << QByteArray() << false << QByteArray() << QByteArray();
    // The dot is given back because the byte behind it cannot start an atom here.
    QTest::newRow("8bit after dot")
        << QByteArray("a.\xe9") << true << QByteArray("a") << QByteArray(".\xe9");
    QTest::newRow("8bit ends") << QByteArray("ab\xe9") << true << QByteArray("ab")
                               << QByteArray("\xe9");
}

void tst_Scanner::dotAtom()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QByteArray, dotAtom);
    QFETCH(QByteArray, rest);

    const ExactBuffer buffer(input);
    const char *cursor = buffer.begin();
    QByteArrayView result;
    QCOMPARE(parseDotAtom(cursor, buffer.end(), result, false), ok);
    QCOMPARE(result.toByteArray(), dotAtom);
    QCOMPARE(remaining(cursor, buffer), rest);
}

void tst_Scanner::deepComments_data()
{
    QTest::addColumn<bool>("closed");
    QTest::newRow("closed") << true;
    QTest::newRow("unclosed") << false;
}

// Nesting depth must not become stack depth, nor cost more than one pass.
void tst_Scanner::deepComments()
{
    QFETCH(bool, closed);
    const qsizetype depth = 100000;
    // The unclosed variant lacks just one ')', so every level except the outermost is complete and
    // the fault shows only after the whole run has been read.
    QByteArray input = QByteArray(depth, '(') + "x" + QByteArray(closed ? depth : depth - 1, ')');
    input += " w";
    const ExactBuffer buffer(input);

    QElapsedTimer timer;
    timer.start();
    const char *cursor = buffer.begin();
    eatCFWS(cursor, buffer.end(), false);
    // Closed, the comment and the space after it are eaten. Unclosed, the cursor must come all the
    // way back to the first parenthesis.
    QCOMPARE(remaining(cursor, buffer), closed ? QByteArray("w") : input);

    // parseComment expects to start behind the opening parenthesis.
    cursor = buffer.begin() + 1;
    QString text;
    QCOMPARE(parseComment(cursor, buffer.end(), text, false, true), closed);
    if (closed) {
        // The outermost pair is not in the text, which leaves 99,999 pairs around the 'x': 2 *
        // 99,999 + 1 = 199,999 characters, with the 'x' at index 99,999.
        QCOMPARE(text.size(), 2 * (depth - 1) + 1);
        QCOMPARE(text.at(depth - 1), QLatin1Char('x'));
    }
    // The limit is generous for a single pass over about 200,000 bytes, while scanning again for
    // each level would take on the order of 10^10 steps.
    QVERIFY2(timer.elapsed() < 10000, "deep comments take more than linear time");
}

void tst_Scanner::longPhrase()
{
    QByteArray input;
    // The expected count of spaces follows from this number: 199,999 gaps between words, plus one
    // inside each quoted string. Every third word is quoted, (200,000 + 2) / 3 = 66,667, so the
    // total is 266,666. Encoded words never stand next to each other here, so no gap is dropped.
    const qsizetype words = 200000;
    for (qsizetype i = 0; i < words; ++i)
        input += (i % 3 == 0) ? "\"q s\" " : (i % 3 == 1) ? "word (c) " : "=?utf-8?Q?=C3=A9?= ";
    input += "<";
    const ExactBuffer buffer(input);

    QElapsedTimer timer;
    timer.start();
    const char *cursor = buffer.begin();
    QString result;
    QVERIFY(parsePhrase(cursor, buffer.end(), result, false));
    QVERIFY2(timer.elapsed() < 10000, "a long phrase takes more than linear time");
    QCOMPARE(remaining(cursor, buffer), QByteArray(" <"));
    QVERIFY(result.startsWith(QStringLiteral("q s word \u00e9 q s word")));
    // One space between words, plus the one inside each quoted string.
    QCOMPARE(result.count(QLatin1Char(' ')), words - 1 + (words + 2) / 3);
}

void tst_Scanner::unclosedEncodedWordsStayLinear_data()
{
    // No unit contains "?=", and repeating a unit does not create one where two copies meet.
    QTest::addColumn<QByteArray>("unit");
    QTest::newRow("known codec") << QByteArray("=?utf-8?Q?x ");
    QTest::newRow("no encoding field") << QByteArray("=?utf-8 ");
    QTest::newRow("unknown codec") << QByteArray("=?a?X?b=");
}

// Each "=?" that opens no complete word must not rescan the rest of the input.
void tst_Scanner::unclosedEncodedWordsStayLinear()
{
    QFETCH(QByteArray, unit);
    setDebugEnabled(false);
    const qsizetype count = 100000;
    const QByteArray words = unit.repeated(count);
    QElapsedTimer timer;
    timer.start();

    // The only "?=" stands at the very end. A fresh search from each of the 100,000 units of 12
    // bytes would cross 600,000 bytes on average, about 6 * 10^10 steps in all.
    const ExactBuffer phrase(words + "?=");
    const char *cursor = phrase.begin();
    QString result;
    QVERIFY(parsePhrase(cursor, phrase.end(), result, false));
    // Only the start is compared, without the unit's trailing space, because a phrase rebuilds the
    // white space between words.
    QVERIFY(result.startsWith(QString::fromLatin1(unit.trimmed())));

    const ExactBuffer quoted(words + "\"");
    cursor = quoted.begin();
    // The parser appends to its output, so the phrase text has to be removed first.
    result.clear();
    QVERIFY(parseGenericQuotedString(cursor, quoted.end(), result, false, '"', '"'));
    // A quoted string copies failed encoded words unchanged, white space included, so the whole
    // input can be compared.
    QCOMPARE(result, QString::fromLatin1(words));

    QVERIFY2(timer.elapsed() < 10000, "unclosed encoded words take more than linear time");
}

// Hostile bytes: every function stays inside its input and keeps its promises.
void tst_Scanner::randomBytes()
{
    setDebugEnabled(false);
    // Characters with a meaning to the parsers, listed so that random input often reaches their
    // special cases.
    static const char interesting[] = "=?()\"\\\r\n \t.[]<>@,;:/aQBbqu8-_*\x80\xe9\xff";
    // The fixed seed gives the same bytes on every run, so a failing round can be repeated.
    QRandomGenerator random(20240601);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes(random.bounded(0, 64), Qt::Uninitialized);
        // About one byte in four may have any value, NUL included; the rest come from the list.
        // The "- 1" leaves out the literal's own terminating NUL, and bounded() excludes its upper
        // limit.
        for (char &ch : bytes)
            ch = random.bounded(4) == 0 ? char(random.bounded(256))
                                        : interesting[random.bounded(int(sizeof interesting) - 1)];
        const ExactBuffer buffer(bytes);
        const char *const begin = buffer.begin();
        const char *const end = buffer.end();
        // The end pointer itself is allowed, since that is where a cursor rests once all input is
        // consumed.
        const auto inRange = [&](const char *p) { return p >= begin && p <= end; };

        // Each function gives the flag its own meaning, such as 8-bit bytes for an atom or the
        // slash for a token.
        for (bool flag : { false, true }) {
            // Starting at 0, 7, 14 and so on also enters the input in the middle of quotes,
            // comments and encoded words. The "<=" lets a start fall on the end itself, which
            // tests empty input.
            for (qsizetype offset = 0; offset <= bytes.size(); offset += 7) {
                const char *const from = begin + offset;
                const char *cursor = from;
                QByteArrayView span;
                const bool atom = parseAtom(cursor, end, span, flag);
                QVERIFY(inRange(cursor));
                QCOMPARE(atom, cursor != from);
                // Holds after failure too: the span is then empty but still points at the cursor,
                // not at null.
                QVERIFY(span.data() + span.size() == cursor);

                cursor = from;
                parseToken(cursor, end, span, flag);
                QVERIFY(inRange(cursor));
                QVERIFY(!span.contains('=') && !span.contains('?'));

                cursor = from;
                // The return value decides whether the span is checked, because random input may
                // rightly hold no dot-atom.
                if (parseDotAtom(cursor, end, span, flag)) {
                    QVERIFY(!span.startsWith('.') && !span.endsWith('.'));
                    QVERIFY(!span.contains(".."));
                }
                QVERIFY(inRange(cursor));

                cursor = from;
                eatCFWS(cursor, end, flag);
                // Going back over an unclosed comment must never take the cursor before its
                // starting point.
                QVERIFY(inRange(cursor) && cursor >= from);
                // No white space may be left at the stop, though an unclosed comment's parenthesis
                // may be.
                QVERIFY(cursor == end || !QByteArrayView(" \t\r\n").contains(*cursor));

                // The text is shared by the calls below and never cleared, as only the cursor is
                // checked.
                QString text;
                cursor = from;
                parseGenericQuotedString(cursor, end, text, flag, '"', '"');
                QVERIFY(inRange(cursor));
                cursor = from;
                parseComment(cursor, end, text, flag, true);
                QVERIFY(inRange(cursor) && cursor >= from);
                cursor = from;
                parsePhrase(cursor, end, text, flag);
                QVERIFY(inRange(cursor) && cursor >= from);
                cursor = from;
                parseEncodedWord(cursor, end, text);
                QVERIFY(inRange(cursor));
            }
        }
    }
}

// Builds a main() without a GUI application. The class is declared in a source file, so its
// generated meta-object code has to be included here or the program would not link.
QTEST_GUILESS_MAIN(tst_Scanner)
#include "tst_scanner.moc"
