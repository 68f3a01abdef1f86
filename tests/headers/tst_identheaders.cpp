/*
 * Feeds raw header values to the keyword, MIME version and identifier headers and checks three
 * things apart: the result of the parse, the value kept and the text written back. They are
 * checked apart because a parse may fail and still keep what it could read. Rows come from the
 * _data slots, and Qt Test runs the slot of the same name once for each row. A message handler
 * installed for the whole run diverts the library's messages into one shared list, which init()
 * empties before each run and some tests drain to compare exactly what was logged.
 */
#include "identheaders.h"
#include "newsheaders.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace Quelm;
using namespace Quelm::Headers;

namespace {

// Messages of the library's category seen since the last take().
QStringList capturedMessages;
// Filled by initTestCase() with the handler it displaces, and null until then, so captureMessage()
// checks it before forwarding.
QtMessageHandler previousHandler = nullptr;

// Selects by category alone, so messages of every severity in that category are captured and go no
// further; messages of other categories still reach the earlier handler. The list is appended to
// without a lock, so the code under test has to log from the test's own thread.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (context.category && qstrcmp(context.category, "quelm.mime") == 0)
        capturedMessages.append(text);
    else if (previousHandler)
        previousHandler(type, context, text);
}

// Swapping with an empty local list hands over the messages and clears the store in one step, so a
// second call returns only what was logged in between.
QStringList takeMessages()
{
    QStringList messages;
    messages.swap(capturedMessages);
    return messages;
}

// Calls parse() directly to get at its result. The header is returned even when the parse failed,
// so that a test can look at what was kept; ok may be null when the result does not matter.
template<typename T> std::unique_ptr<T> parsed(const QByteArray &value, bool *ok = nullptr)
{
    auto header = std::make_unique<T>();
    const char *cursor = value.constData();
    const bool result = header->parse(cursor, value.constData() + value.size());
    if (ok)
        *ok = result;
    return header;
}

// The warning for an identifier that does not read: it names the text.
QString notAnIdentifier(const char *id)
{
    // Has to match the logged text character for character, since the tests compare whole strings.
    // An empty id gives a message that starts with two adjacent quotes.
    return QStringLiteral("\"%1\" is not a message identifier (expected one local@domain, "
                          "optionally in angle brackets)")
        .arg(QLatin1String(id));
}

} // namespace

// Qt Test recognises initTestCase(), cleanupTestCase() and init() by name and runs them before all
// tests, after all tests, and before each row or plain test.
class tst_IdentHeaders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void keywords_data();
    void keywords();
    void mimeVersion_data();
    void mimeVersion();
    void references_data();
    void references();
    void appendIdentifier_data();
    void appendIdentifier();
    void fromIdent();
    void singleIdent_data();
    void singleIdent();
    void identifierCache();
    void contentID_data();
    void contentID();
    void generate();
    void emptyHeadersWriteNothing();
};

void tst_IdentHeaders::initTestCase()
{
    // Debug messages are switched on as well, so a check that nothing was logged covers the lowest
    // severity too.
    QLoggingCategory::setFilterRules(QStringLiteral("quelm.mime.debug=true"));
    previousHandler = qInstallMessageHandler(captureMessage);
}

void tst_IdentHeaders::cleanupTestCase()
{
    qInstallMessageHandler(previousHandler);
}

void tst_IdentHeaders::init()
{
    // Tests such as keywords() never read the list; without this, anything they logged would turn
    // up in the comparison of a later test.
    takeMessages();
}

void tst_IdentHeaders::keywords_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("phrases");
    // The complete line including the name, or nothing at all when no phrase was found.
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("empty element")
        << QByteArray("a, ,b") << true << QStringList { "a", "b" } << QByteArray("Keywords: a, b");
    // The two blanks between b and c come back as one: the words of a phrase are joined by a
    // single blank.
    QTest::newRow("words joined") << QByteArray("a, b  c") << true << QStringList { "a", "b c" }
                                  << QByteArray("Keywords: a, b c");
    QTest::newRow("leading and trailing commas")
        << QByteArray(" ,, x ,") << true << QStringList { "x" } << QByteArray("Keywords: x");
    // A blank value is a valid, empty keyword list, whereas a blank single identifier fails in
    // singleIdent().
    QTest::newRow("blank") << QByteArray("  ") << true << QStringList() << QByteArray();
    // The phrase "a" is stored before "@b" stops the parse, so the result is false but the list
    // still holds one entry.
    QTest::newRow("bad element keeps earlier")
        << QByteArray("a, @b") << false << QStringList { "a" } << QByteArray("Keywords: a");
}

