/*
 * Checks the machine-readable body of a disposition notification and the English text that
 * describes each disposition. The body rows pass recipients, modes, modifiers and a reason to one
 * library call and compare the whole result, so field order and line ends count as well. Only the
 * Reporting-UA line is put together in the test function, since it holds the host name.
 * Descriptions are tested for known types, where no warning may appear, and for unknown ones,
 * where a particular warning must.
 */
#include "mdn.h"

#include <QRegularExpression>
#include <QSysInfo>
#include <QTest>

using namespace Quelm;

class tst_MDN : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bodyContent_data();
    void bodyContent();
    void description_data();
    void description();
    void descriptionOfUnknownType_data();
    void descriptionOfUnknownType();
};

void tst_MDN::bodyContent_data()
{
    QTest::addColumn<QString>("finalRecipient");
    QTest::addColumn<QByteArray>("originalRecipient");
    QTest::addColumn<QByteArray>("messageId");
    // Plain integers, so that a row can also hold values outside the enumerations; bodyContent()
    // casts them just before the call.
    QTest::addColumn<int>("disposition");
    QTest::addColumn<int>("actionMode");
    QTest::addColumn<int>("sendingMode");
    QTest::addColumn<QList<int>>("modifiers");
    QTest::addColumn<QString>("reason");
    // Everything after the Reporting-UA line.
    QTest::addColumn<QByteArray>("fields");

    const QString to = QStringLiteral("user@example.org");
    const QString reason = QStringLiteral("Mailbox full");

    QTest::newRow("displayed, final recipient only")
        << to << QByteArray() << QByteArray() << int(MDN::Displayed) << int(MDN::ManualAction)
        << int(MDN::SentManually) << QList<int>() << QString()
        << QByteArray("Final-Recipient: rfc822; user@example.org\n"
                      "Disposition: manual-action/MDN-sent-manually; displayed\n");
    // A reason is passed but not written, because the type is not Failed and no error or warning
    // modifier is given.
    QTest::newRow("no optional fields")
        << QString() << QByteArray() << QByteArray() << int(MDN::Deleted)
        << int(MDN::AutomaticAction) << int(MDN::SentAutomatically) << QList<int>() << reason
        << QByteArray("Disposition: automatic-action/MDN-sent-automatically; deleted\n");
    // The original recipient is copied with its address type and capitals, while the final
    // recipient is a bare address that gets "rfc822; " put before it.
    QTest::newRow("all optional fields, in order")
        << to << QByteArray("rfc822; User@Example.ORG") << QByteArray("<abc@example.net>")
        << int(MDN::Processed) << int(MDN::AutomaticAction) << int(MDN::SentManually)
        << QList<int>() << QString()
        << QByteArray("Original-Recipient: rfc822; User@Example.ORG\n"
                      "Final-Recipient: rfc822; user@example.org\n"
                      "Original-Message-ID: <abc@example.net>\n"
                      "Disposition: automatic-action/MDN-sent-manually; processed\n");
    // The Failed type decides before the modifiers: the error modifier appears in the Disposition
    // line but adds no Error field.
    QTest::newRow("failed with error writes only Failure")
        << QString() << QByteArray() << QByteArray() << int(MDN::Failed) << int(MDN::ManualAction)
        << int(MDN::SentManually) << QList<int> { MDN::Error } << reason
        << QByteArray("Disposition: manual-action/MDN-sent-manually; failed/error\n"
                      "Failure: Mailbox full\n");
    // For Failed the field is written even without a reason, and the blank after the colon stays.
    QTest::newRow("failed with empty reason")
        << QString() << QByteArray() << QByteArray() << int(MDN::Failed) << int(MDN::ManualAction)
        << int(MDN::SentManually) << QList<int>() << QString()
        << QByteArray("Disposition: manual-action/MDN-sent-manually; failed\n"
                      "Failure: \n");
    // The modifiers keep the order given, but only one explanation follows: Error wins although
    // Warning comes first.
    QTest::newRow("warning then error gives Error")
        << QString() << QByteArray() << QByteArray() << int(MDN::Denied) << int(MDN::ManualAction)
        << int(MDN::SentManually) << QList<int> { MDN::Warning, MDN::Error } << reason
        << QByteArray("Disposition: manual-action/MDN-sent-manually; denied/warning,error\n"
                      "Error: Mailbox full\n");
    QTest::newRow("warning alone")
        << QString() << QByteArray() << QByteArray() << int(MDN::Dispatched)
        << int(MDN::ManualAction) << int(MDN::SentManually) << QList<int> { MDN::Warning } << reason
        << QByteArray("Disposition: manual-action/MDN-sent-manually; dispatched/warning\n"
                      "Warning: Mailbox full\n");
    // These modifiers show up in the Disposition line only, so the reason is left out.
    QTest::newRow("other modifiers write no explanation")
        << QString() << QByteArray() << QByteArray() << int(MDN::Displayed)
        << int(MDN::ManualAction) << int(MDN::SentManually)
        << QList<int> { MDN::Superseded, MDN::Expired, MDN::MailboxTerminated } << reason
        << QByteArray("Disposition: manual-action/MDN-sent-manually; "
                      "displayed/superseded,expired,mailbox-terminated\n");
    // The body adds its own line end, so keeping this one would leave an empty line or force the
    // last word to be encoded.
    QTest::newRow("one trailing LF of the reason is dropped")
        << QString() << QByteArray() << QByteArray() << int(MDN::Failed) << int(MDN::ManualAction)
        << int(MDN::SentManually) << QList<int>() << QStringLiteral("Disk full\n")
        << QByteArray("Disposition: manual-action/MDN-sent-manually; failed\n"
                      "Failure: Disk full\n");
    // Kept inside an encoded word: written raw it would end the fields.
    QTest::newRow("second trailing LF stays")
        << QString() << QByteArray() << QByteArray() << int(MDN::Failed) << int(MDN::ManualAction)
        << int(MDN::SentManually) << QList<int>() << QStringLiteral("Disk full\n\n")
        << QByteArray("Disposition: manual-action/MDN-sent-manually; failed\n"
                      "Failure: Disk =?utf-8?B?ZnVsbAo=?=\n");
    // Encoding spans from the first word with a non-ASCII character to the last, so "bitte" is
    // encoded along with its neighbours while "Speicher voll" stays readable.
    QTest::newRow("non-ASCII recipient and reason as utf-8 encoded words")
        << QStringLiteral("j\u00fcrgen@example.de") << QByteArray() << QByteArray()
        << int(MDN::Failed) << int(MDN::ManualAction) << int(MDN::SentManually) << QList<int>()
        << QStringLiteral("Speicher voll \u2013 bitte sp\u00e4ter")
        << QByteArray("Final-Recipient: rfc822; =?utf-8?B?asO8cmdlbkBleGFtcGxlLmRl?=\n"
                      "Disposition: manual-action/MDN-sent-manually; failed\n"
                      "Failure: Speicher voll =?utf-8?B?4oCTIGJpdHRlIHNww6R0ZXI=?=\n");
    // Type 6, action mode 2 and sending mode -1 each give an empty token, but the separators
    // remain. The unknown modifier 42 likewise leaves an empty place between two commas.
    QTest::newRow("values outside the tables give empty tokens")
        << QString() << QByteArray() << QByteArray() << 6 << 2 << -1
        << QList<int> { MDN::Expired, 42, MDN::MailboxTerminated } << reason
        << QByteArray("Disposition: /; /expired,,mailbox-terminated\n");
}

