// Uses the installed library through its umbrella header only: the README's
// example, word for word (a test compares the two), then checks of what it
// built and read, and the library's version.
#include <quelm.h>

#include <cstdio>

int main()
{
    // README example begins
    // Build a message: a text with an HTML alternative that shows an inline
    // image, and an attachment. Boundaries, transfer encodings and the head are
    // made when it is written.
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"); // an image
    const QByteArray pdf = "%PDF-1.4\n"; // a document
    Quelm::Message message;
    message.from(true)->fromUnicodeString(QStringLiteral("Jürgen Müller <juergen@example.org>"));
    if (!message.to(true)->addAddress("anna@example.org", QStringLiteral("Anna")))
        qWarning() << "not an address"; // a refused value is reported, not dropped
    message.subject(true)->fromUnicodeString(QStringLiteral("Grüße aus Köln"));
    message.date(true)->setDateTime(QDateTime::currentDateTime());
    Quelm::Content *alternative
        = message.addAlternativeParts(QStringLiteral("Bis bald!\n"), QString());
    Quelm::Content *html = alternative->contents().at(1);
    Quelm::Content *logo = html->addRelatedPart(png, "image/png", QStringLiteral("logo.png"));
    html->fromUnicodeString(QStringLiteral("<p>Bis bald! <img src=\"cid:%1\"></p>\n")
                                .arg(QString::fromLatin1(logo->contentID()->identifier())));
    message.addAttachment(pdf, "application/pdf", QStringLiteral("Übersicht.pdf"));
    const QByteArray wire = message.encodedContent(true); // CR LF line ends

    // Read one: typed headers, the text and HTML bodies, the attachments.
    Quelm::Message parsed;
    parsed.setContent(wire); // LF or CR LF line ends
    parsed.parse();
    const QString subject = parsed.subject()->asUnicodeString();
    const QDateTime sent = parsed.date()->dateTime();
    const QString text = parsed.textBody(); // decoded by transfer encoding and charset
    const QString page = parsed.htmlBody();
    for (const Quelm::Types::Mailbox &mb : parsed.from()->mailboxes())
        qDebug() << mb; // Mailbox(Jürgen Müller <juergen@example.org>)
    for (Quelm::Content *part : parsed.attachments()) // safeFileName(): no paths, no device names
        qDebug() << part->safeFileName() << part->decodedContent().size();
    // README example ends

    std::printf("%s", wire.constData());
    const QList<Quelm::Content *> attachments = parsed.attachments();
    const bool ok = subject == QString::fromUtf8("Grüße aus Köln") && sent.isValid()
        && text == QLatin1String("Bis bald!") && page.contains(QLatin1String("cid:"))
        && parsed.from()->mailboxes().size() == 1 && attachments.size() == 1
        && attachments.first()->safeFileName() == QString::fromUtf8("Übersicht.pdf")
        && attachments.first()->decodedContent() == pdf;
    std::printf("\nQuelm %s\n", Quelm::version());
    return ok ? 0 : 1;
}