void tst_IdentHeaders::keywords()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QStringList, phrases);
    QFETCH(QByteArray, written);

    bool result = false;
    auto header = parsed<Keywords>(input, &result);
    QCOMPARE(result, ok);
    QCOMPARE(header->phrases(), phrases);
    QCOMPARE(header->isEmpty(), phrases.isEmpty());
    QCOMPARE(header->as7BitString(true), written);
    QCOMPARE(header->asUnicodeString(), phrases.join(QLatin1String(", ")));

    // Parsing again replaces the list.
    header->from7BitString("z");
    // If parse() appended instead, the first row would give a, b, z here.
    QCOMPARE(header->phrases(), QStringList { "z" });
}

void tst_IdentHeaders::mimeVersion_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("warned");

    QTest::newRow("comment") << QByteArray(" 1.0 (produced by x)") << true << QByteArray("1.0")
                             << false;
    // Text after the version is tolerated: the parse succeeds with 1.0 and only a warning tells of
    // the rest.
    QTest::newRow("trailing word") << QByteArray("1.0 abc") << true << QByteArray("1.0") << true;
    // A comment alone holds no version, so the parse fails and the 9.9 set beforehand survives.
    // Single identifiers behave differently: there a failed parse can leave the header empty.
    QTest::newRow("nothing keeps old") << QByteArray(" (x)") << false << QByteArray("9.9") << false;
}

void tst_IdentHeaders::mimeVersion()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QByteArray, value);
    QFETCH(bool, warned);

    MIMEVersion header;
    // A value that no row contains, so that an old value left in place can be told from a newly
    // parsed one.
    header.from7BitString("9.9");
    const char *cursor = input.constData();
    QCOMPARE(header.parse(cursor, input.constData() + input.size()), ok);
    QCOMPARE(header.as7BitString(false), value);
    QCOMPARE(header.as7BitString(true), "MIME-Version: " + value);
    QCOMPARE(header.asUnicodeString(), QString::fromLatin1(value));
    // The adjacent literals form one string, so exactly one message is expected, not two.
    const QStringList expected { QStringLiteral(
        "Tokenizer Warning: trailing garbage after dot-atom "
        "in header allowing only a single dot-atom!") };
    QCOMPARE(takeMessages(), warned ? expected : QStringList());
}

