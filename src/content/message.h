#ifndef QUELM_MESSAGE_H
#define QUELM_MESSAGE_H

#include "content.h"
#include "quelm_global.h"

#include <QByteArray>
#include <QString>

namespace Quelm {

namespace Headers {
class Date;
class From;
class Sender;
class ReplyTo;
class To;
class Cc;
class Bcc;
class Subject;
class Organization;
class UserAgent;
class MailCopiesTo;
class MessageID;
class References;
class InReplyTo;
class Newsgroups;
class FollowUpTo;
class Control;
class Supersedes;
class Lines;
} // namespace Headers

/**
 * The top-level content of a mail message: a Content with accessors for the
 * message headers and a search for the part that carries the main text.
 * Reentrant, as Content.
 */
class QUELM_EXPORT Message : public Content
{
public:
    /** An empty message, to be filled with setContent() or built up. */
    Message();
    /** Deletes the message and its tree. */
    ~Message() override;

    // Message header accessors
    // (x(true) appends an empty header when missing; x() const only looks.)
    // The node owns the header; the pointer lives as long as it is in the list.

    /** The Date header, owned by the node; with create, added empty when missing. */
    Headers::Date *date(bool create);
    /** The Date header, owned by the node; null when missing. */
    Headers::Date *date();
    /** The same header, read-only, for a const node; null when missing. */
    const Headers::Date *date() const;
    /** The From header, owned by the node; with create, added empty when missing. */
    Headers::From *from(bool create);
    /** The From header, owned by the node; null when missing. */
    Headers::From *from();
    /** The same header, read-only, for a const node; null when missing. */
    const Headers::From *from() const;
    /** The Sender header, owned by the node; with create, added empty when missing. */
    Headers::Sender *sender(bool create);
    /** The Sender header, owned by the node; null when missing. */
    Headers::Sender *sender();
    /** The same header, read-only, for a const node; null when missing. */
    const Headers::Sender *sender() const;
    /** The Reply-To header, owned by the node; with create, added empty when missing. */
    Headers::ReplyTo *replyTo(bool create);
    /** The Reply-To header, owned by the node; null when missing. */
    Headers::ReplyTo *replyTo();
    /** The same header, read-only, for a const node; null when missing. */
    const Headers::ReplyTo *replyTo() const;
    /** The To header, owned by the node; with create, added empty when missing. */
    Headers::To *to(bool create);
    /** The To header, owned by the node; null when missing. */
    Headers::To *to();
    /** The same header, read-only, for a const node; null when missing. */
    const Headers::To *to() const;
    /** The Cc header, owned by the node; with create, added empty when missing. */
    Headers::Cc *cc(bool create);
    /** The Cc header, owned by the node; null when missing. */
    Headers::Cc *cc();
    /** The same header, read-only, for a const node; null when missing. */
    const Headers::Cc *cc() const;
    /** The Bcc header, owned by the node; with create, added empty when missing. */
    Headers::Bcc *bcc(bool create);
    /** The Bcc header, owned by the node; null when missing. */
    Headers::Bcc *bcc();
    /** The same header, read-only, for a const node; null when missing. */
    const Headers::Bcc *bcc() const;
    /** The Subject header, owned by the node; with create, added empty when missing. */
    Headers::Subject *subject(bool create);
    /** The Subject header, owned by the node; null when missing. */
    Headers::Subject *subject();
    /** The same header, read-only, for a const node; null when missing. */
    const Headers::Subject *subject() const;
    /** The Organization header, owned by the node; with create, added empty when missing. */
    Headers::Organization *organization(bool create);
    /** The Organization header, owned by the node; null when missing. */
    Headers::Organization *organization();
    /** The same header, read-only, for a const node; null when missing. */
    const Headers::Organization *organization() const;
    /** The User-Agent header, owned by the node; with create, added empty when missing. */
    Headers::UserAgent *userAgent(bool create);
    /** The User-Agent header, owned by the node; null when missing. */
    Headers::UserAgent *userAgent();
    /** The same header, read-only, for a const node; null when missing. */
    const Headers::UserAgent *userAgent() const;
    /** The Message-ID header, owned by the node; with create, added empty when missing. */
    Headers::MessageID *messageID(bool create);
    /** The Message-ID header, owned by the node; null when missing. */
    Headers::MessageID *messageID();
    /** The same header, read-only, for a const node; null when missing. */
    const Headers::MessageID *messageID() const;
    /** The References header, owned by the node; with create, added empty when missing. */
    Headers::References *references(bool create);
    /** The References header, owned by the node; null when missing. */
    Headers::References *references();
    /** The same header, read-only, for a const node; null when missing. */
    const Headers::References *references() const;
    /** The In-Reply-To header, owned by the node; with create, added empty when missing. */
    Headers::InReplyTo *inReplyTo(bool create);
    /** The In-Reply-To header, owned by the node; null when missing. */
    Headers::InReplyTo *inReplyTo();
    /** The same header, read-only, for a const node; null when missing. */
    const Headers::InReplyTo *inReplyTo() const;

