#include "addressheaders.h"
#include "dateheader.h"
#include "headerbase_p.h"
#include "headerparsing.h"
#include "identheaders.h"
#include "message.h"
#include "mimeheaders.h"
#include "newsheaders.h"
#include "unstructured.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

#include <limits>
#include <memory>
#include <thread>
#include <vector>

using namespace Quelm;
using namespace Quelm::Headers;

namespace {

// A structured header whose value is a run of lower-case letters; parse()
// keeps what it read and stops at the first other byte.
class LettersPrivate : public Generics::StructuredPrivate
{
public:
    QByteArray letters;
    int parseCalls = 0;
    bool lastIsCRLF = true;
};

class Letters : public Generics::Structured
{
public:
    Letters() : Structured(new LettersPrivate) { }
    const char *type() const override { return "X-Letters"; }
    QByteArray as7BitString(bool withHeaderType) const override
    {
        return (withHeaderType ? typeIntro() : QByteArray()) + d()->letters;
    }
    bool isEmpty() const override { return d()->letters.isEmpty(); }
    bool parse(const char *&cursor, const char *end, bool isCRLF) override
    {
        LettersPrivate *p = d();
        ++p->parseCalls;
        p->lastIsCRLF = isCRLF;
        const char *start = cursor;
        while (cursor != end && *cursor >= 'a' && *cursor <= 'z')
            ++cursor;
        p->letters = QByteArray(start, cursor - start);
        parsedUpTo = cursor;
        return cursor == end;
    }

    LettersPrivate *d() const { return static_cast<LettersPrivate *>(d_ptr); }
    const char *parsedUpTo = nullptr;
};

// A family-level header that keeps Base's type().
class Nameless : public Generics::Structured
{
public:
    QByteArray as7BitString(bool) const override { return QByteArray(); }
    bool isEmpty() const override { return true; }
    bool parse(const char *&, const char *, bool) override { return true; }
};

// What a registered name must create: an object of one class, whose
// staticType() is the name.
using ClassCheck = bool (*)(const Base *);

template<typename T> bool isA(const Base *h)
{
    return dynamic_cast<const T *>(h) != nullptr;
}

struct HeaderClass
{
    const char *staticType;
    ClassCheck isClass;
};

template<typename T> HeaderClass headerClass()
{
    return HeaderClass { T::staticType(), &isA<T> };
}

// Every header class of the library, in the registry's order.
const QList<HeaderClass> &headerClasses()
{
    static const QList<HeaderClass> classes {
        headerClass<Bcc>(),
        headerClass<Cc>(),
        headerClass<ContentDescription>(),
        headerClass<ContentDisposition>(),
        headerClass<ContentID>(),
        headerClass<ContentLocation>(),
        headerClass<ContentTransferEncoding>(),
        headerClass<ContentType>(),
        headerClass<Control>(),
        headerClass<Date>(),
        headerClass<FollowUpTo>(),
        headerClass<From>(),
        headerClass<InReplyTo>(),
        headerClass<Keywords>(),
        headerClass<Lines>(),
        headerClass<MailCopiesTo>(),
        headerClass<MessageID>(),
        headerClass<MIMEVersion>(),
        headerClass<Newsgroups>(),
        headerClass<Organization>(),
        headerClass<References>(),
        headerClass<ReplyTo>(),
        headerClass<ReturnPath>(),
        headerClass<Sender>(),
        headerClass<Subject>(),
        headerClass<Supersedes>(),
        headerClass<To>(),
        headerClass<UserAgent>(),
    };
    return classes;
}

// name with every other letter's case flipped, to catch a lookup that only
// knows the exact, lower and upper spellings.
QByteArray alternatingCase(QByteArray name)
{
    bool flip = false;
    for (char &c : name) {
        if (flip)
            c = (c >= 'a' && c <= 'z') ? char(c - 32) : (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
        flip = !flip;
    }
    return name;
}

} // namespace

Q_DECLARE_METATYPE(ClassCheck)

class tst_HeaderBase : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void typeIntroAndIs_data();
    void typeIntroAndIs();
    void charsets_data();
    void charsets();
    void charsetCacheKeepsOneEntry();
    void charsetCacheAcrossThreads();
    void manyCharsetNamesStayLinear();
    void structuredFrom7BitString();
    void structuredUnicodeIsLatin1();
    void factoryRejects_data();
    void factoryRejects();
    void registryListsEveryClass();
    void factory_data();
    void factory();
};

void tst_HeaderBase::typeIntroAndIs_data()
{
    QTest::addColumn<bool>("nameless");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("matches");

    QTest::newRow("same case") << false << QByteArray("X-Letters") << true;
    QTest::newRow("other case") << false << QByteArray("x-LETTERS") << true;
    QTest::newRow("with colon") << false << QByteArray("X-Letters:") << false;
    QTest::newRow("prefix") << false << QByteArray("X-Letter") << false;
    QTest::newRow("trailing blank") << false << QByteArray("X-Letters ") << false;
    QTest::newRow("empty") << false << QByteArray() << false;
    QTest::newRow("family, empty") << true << QByteArray("") << true;
    QTest::newRow("family, name") << true << QByteArray("X-Letters") << false;
}