void tst_IdentHeaders::references_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<QByteArray>>("ids");
    QTest::addColumn<QByteArray>("written");

    // Shared by the rows that differ only in how the identifiers are separated; whatever the input
    // used, the output has brackets and one blank between them.
    const QList<QByteArray> two { "a@b.c", "d@e" };
    const QByteArray twoWritten("References: <a@b.c> <d@e>");
    QTest::newRow("blank separated") << QByteArray("<a@b.c> <d@e>") << true << two << twoWritten;
    QTest::newRow("comma separated") << QByteArray("<a@b.c>,<d@e>") << true << two << twoWritten;
    QTest::newRow("adjacent") << QByteArray("<a@b.c><d@e>") << true << two << twoWritten;
    // Folds, comments and the empty element between the two commas are all skipped without failing
    // the parse.
    QTest::newRow("folded, commented")
        << QByteArray("\n <a@b.c> (first)\n\t, , <d@e> ") << true << two << twoWritten;
    QTest::newRow("one") << QByteArray("<x@y>") << true << QList<QByteArray> { "x@y" }
                         << QByteArray("References: <x@y>");
    // A bare word without an at sign is not taken as an identifier after a bracketed one: the
    // result is false, but x@y stays.
    QTest::newRow("bare word keeps first")
        << QByteArray("<x@y> word") << false << QList<QByteArray> { "x@y" }
        << QByteArray("References: <x@y>");
    // Identifiers are kept as written; one that is not an address does not
    // cost the ones after it.
    QTest::newRow("after a bad one")
        << QByteArray("<a@b.c> junk <12223> <x@[1.2.3.4]>, <a@b@c>") << false
        << QList<QByteArray> { "a@b.c", "12223", "x@[1.2.3.4]", "a@b@c" }
        << QByteArray("References: <a@b.c> <12223> <x@[1.2.3.4]> <a@b@c>");
    // The second opening bracket ends the unclosed identifier. Both are kept, the result is false,
    // and writing supplies the missing bracket.
    QTest::newRow("unclosed then good")
        << QByteArray("<a@b <d@e>") << false << QList<QByteArray> { "a@b", "d@e" }
        << QByteArray("References: <a@b> <d@e>");
    QTest::newRow("bare identifiers") << QByteArray("a@b.c d@e") << true << two << twoWritten;
    // Plain words with no identifier among them are accepted and give an empty list, unlike the
    // stray word after <x@y> above.
    QTest::newRow("phrase of an old reader") << QByteArray("Your message of Mon, 1 Jan 2001")
                                             << true << QList<QByteArray>() << QByteArray();
    // Empty brackets fail, while a blank value, in the next row, succeeds; both leave the list
    // empty.
    QTest::newRow("empty angle") << QByteArray("<>") << false << QList<QByteArray>()
                                 << QByteArray();
    QTest::newRow("blank") << QByteArray(" ") << true << QList<QByteArray>() << QByteArray();
}

void tst_IdentHeaders::references()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QList<QByteArray>, ids);
    QFETCH(QByteArray, written);

    bool result = false;
    auto header = parsed<References>(input, &result);
    QCOMPARE(result, ok);
    QCOMPARE(header->identifiers(), ids);
    QCOMPARE(header->isEmpty(), ids.isEmpty());
    QCOMPARE(header->as7BitString(true), written);

    // What is written reads back as the same list.
    References reread;
    // The value is taken without the header name, as from7BitString() expects only what follows
    // the colon. Rows whose input was malformed must also pass, because the written form is
    // already normalised.
    reread.from7BitString(header->as7BitString(false));
    QCOMPARE(reread.identifiers(), ids);
}

void tst_IdentHeaders::appendIdentifier_data()
{
    QTest::addColumn<QByteArray>("id");
    // Holds one identifier when the append should succeed and none when it should be refused; the
    // test derives the expected result and warning from that.
    QTest::addColumn<QList<QByteArray>>("ids");

    const QList<QByteArray> none;
    QTest::newRow("bracketed") << QByteArray("<a@b>") << QList<QByteArray> { "a@b" };
    QTest::newRow("bare") << QByteArray("a@b") << QList<QByteArray> { "a@b" };
    // Appending is more lenient than parsing: the same text makes MessageID's parse() return
    // false, though it keeps the identifier.
    QTest::newRow("open bracket only") << QByteArray("<a@b") << QList<QByteArray> { "a@b" };
    QTest::newRow("empty") << QByteArray() << none;
    QTest::newRow("blank before bracket") << QByteArray(" <a@b>") << QList<QByteArray> { "a@b" };
    QTest::newRow("no at sign") << QByteArray("ab") << QList<QByteArray> { "ab" };
    // A single word such as "ab" passes as an identifier, several words do not.
    QTest::newRow("words") << QByteArray("not an identifier") << none;
}

void tst_IdentHeaders::appendIdentifier()
{
    QFETCH(QByteArray, id);
    QFETCH(QList<QByteArray>, ids);

    InReplyTo header;
    QCOMPARE(header.appendIdentifier(id), !ids.isEmpty());
    QCOMPARE(header.identifiers(), ids);
    QCOMPARE(takeMessages(),
             ids.isEmpty() ? QStringList { notAnIdentifier(id.constData()) } : QStringList());

    // Appending keeps what is there.
    header.appendIdentifier("x@y");
    // For refused rows this also shows that the failed append left no partial entry: the list is
    // just x@y.
    QCOMPARE(header.identifiers(), ids + QList<QByteArray> { "x@y" });
}

