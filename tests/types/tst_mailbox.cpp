#include "mailbox.h"

#include <QTest>

using namespace Quelm;
using Types::AddrSpec;
using Types::Mailbox;

class tst_Mailbox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addrSpecAsString_data();
    void addrSpecAsString();
    void addrSpecPretty();
    void setNameDropsBidiOverrides();
    void hasAddress_data();
    void hasAddress();
};

static AddrSpec spec(const QString &localPart, const QString &domain)
{
    AddrSpec a;
    a.localPart = localPart;
    a.domain = domain;
    return a;
}

void tst_Mailbox::addrSpecAsString_data()
{
    QTest::addColumn<QString>("localPart");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << "john.doe"
                           << "host"
                           << "john.doe@host";
    QTest::newRow("space quotes") << "john doe"
                                  << "host"
                                  << "\"john doe\"@host";
    QTest::newRow("quote escaped") << "a\" b"
                                   << "host"
                                   << "\"a\\\" b\"@host";
    QTest::newRow("backslash escaped") << "a\\b"
                                       << "host"
                                       << "\"a\\\\b\"@host";
    QTest::newRow("special quotes") << "a,b"
                                    << "host"
                                    << "\"a,b\"@host";
    QTest::newRow("non-ascii quotes")
        << QStringLiteral("j\u00f6rg") << "host" << QStringLiteral("\"j\u00f6rg\"@host");
    QTest::newRow("dots never quote") << ".a..b."
                                      << "host"
                                      << ".a..b.@host";
    QTest::newRow("empty local part") << ""
                                      << "host"
                                      << "@host";
    QTest::newRow("no domain") << "john"
                               << ""
                               << "john";
    QTest::newRow("both empty") << ""
                                << ""
                                << "";
    QTest::newRow("literal domain kept") << "a"
                                         << "1.2.3.4"
                                         << "a@1.2.3.4";
}

void tst_Mailbox::addrSpecAsString()
{
    QFETCH(QString, localPart);
    QFETCH(QString, domain);
    QFETCH(QString, expected);
    const AddrSpec a = spec(localPart, domain);
    QCOMPARE(a.asString(), expected);
    QCOMPARE(a.isEmpty(), localPart.isEmpty() && domain.isEmpty());
}

void tst_Mailbox::addrSpecPretty()
{
    const AddrSpec ace = spec(QStringLiteral("info"), QStringLiteral("xn--mnchen-3ya.de"));
    QCOMPARE(ace.asString(), QStringLiteral("info@xn--mnchen-3ya.de"));
    QCOMPARE(ace.asPrettyString(), QStringLiteral("info@m\u00fcnchen.de"));
    // Only the lower-case ACE prefix marks a domain for conversion.
    const AddrSpec upper = spec(QStringLiteral("info"), QStringLiteral("XN--mnchen-3ya.de"));
    QCOMPARE(upper.asPrettyString(), upper.asString());
    QCOMPARE(spec(QStringLiteral("a b"), QStringLiteral("xn--mnchen-3ya.de")).asPrettyString(),
             QStringLiteral("\"a b\"@m\u00fcnchen.de"));
}

void tst_Mailbox::setNameDropsBidiOverrides()
{
    Mailbox m;
    QVERIFY(!m.hasName());
    m.setName(QStringLiteral("\u202Eevil\u202A\u202B\u202Dname\u202C\u200F"));
    // U+202C and U+200F are not among the removed characters.
    QCOMPARE(m.name(), QStringLiteral("evilname\u202C\u200F"));
    QVERIFY(m.hasName());
    m.setName(QStringLiteral("\u202E"));
    QVERIFY(!m.hasName());
}

void tst_Mailbox::hasAddress_data()
{
    QTest::addColumn<QString>("localPart");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<QByteArray>("address");

    QTest::newRow("full") << "a"
                          << "b" << QByteArray("a@b");
    QTest::newRow("local only") << "a"
                                << "" << QByteArray("a");
    QTest::newRow("domain only") << ""
                                 << "b" << QByteArray("@b");
    QTest::newRow("none") << ""
                          << "" << QByteArray();
    QTest::newRow("beyond latin-1") << QStringLiteral("\u4e2d") << "b" << QByteArray("\"?\"@b");
}

void tst_Mailbox::hasAddress()
{
    QFETCH(QString, localPart);
    QFETCH(QString, domain);
    QFETCH(QByteArray, address);
    Mailbox m;
    m.setAddress(spec(localPart, domain));
    QCOMPARE(m.hasAddress(), !address.isEmpty());
    QCOMPARE(m.address(), address);
    QCOMPARE(m.addrSpec().localPart, localPart);
    QCOMPARE(m.addrSpec().domain, domain);
    // Copies are independent values.
    Mailbox copy = m;
    copy.setAddress(spec(QStringLiteral("x"), QStringLiteral("y")));
    QCOMPARE(m.address(), address);
}

QTEST_APPLESS_MAIN(tst_Mailbox)
#include "tst_mailbox.moc"