void tst_MDN::bodyContent()
{
    QFETCH(QString, finalRecipient);
    QFETCH(QByteArray, originalRecipient);
    QFETCH(QByteArray, messageId);
    QFETCH(int, disposition);
    QFETCH(int, actionMode);
    QFETCH(int, sendingMode);
    QFETCH(QList<int>, modifiers);
    QFETCH(QString, reason);
    QFETCH(QByteArray, fields);

    // QFETCH needs the exact type of the column, so the integers are fetched first and converted
    // one by one.
    QList<MDN::DispositionModifier> mods;
    for (int m : modifiers)
        mods << MDN::DispositionModifier(m);

    const QByteArray body = MDN::dispositionNotificationBodyContent(
        finalRecipient, originalRecipient, messageId, MDN::DispositionType(disposition),
        MDN::ActionMode(actionMode), MDN::SendingMode(sendingMode), mods, reason);

    // The host name differs between machines and can't stand in the table. The product version is
    // spelled out, so a library that reports another one fails every row.
    const QByteArray reportingUA
        = "Reporting-UA: " + QSysInfo::machineHostName().toLatin1() + "; Quelm 6.5.0\n";
    QCOMPARE(body, reportingUA + fields);
}

// The type is used directly as an index, so it must lie between 0 and 5. The table has to keep the
// order of the disposition types.
static QString englishDescription(int type)
{
    static const char *const texts[] = {
        "The message sent on ${date} to ${to} with subject \"${subject}\" has been displayed. "
        "This is no guarantee that the message has been read or understood.",
        "The message sent on ${date} to ${to} with subject \"${subject}\" has been deleted "
        "unseen. This is no guarantee that the message will not be \"undeleted\" and "
        "nonetheless read later on.",
        "The message sent on ${date} to ${to} with subject \"${subject}\" has been dispatched. "
        "This is no guarantee that the message will not be read later on.",
        "The message sent on ${date} to ${to} with subject \"${subject}\" has been processed "
        "by some automatic means.",
        "The message sent on ${date} to ${to} with subject \"${subject}\" has been acted upon. "
        "The sender does not wish to disclose more details to you than that.",
        "Generation of a Message Disposition Notification for the message sent on ${date} to "
        "${to} with subject \"${subject}\" failed. Reason is given in the Failure: header "
        "field below.",
    };
    return QString::fromLatin1(texts[type]);
}