void tst_IdentHeaders::fromIdent()
{
    References source;
    source.from7BitString("<a@b> <c@d>");
    // Differs from the UTF-8 default, so the check below fails unless the charset is copied along
    // with the identifiers.
    source.setRFC2047Charset("iso-8859-1");

    InReplyTo target;
    target.from7BitString("<old@x>");
    // Replaces the target's list, so old@x must be gone, while the header name stays that of the
    // target.
    target.fromIdent(&source);
    QCOMPARE(target.identifiers(), source.identifiers());
    QCOMPARE(target.rfc2047Charset(), QByteArray("ISO-8859-1"));
    QCOMPARE(target.as7BitString(true), QByteArray("In-Reply-To: <a@b> <c@d>"));
}

void tst_IdentHeaders::singleIdent_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("id");

    QTest::newRow("plain") << QByteArray("<abc.def@host.example>") << true
                           << QByteArray("abc.def@host.example");
    QTest::newRow("cfws around") << QByteArray(" (c) <a@b>\n (trailing) ") << true
                                 << QByteArray("a@b");
    // The quotes are part of the stored identifier and are not stripped.
    QTest::newRow("quoted local part")
        << QByteArray("<\"a b\"@c>") << true << QByteArray("\"a b\"@c");
    // The line break and blank inside the brackets are dropped, so the parts join to abc@def.
    QTest::newRow("folded inside") << QByteArray("<abc\n @def>") << true << QByteArray("abc@def");
    // The identifier as written, whatever its form; text after it is not
    // understood, but the identifier is kept.
    QTest::newRow("trailing word") << QByteArray("<a@b> junk") << false << QByteArray("a@b");
    // The first identifier wins; the second counts as text left over and makes the result false.
    QTest::newRow("two identifiers") << QByteArray("<a@b> <c@d>") << false << QByteArray("a@b");
    QTest::newRow("no brackets") << QByteArray("abc@def") << true << QByteArray("abc@def");
    QTest::newRow("no domain") << QByteArray("<12223>") << true << QByteArray("12223");
    QTest::newRow("two at signs") << QByteArray("<a@b@c>") << true << QByteArray("a@b@c");
    QTest::newRow("domain literal")
        << QByteArray("<x@[1.2.3.4]>") << true << QByteArray("x@[1.2.3.4]");
    // Leaving out both brackets is accepted, but an opening one without its partner fails, with
    // the identifier still kept.
    QTest::newRow("unclosed") << QByteArray("<a@b") << false << QByteArray("a@b");
    QTest::newRow("empty angle") << QByteArray("<>") << false << QByteArray();
    QTest::newRow("blank") << QByteArray("  ") << false << QByteArray();
}

void tst_IdentHeaders::singleIdent()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QByteArray, id);

    // Runs each row on both classes through their common base. The casts give the list elements
    // one type, which the braced list needs.
    for (Generics::SingleIdent *header : { static_cast<Generics::SingleIdent *>(new MessageID),
                                           static_cast<Generics::SingleIdent *>(new Supersedes) }) {
        std::unique_ptr<Generics::SingleIdent> owner(header);
        // Gives the rows with an empty id something to clear: after "<>" or blanks, the old
        // identifier must not remain.
        header->from7BitString("<previous@value>");
        const char *cursor = input.constData();
        QCOMPARE(header->parse(cursor, input.constData() + input.size()), ok);
        QCOMPARE(header->identifier(), id);
        QCOMPARE(header->isEmpty(), id.isEmpty());
        // An empty header writes nothing, not a pair of empty brackets.
        QCOMPARE(header->as7BitString(false), id.isEmpty() ? QByteArray() : '<' + id + '>');
    }
}

// Reads the identifier after every change, so that a value remembered from an earlier read would
// show up as a mismatch.
void tst_IdentHeaders::identifierCache()
{
    MessageID header;
    header.from7BitString("<first@a>");
    QCOMPARE(header.identifier(), QByteArray("first@a"));
    header.from7BitString("<second@a>");
    QCOMPARE(header.identifier(), QByteArray("second@a"));
    QVERIFY(header.setIdentifier("third@a"));
    QCOMPARE(header.identifier(), QByteArray("third@a"));
    QCOMPARE(header.as7BitString(true), QByteArray("Message-ID: <third@a>"));

    // A failed set leaves the header empty, not with the old value.
    QVERIFY(!header.setIdentifier("not an identifier"));
    QVERIFY(header.isEmpty());
    QCOMPARE(header.identifier(), QByteArray());
    // One message in total, so the parses and the successful set before it logged nothing.
    QCOMPARE(takeMessages(), QStringList { notAnIdentifier("not an identifier") });
}

