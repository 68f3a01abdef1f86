// Uses the installed library through its umbrella header only, as the
// README's example does: build a message, write it, parse it back, and
// report the library's version.
#include <quelm.h>

#include <cstdio>

int main()
{
    Quelm::Message reply;
    reply.from(true)->fromUnicodeString(QString::fromUtf8("Jürgen Müller <juergen@example.org>"));
    reply.subject(true)->fromUnicodeString(QString::fromUtf8("Grüße"));
    reply.date(true)->setDateTime(QDateTime::currentDateTime());
    reply.contentType(true)->setMimeType("text/plain");
    reply.contentType()->setCharset("utf-8");
    reply.fromUnicodeString(QString::fromUtf8("Bis bald!\n"));
    reply.assemble();
    const QByteArray wire = reply.encodedContent();
    std::printf("%s", wire.constData());

    Quelm::Message message;
    message.setContent(wire);
    message.parse();
    Quelm::Content *text = message.mainBodyPart("text/plain");
    const QList<Quelm::Types::Mailbox> from = message.from()->mailboxes();
    const bool ok = message.subject()->asUnicodeString() == QString::fromUtf8("Grüße")
        && message.date()->dateTime().isValid() && from.size() == 1
        && from.first().prettyAddress() == QString::fromUtf8("Jürgen Müller <juergen@example.org>")
        && text && text->decodedText() == QLatin1String("Bis bald!")
        && message.attachments().isEmpty();
    std::printf("\nQuelm %s\n", Quelm::version());
    return ok ? 0 : 1;
}