void tst_HeaderBase::typeIntroAndIs()
{
    QFETCH(bool, nameless);
    QFETCH(QByteArray, name);
    QFETCH(bool, matches);

    std::unique_ptr<Base> h;
    if (nameless)
        h.reset(new Nameless);
    else
        h.reset(new Letters);
    QCOMPARE(h->is(name), matches);
    QCOMPARE(h->typeIntro(), nameless ? QByteArray(": ") : QByteArray("X-Letters: "));
}

void tst_HeaderBase::charsets_data()
{
    QTest::addColumn<QByteArrayList>("sets");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("none set") << QByteArrayList() << QByteArray("UTF-8");
    QTest::newRow("upper-cased") << QByteArrayList { "iso-8859-1" } << QByteArray("ISO-8859-1");
    QTest::newRow("mixed case") << QByteArrayList { "Windows-1252" } << QByteArray("WINDOWS-1252");
    QTest::newRow("reset by empty") << QByteArrayList { "iso-8859-2", "" } << QByteArray("UTF-8");
    QTest::newRow("last wins") << QByteArrayList { "koi8-r", "us-ascii" } << QByteArray("US-ASCII");
}

void tst_HeaderBase::charsets()
{
    QFETCH(QByteArrayList, sets);
    QFETCH(QByteArray, expected);

    Letters h;
    for (const QByteArray &cs : sets)
        h.setRFC2047Charset(cs);
    QCOMPARE(h.rfc2047Charset(), expected);
}

void tst_HeaderBase::charsetCacheKeepsOneEntry()
{
    const QByteArray first = internCharsetName("x-cache-test");
    const QByteArray second = internCharsetName("X-Cache-TEST");
    QCOMPARE(first, QByteArray("X-CACHE-TEST"));
    QCOMPARE(second, first);
    // Both are copies of the one stored entry.
    QCOMPARE(second.constData(), first.constData());

    Letters a, b;
    a.setRFC2047Charset("x-cache-test");
    b.setRFC2047Charset("X-CACHE-test");
    QCOMPARE(a.rfc2047Charset().constData(), first.constData());
    QCOMPARE(b.rfc2047Charset().constData(), first.constData());
}