void tst_IdentHeaders::contentID_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("id");

    QTest::newRow("strict") << QByteArray("<part1.abc@host>") << true
                            << QByteArray("part1.abc@host");
    QTest::newRow("dot-atom without domain")
        << QByteArray("<image001.png>") << true << QByteArray("image001.png");
    // ContentID holds a single identifier: "one" is kept and the second makes the result false.
    QTest::newRow("first of two") << QByteArray("<one>, <two.x>") << false << QByteArray("one");
    QTest::newRow("without brackets")
        << QByteArray("image001.png") << true << QByteArray("image001.png");
    QTest::newRow("unclosed") << QByteArray("<abc") << false << QByteArray("abc");
    // The malformed second identifier does not cost the first.
    QTest::newRow("bad second keeps first")
        << QByteArray("<one> <two") << false << QByteArray("one");
}

void tst_IdentHeaders::contentID()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, ok);
    QFETCH(QByteArray, id);

    bool result = false;
    auto header = parsed<ContentID>(input, &result);
    QCOMPARE(result, ok);
    QCOMPARE(header->identifier(), id);
    QCOMPARE(header->type(), "Content-ID");
    if (!id.isEmpty())
        QCOMPARE(header->as7BitString(true), "Content-ID: <" + id + '>');
}

void tst_IdentHeaders::generate()
{
    MessageID header;
    header.generate("news.example.org");
    const QByteArray id = header.identifier();
    const qsizetype at = id.indexOf('@');
    // Rules out both a missing at sign, where indexOf() gives -1, and an empty local part, where
    // it gives 0.
    QVERIFY2(at > 0, id.constData());
    // Digits, a dot, then exactly ten letters or digits. The range a-v followed by x-z leaves out
    // the lower-case w, so a w in that part fails the test.
    static const QRegularExpression localPart(QStringLiteral("^[0-9]+\\.[0-9a-vx-zA-Z]{10}$"));
    QVERIFY2(localPart.match(QString::fromLatin1(id.left(at))).hasMatch(), id.constData());
    QCOMPARE(id.mid(at + 1), QByteArray("news.example.org"));
    QVERIFY(takeMessages().isEmpty());

    MessageID other;
    other.generate("news.example.org");
    // The domain is the same for both, so the difference has to come from the local part.
    QVERIFY(other.identifier() != id);

    // The header still holds the identifier generated above; a refused domain must clear it and
    // log one message.
    header.generate(QByteArray());
    QVERIFY(header.isEmpty());
    QCOMPARE(
        takeMessages(),
        QStringList { QStringLiteral("Cannot make a message identifier for the domain \"\"") });
}

void tst_IdentHeaders::emptyHeadersWriteNothing()
{
    std::unique_ptr<Base> headers[] = {
        std::make_unique<Keywords>(),   std::make_unique<MIMEVersion>(),
        std::make_unique<InReplyTo>(),  std::make_unique<References>(),
        std::make_unique<MessageID>(),  std::make_unique<Supersedes>(),
        std::make_unique<ContentID>(),  std::make_unique<Control>(),
        std::make_unique<Newsgroups>(), std::make_unique<FollowUpTo>(),
        std::make_unique<Lines>(),
    };
    for (const auto &header : headers) {
        // All headers share one test without rows, so type() is passed as the failure text to tell
        // which one failed.
        QVERIFY2(header->isEmpty(), header->type());
        // Even when the name is asked for, an empty header must not write a bare "Name: " line.
        QVERIFY2(header->as7BitString(true).isEmpty(), header->type());
        QVERIFY2(header->asUnicodeString().isEmpty(), header->type());
    }
}

// Runs without an application object, as no test here needs an event loop. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_APPLESS_MAIN(tst_IdentHeaders)
#include "tst_identheaders.moc"
