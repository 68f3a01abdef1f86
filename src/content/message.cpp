#include "message.h"
#include "addressheaders.h"
#include "content_p.h"
#include "dateheader.h"
#include "identheaders.h"
#include "mimeheaders.h"
#include "newsheaders.h"
#include "unstructured.h"

#include <QScopeGuard>

namespace Quelm {

// Each accessor pair forwards to Content::header<T>.
// NOLINTBEGIN(bugprone-macro-parentheses): the arguments name a class and a member
#define QUELM_DEFINE_ACCESSOR(Class, name, HeaderClass)                                            \
    HeaderClass *Class::name(bool create)                                                          \
    {                                                                                              \
        return header<HeaderClass>(create);                                                        \
    }                                                                                              \
    HeaderClass *Class::name()                                                                     \
    {                                                                                              \
        return header<HeaderClass>();                                                              \
    }                                                                                              \
    const HeaderClass *Class::name() const                                                         \
    {                                                                                              \
        return header<HeaderClass>();                                                              \
    }
// NOLINTEND(bugprone-macro-parentheses)

Message::Message() : Content(nullptr) { }

Message::~Message() = default;

// --- Message header accessors ---
QUELM_DEFINE_ACCESSOR(Message, date, Headers::Date)
QUELM_DEFINE_ACCESSOR(Message, from, Headers::From)
QUELM_DEFINE_ACCESSOR(Message, sender, Headers::Sender)
QUELM_DEFINE_ACCESSOR(Message, replyTo, Headers::ReplyTo)
QUELM_DEFINE_ACCESSOR(Message, to, Headers::To)
QUELM_DEFINE_ACCESSOR(Message, cc, Headers::Cc)
QUELM_DEFINE_ACCESSOR(Message, bcc, Headers::Bcc)
QUELM_DEFINE_ACCESSOR(Message, subject, Headers::Subject)
QUELM_DEFINE_ACCESSOR(Message, organization, Headers::Organization)
QUELM_DEFINE_ACCESSOR(Message, userAgent, Headers::UserAgent)
QUELM_DEFINE_ACCESSOR(Message, messageID, Headers::MessageID)
QUELM_DEFINE_ACCESSOR(Message, references, Headers::References)
QUELM_DEFINE_ACCESSOR(Message, inReplyTo, Headers::InReplyTo)

QByteArray Message::assembleHeaders()
{
    // A message read inside another (a forwarded one) gets no field it did
    // not have until it is changed: it is written back as read.
    ContentPrivate *d = ContentPrivate::get(this);
    if (d->enclosed && !d->headers.hasChanges())
        return Content::assembleHeaders();
    // Fields that are there as read are not made into objects for this.
    if (!hasHeader(Headers::Date::staticType()))
        date(true);
    if (!hasHeader(Headers::From::staticType()))
        from(true);
    auto *version = header<Headers::MIMEVersion>(true);
    if (version->as7BitString(false) != "1.0")
        version->from7BitString("1.0");
    return Content::assembleHeaders();
}

namespace {

// Walks down the first parts of the multiparts; a loop, so a deep tree costs
// no stack.
template<typename Node> Node *mainBodyPartOf(Node *message, const QByteArray &type)
{
    Node *node = message;
    for (;;) {
        const Headers::ContentType *ct = node->contentType();
        if (!ct)
            return type.isEmpty() ? node : nullptr;
        if (!ct->isMediatype("multipart"))
            return type.isEmpty() || ct->mimeType() == type ? node : nullptr;
        const QList<Content *> parts = node->contents();
        if (parts.isEmpty())
            return nullptr;
        if (ct->subType() == "alternative") {
            if (type.isEmpty())
                return parts.first();
            for (Content *part : parts) {
                const Headers::ContentType *partType = part->contentType();
                if (partType && partType->mimeType() == type)
                    return part;
            }
            return nullptr;
        }
        node = parts.first();
    }
}

} // namespace

Content *Message::mainBodyPart(const QByteArray &type)
{
    return mainBodyPartOf<Content>(this, type);
}

const Content *Message::mainBodyPart(const QByteArray &type) const
{
    return mainBodyPartOf<const Content>(this, type);
}

// --- Enclosed messages ---

bool Content::bodyIsMessage() const
{
    // message/global (RFC 6532) and message/news carry a whole message just
    // as message/rfc822 does.
    return ContentPrivate::carriesMessage(contentType());
}

bool ContentPrivate::carriesMessage(const Headers::ContentType *ct)
{
    return ct
        && (ct->isMimeType("message/rfc822") || ct->isMimeType("message/global")
            || ct->isMimeType("message/news"));
}

QSharedPointer<Message> Content::bodyAsMessage()
{
    Q_D(Content);
    return bodyIsMessage() ? d->enclosedMessage() : QSharedPointer<Message>();
}

QSharedPointer<const Message> Content::bodyAsMessage() const
{
    Q_D(const Content);
    return bodyIsMessage() ? d->enclosedMessage() : QSharedPointer<const Message>();
}

void ContentPrivate::parseEnclosedMessage(Content *q)
{
    // Enclosed messages count against the nesting limit as multipart levels
    // do; a body deeper down stays as bytes and is written back as read.
    if (nestingDepth(q) >= MaxContentNestingDepth) {
        addBodyDefect(ContentDefect::NestingLimitReached, bodyOffset);
        return;
    }
    const auto message = QSharedPointer<Message>::create();
    ContentPrivate *md = get(message.data());
    md->setEntity(body, crlf);
    md->entityOffset = entityOffset + bodyOffset;
    md->frozen = frozen;
    md->enclosed = true;
    // The parent is set before the message is parsed, so that its depth
    // counts this level.
    md->parent = q;
    setEnclosedMessage(message);
    body.clear();
    // The message is no part of a digest: it defaults to plain text.
    partDefault = PartDefault::Text;
    const auto known = qScopeGuard([this] { partDefault = PartDefault::Unknown; });
    message->parse();
    bodyState = BodyState::InSubContents;
}

QString Message::mimeType()
{
    return QStringLiteral("message/rfc822");
}

NewsArticle::NewsArticle() = default;

NewsArticle::~NewsArticle() = default;

// --- News header accessors ---
QUELM_DEFINE_ACCESSOR(NewsArticle, newsgroups, Headers::Newsgroups)
QUELM_DEFINE_ACCESSOR(NewsArticle, followUpTo, Headers::FollowUpTo)
QUELM_DEFINE_ACCESSOR(NewsArticle, control, Headers::Control)
QUELM_DEFINE_ACCESSOR(NewsArticle, supersedes, Headers::Supersedes)
QUELM_DEFINE_ACCESSOR(NewsArticle, lines, Headers::Lines)
QUELM_DEFINE_ACCESSOR(NewsArticle, mailCopiesTo, Headers::MailCopiesTo)

QByteArray NewsArticle::assembleHeaders()
{
    lines(true);
    return Message::assembleHeaders();
}

#undef QUELM_DEFINE_ACCESSOR

} // namespace Quelm