// Headers of separate trees in separate threads all go through the one
// charset cache; each name must still end up stored exactly once.
void tst_HeaderBase::charsetCacheAcrossThreads()
{
    constexpr int workers = 8;
    constexpr int names = 300;
    QList<QList<QByteArray>> results(workers);

    // Standard threads: their join is what a race detector sees.
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w) {
        QList<QByteArray> *out = &results[w];
        threads.emplace_back([w, out] {
            // Every worker walks a head of its own, with the names in its own
            // order and case, and gives each header the charset its name says.
            QByteArray head;
            for (int n = 0; n < names; ++n) {
                const int i = (n * 7 + w * 31) % names;
                QByteArray name = "x-thread-" + QByteArray::number(i);
                if ((w + i) % 2)
                    name = name.toUpper();
                head += name + ": =?" + name + "?Q?v?=\n";
            }
            std::vector<std::unique_ptr<Base>> headers;
            QByteArrayView rest = head;
            while (std::unique_ptr<Base> h = HeaderParsing::parseNextHeader(rest)) {
                h->setRFC2047Charset(QByteArray(h->type()));
                headers.push_back(std::move(h));
            }
            out->resize(names);
            for (const auto &h : headers) {
                const QByteArray cs = h->rfc2047Charset();
                (*out)[cs.mid(9).toInt()] = cs;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    for (int i = 0; i < names; ++i) {
        const QByteArray expected = "X-THREAD-" + QByteArray::number(i);
        const QByteArray stored = internCharsetName(expected.toLower());
        QCOMPARE(stored, expected);
        for (int w = 0; w < workers; ++w) {
            QCOMPARE(results[w][i], expected);
            QCOMPARE(results[w][i].constData(), stored.constData());
        }
    }
}

// Parts that name thousands of distinct charsets (RFC 2231 file names) are
// read in time linear in their number: each name is looked up by hash.
void tst_HeaderBase::manyCharsetNamesStayLinear()
{
    static int round = 0;
    const auto timeOnce = [](int count) {
        // Names no other round has used, so that each is new to the cache.
        QByteArray message = "Content-Type: multipart/mixed; boundary=b\n\n";
        const QByteArray prefix = "x-cs-" + QByteArray::number(++round) + '-';
        for (int i = 0; i < count; ++i) {
            message += "--b\nContent-Disposition: attachment; filename*=" + prefix
                + QByteArray::number(i) + "''f\n\nx\n";
        }
        message += "--b--\n";
        QElapsedTimer timer;
        timer.start();
        Message m;
        m.setContent(message);
        m.parse();
        qint64 seen = 0;
        for (const Content *part : m.contents())
            seen += part->contentDisposition()->rfc2047Charset().startsWith("X-CS-");
        const qint64 elapsed = timer.nsecsElapsed();
        return seen == count ? elapsed : qint64(-1);
    };
    // The best of three rounds each, interleaved, so that a busy machine
    // slows both sizes alike.
    const int count = 20000;
    qint64 smallTime = std::numeric_limits<qint64>::max();
    qint64 bigTime = smallTime;
    for (int r = 0; r < 3; ++r) {
        smallTime = std::min(smallTime, timeOnce(count / 8));
        bigTime = std::min(bigTime, timeOnce(count));
    }
    QVERIFY(smallTime >= 0 && bigTime >= 0);
    // Eight times the names take about eight times as long when each lookup
    // costs the same, sixty-four times when it searches all names before.
    QVERIFY2(
        bigTime < 32 * smallTime,
        qPrintable(QStringLiteral("%1 ns for 1/8, %2 ns for all").arg(smallTime).arg(bigTime)));
}

void tst_HeaderBase::structuredFrom7BitString()
{
    Letters h;
    const QByteArray value = "abc;def";
    h.from7BitString(value);
    // parse() ran once over the whole view, with LF line ends, and what it
    // kept stays even though the value was not valid.
    QCOMPARE(h.d()->parseCalls, 1);
    QCOMPARE(h.d()->lastIsCRLF, false);
    QCOMPARE(h.parsedUpTo, value.constData() + 3);
    QCOMPARE(h.as7BitString(true), QByteArray("X-Letters: abc"));
    QVERIFY(!h.isEmpty());

    h.from7BitString(";");
    QVERIFY(h.isEmpty());
    h.from7BitString(QByteArrayView());
    QCOMPARE(h.d()->parseCalls, 3);
    QVERIFY(h.isEmpty());
}

void tst_HeaderBase::structuredUnicodeIsLatin1()
{
    Letters h;
    // U+00E9 is one Latin-1 byte, outside the letters the header accepts:
    // the value is refused and the old one kept.
    QVERIFY(h.fromUnicodeString(QStringLiteral("ab")));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("cannot hold \"ab\u00e9cd\"")));
    QVERIFY(!h.fromUnicodeString(QStringLiteral("ab\u00e9cd")));
    QCOMPARE(h.d()->letters, QByteArray("ab"));
    h.d()->letters = "x\xe9y";
    QCOMPARE(h.asUnicodeString(), QStringLiteral("x\u00e9y"));
}

void tst_HeaderBase::factoryRejects_data()
{
    QTest::addColumn<QByteArray>("name");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("unknown") << QByteArray("X-Mailer");
    QTest::newRow("prefix") << QByteArray("Subjec");
    QTest::newRow("trailing blank") << QByteArray("Subject ");
    QTest::newRow("leading blank") << QByteArray(" Subject");
    QTest::newRow("with colon") << QByteArray("Subject:");
    QTest::newRow("other spelling") << QByteArray("Follow-Up-To");
    QTest::newRow("digit first") << QByteArray("1Subject");
    QTest::newRow("8-bit first") << QByteArray("\xd3ubject");
    QTest::newRow("embedded NUL") << QByteArray("Subject\0", 8);
}

void tst_HeaderBase::factoryRejects()
{
    QFETCH(QByteArray, name);
    std::unique_ptr<Base> h(createHeader(name));
    QVERIFY(!h);
}

void tst_HeaderBase::registryListsEveryClass()
{
    QList<QByteArrayView> expected;
    for (const HeaderClass &c : headerClasses())
        expected.append(c.staticType);
    QCOMPARE(registeredHeaderNames(), expected);
}

// One row per registered name: the factory makes an empty object of the class
// of that name, in any ASCII case, and nothing for a near miss.
void tst_HeaderBase::factory_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<ClassCheck>("isClass"); // null: no class is known for the name

    for (const QByteArrayView name : registeredHeaderNames()) {
        ClassCheck check = nullptr;
        for (const HeaderClass &c : headerClasses()) {
            if (name == c.staticType)
                check = c.isClass;
        }
        QTest::newRow(name.toByteArray().constData()) << name.toByteArray() << check;
    }
}

void tst_HeaderBase::factory()
{
    QFETCH(QByteArray, name);
    QFETCH(ClassCheck, isClass);
    QVERIFY2(isClass, "registered name without a header class");

    for (const QByteArray &spelling :
         { name, name.toLower(), name.toUpper(), alternatingCase(name) }) {
        const std::unique_ptr<Base> h(createHeader(spelling));
        QVERIFY2(h, spelling.constData());
        QVERIFY2(isClass(h.get()), spelling.constData());
        QCOMPARE(QByteArray(h->type()), name);
        QCOMPARE(h->typeIntro(), name + ": ");
        QVERIFY(h->is(spelling));
        // Content-Transfer-Encoding is never empty: it means 7bit by default.
        QCOMPARE(h->isEmpty(), !h->is("Content-Transfer-Encoding"));
        QCOMPARE(h->rfc2047Charset(), QByteArray("UTF-8"));
    }
    QVERIFY(!std::unique_ptr<Base>(createHeader(name + ' ')));
    QVERIFY(!std::unique_ptr<Base>(createHeader(name.chopped(1))));
}

QTEST_GUILESS_MAIN(tst_HeaderBase)
#include "tst_headerbase.moc"
