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

// The top-level content of a mail message: a Content with accessors for the
// message headers and a search for the part that carries the main text.
class QUELM_EXPORT Message : public Content
{
public:
    Message();
    ~Message() override;

    // Message header accessors
    // (x(true) appends an empty header when missing; x() const only looks.)
    Headers::Date *date(bool create);
    Headers::Date *date() const;
    Headers::From *from(bool create);
    Headers::From *from() const;
    Headers::Sender *sender(bool create);
    Headers::Sender *sender() const;
    Headers::ReplyTo *replyTo(bool create);
    Headers::ReplyTo *replyTo() const;
    Headers::To *to(bool create);
    Headers::To *to() const;
    Headers::Cc *cc(bool create);
    Headers::Cc *cc() const;
    Headers::Bcc *bcc(bool create);
    Headers::Bcc *bcc() const;
    Headers::Subject *subject(bool create);
    Headers::Subject *subject() const;
    Headers::Organization *organization(bool create);
    Headers::Organization *organization() const;
    Headers::UserAgent *userAgent(bool create);
    Headers::UserAgent *userAgent() const;
    Headers::MessageID *messageID(bool create);
    Headers::MessageID *messageID() const;
    Headers::References *references(bool create);
    Headers::References *references() const;
    Headers::InReplyTo *inReplyTo(bool create);
    Headers::InReplyTo *inReplyTo() const;
    // End of message header accessors

    // The part that carries the main body: down the first parts of the
    // multiparts, or among the parts of an alternative multipart. An empty
    // type takes the first candidate; otherwise the MIME type must equal type
    // byte for byte. Null when nothing fits.
    Content *mainBodyPart(const QByteArray &type = QByteArray());
    Content *mainBodyPart(const QByteArray &type = QByteArray()) const;

    // "message/rfc822"
    static QString mimeType();

protected:
    // Makes sure Date and From exist (created empty, so not written until
    // filled) and sets MIME-Version to 1.0, then writes the header block.
    QByteArray assembleHeaders() override;
};

// A news article: a Message with the accessors of news headers.
class QUELM_EXPORT NewsArticle : public Message
{
public:
    NewsArticle();
    ~NewsArticle() override;

    // News header accessors
    Headers::Newsgroups *newsgroups(bool create);
    Headers::Newsgroups *newsgroups() const;
    Headers::FollowUpTo *followUpTo(bool create);
    Headers::FollowUpTo *followUpTo() const;
    Headers::Control *control(bool create);
    Headers::Control *control() const;
    Headers::Supersedes *supersedes(bool create);
    Headers::Supersedes *supersedes() const;
    Headers::Lines *lines(bool create);
    Headers::Lines *lines() const;
    Headers::MailCopiesTo *mailCopiesTo(bool create);
    Headers::MailCopiesTo *mailCopiesTo() const;
    // End of news header accessors

protected:
    // Makes sure a Lines header exists, then completes the head as a Message
    // does.
    QByteArray assembleHeaders() override;
};

} // namespace Quelm

#endif // QUELM_MESSAGE_H