    /**
     * The part that carries the main body: down the first parts of the
     * multiparts, or among the parts of an alternative multipart. An empty
     * type takes the first candidate; otherwise the MIME type must equal type
     * byte for byte. Null when nothing fits.
     */
    Content *mainBodyPart(const QByteArray &type = QByteArray());
    /** As the other mainBodyPart(), read-only; the node returned is owned by the tree. */
    const Content *mainBodyPart(const QByteArray &type = QByteArray()) const;

    /** "message/rfc822", the MIME type of a message enclosed in another. */
    static QString mimeType();

    /**
     * The text of the message's text/plain main body part (see mainBodyPart()), decoded;
     * a message without a Content-Type counts as plain text. Null when there is none.
     */
    QString textBody() const;
    /**
     * The text of the message's text/html main body part, or of the HTML root of a
     * multipart/related main body part, decoded; null when there is none.
     */
    QString htmlBody() const;

protected:
    /**
     * Makes sure Date and From exist (created empty, so not written until
     * filled) and sets MIME-Version to 1.0, then writes the header block.
     */
    QByteArray assembleHeaders() override;
};

/** A news article: a Message with the accessors of news headers. Reentrant, as Content. */
class QUELM_EXPORT NewsArticle : public Message
{
public:
    /** An empty article. */
    NewsArticle();
    /** Deletes the article and its tree. */
    ~NewsArticle() override;

    // News header accessors

    /** The Newsgroups header, owned by the node; with create, added empty when missing. */
    Headers::Newsgroups *newsgroups(bool create);
    /** The Newsgroups header, owned by the node; null when missing. */
    Headers::Newsgroups *newsgroups();
    /** The same header, read-only, for a const node; null when missing. */
    const Headers::Newsgroups *newsgroups() const;
    /** The Followup-To header, owned by the node; with create, added empty when missing. */
    Headers::FollowUpTo *followUpTo(bool create);
    /** The Followup-To header, owned by the node; null when missing. */
    Headers::FollowUpTo *followUpTo();
    /** The same header, read-only, for a const node; null when missing. */
    const Headers::FollowUpTo *followUpTo() const;
    /** The Control header, owned by the node; with create, added empty when missing. */
    Headers::Control *control(bool create);
    /** The Control header, owned by the node; null when missing. */
    Headers::Control *control();
    /** The same header, read-only, for a const node; null when missing. */
    const Headers::Control *control() const;
    /** The Supersedes header, owned by the node; with create, added empty when missing. */
    Headers::Supersedes *supersedes(bool create);
    /** The Supersedes header, owned by the node; null when missing. */
    Headers::Supersedes *supersedes();
    /** The same header, read-only, for a const node; null when missing. */
    const Headers::Supersedes *supersedes() const;
    /** The Lines header, owned by the node; with create, added empty when missing. */
    Headers::Lines *lines(bool create);
    /** The Lines header, owned by the node; null when missing. */
    Headers::Lines *lines();
    /** The same header, read-only, for a const node; null when missing. */
    const Headers::Lines *lines() const;
    /** The Mail-Copies-To header, owned by the node; with create, added empty when missing. */
    Headers::MailCopiesTo *mailCopiesTo(bool create);
    /** The Mail-Copies-To header, owned by the node; null when missing. */
    Headers::MailCopiesTo *mailCopiesTo();
    /** The same header, read-only, for a const node; null when missing. */
    const Headers::MailCopiesTo *mailCopiesTo() const;

protected:
    /**
     * Makes sure a Lines header exists, then completes the head as a Message
     * does.
     */
    QByteArray assembleHeaders() override;
};

/**
 * Writes a short description of m for debugging: its subject, its senders and recipients,
 * its MIME type and its number of parts, or "Message(null)".
 */
QUELM_EXPORT QDebug operator<<(QDebug debug, const Message *m);
/** As operator<<(QDebug, const Message *) for &m. */
QUELM_EXPORT QDebug operator<<(QDebug debug, const Message &m);

} // namespace Quelm

#endif // QUELM_MESSAGE_H