void tst_MDN::description_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("modifiers");
    QTest::newRow("displayed") << int(MDN::Displayed) << QList<int>();
    QTest::newRow("deleted") << int(MDN::Deleted) << QList<int>();
    QTest::newRow("dispatched") << int(MDN::Dispatched) << QList<int>();
    QTest::newRow("processed") << int(MDN::Processed) << QList<int>();
    // The modifiers of this row and the next must not change the text: the expected description
    // depends on the type alone.
    QTest::newRow("denied") << int(MDN::Denied) << QList<int> { MDN::Warning };
    QTest::newRow("failed") << int(MDN::Failed) << QList<int> { MDN::Error };
}

void tst_MDN::description()
{
    QFETCH(int, type);
    QFETCH(QList<int>, modifiers);
    QList<MDN::DispositionModifier> mods;
    for (int m : modifiers)
        mods << MDN::DispositionModifier(m);

    // Set before the call, so that any warning raised by a known type fails the row even when the
    // text is right.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    QCOMPARE(MDN::descriptionFor(MDN::DispositionType(type), mods), englishDescription(type));
}

void tst_MDN::descriptionOfUnknownType_data()
{
    QTest::addColumn<int>("type");
    // Failed is 5, the last known type, so 6 tests the upper bound and -1 the lower one.
    QTest::newRow("one past the last") << 6;
    QTest::newRow("negative") << -1;
}

void tst_MDN::descriptionOfUnknownType()
{
    QFETCH(int, type);
    // The message has to be announced before the call that logs it. The row also fails if it never
    // appears, so this checks the warning and its number, for example "type: 6".
    QTest::ignoreMessage(
        QtWarningMsg,
        qPrintable(QStringLiteral("Quelm::MDN::descriptionFor(): No such disposition "
                                  "type: %1")
                       .arg(type)));
    const QString text = MDN::descriptionFor(MDN::DispositionType(type));
    // Stricter than isEmpty(): an empty string that is not null would fail here.
    QVERIFY(text.isNull());
}

QTEST_GUILESS_MAIN(tst_MDN)
#include "tst_mdn.moc"
