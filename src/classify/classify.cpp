#include "classify.h"
#include "content.h"
#include "content_p.h"
#include "contentwalker.h"
#include "message.h"
#include "mimeheaders.h"

#include <QByteArrayView>
#include <QList>

#include <algorithm>
#include <iterator>

// The walks below go through ContentWalker, so a tree costs no more call
// stack however deeply it nests, and every node is looked at once.

namespace Quelm {

namespace {

bool isOneOf(QByteArrayView value, std::initializer_list<QByteArrayView> list)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The subtypes of a signed and of an encrypted entity, and the full types
// looked for as the main body part of a message.
constexpr QByteArrayView signedSubtypes[]
    = { "signed", "pgp-signature", "pkcs7-signature", "x-pkcs7-signature" };
constexpr QByteArrayView signedTypes[]
    = { "multipart/signed", "application/pgp-signature", "application/pkcs7-signature",
        "application/x-pkcs7-signature" };
constexpr QByteArrayView encryptedSubtypes[] = { "encrypted", "pgp-encrypted" };
constexpr QByteArrayView encryptedTypes[] = { "multipart/encrypted", "application/pgp-encrypted" };
constexpr QByteArrayView smimeTypes[] = { "application/pkcs7-mime", "application/x-pkcs7-mime" };

enum class Protection { None, Signed, Encrypted };

bool isSmimeSubtype(const Headers::ContentType *ct)
{
    return ct->isSubtype("pkcs7-mime") || ct->isSubtype("x-pkcs7-mime");
}

// What an S/MIME entity carries, by its smime-type parameter: signed-data
// is signed and readable, certs-only and compressed-data protect nothing.
// Without the parameter, and for any other value, it counts as encrypted.
Protection smimeProtection(const Headers::ContentType *ct)
{
    const QString kind = ct->parameter("smime-type");
    if (kind.compare(QLatin1String("signed-data"), Qt::CaseInsensitive) == 0)
        return Protection::Signed;
    if (kind.compare(QLatin1String("certs-only"), Qt::CaseInsensitive) == 0
        || kind.compare(QLatin1String("compressed-data"), Qt::CaseInsensitive) == 0)
        return Protection::None;
    return Protection::Encrypted;
}

// Whether the message's top level, or a main body part of one of the types,
// is protected as asked.
template<size_t N, size_t M>
bool hasProtection(const Message *message, Protection wanted, const QByteArrayView (&subtypes)[N],
                   const QByteArrayView (&types)[M])
{
    if (!message)
        return false;
    const Headers::ContentType *ct = message->contentType();
    if (!ct)
        return false;
    for (QByteArrayView s : subtypes) {
        if (ct->isSubtype(s.data()))
            return true;
    }
    if (isSmimeSubtype(ct) && smimeProtection(ct) == wanted)
        return true;
    for (QByteArrayView t : types) {
        if (message->mainBodyPart(t.toByteArray()))
            return true;
    }
    for (QByteArrayView t : smimeTypes) {
        if (const Content *part = message->mainBodyPart(t.toByteArray())) {
            if (smimeProtection(part->contentType()) == wanted)
                return true;
        }
    }
    return false;
}

// isAttachment with the text part of the content's top level already found,
// so walks over a tree look it up once.
bool isAttachmentGiven(const Content *content, const Content *textPart)
{
    if (!content)
        return false;
    const Headers::ContentType *ct = content->contentType();
    if (ct && ct->isMultipart())
        return false;
    if (content->bodyIsMessage())
        return true;
    if (content->parent() && content == textPart)
        return false;
    if (isCryptoPart(content))
        return false;
    const Headers::ContentDisposition *cd = content->contentDisposition();
    if (cd && !cd->filename().isEmpty())
        return true;
    if (ct && !ct->name().isEmpty())
        return true;
    return cd && cd->disposition() == Headers::DispositionAttachment;
}

// The text part of the content's top level, as Content::textContent() finds
// it from there.
const Content *topLevelTextPart(const Content *content)
{
    return content->topLevel()->textContent();
}

// Whether any node for which found is true is met, going down only through
// the nodes for which descend is true.
template<typename Found, typename Descend>
bool anyInTree(const Content *root, Found found, Descend descend)
{
    ContentWalker walker(root);
    while (const Content *c = walker.next()) {
        if (found(c))
            return true;
        if (!descend(c))
            walker.skipChildren();
    }
    return false;
}

} // namespace

bool isCryptoPart(const Content *content)
{
    if (!content)
        return false;
    const Headers::ContentType *ct = content->contentType();
    if (!ct || !ct->isMediatype("application"))
        return false;
    const QByteArray subType = ct->subType().toLower();
    if (isOneOf(subType,
                { "pgp-encrypted", "pgp-signature", "pkcs7-mime", "x-pkcs7-mime", "pkcs7-signature",
                  "x-pkcs7-signature" }))
        return true;
    if (subType != "octet-stream")
        return false;
    const Headers::ContentDisposition *cd = content->contentDisposition();
    if (!cd)
        return false;
    const QString filename = cd->filename().toLower();
    return filename == QLatin1String("msg.asc") || filename == QLatin1String("encrypted.asc");
}

bool isAttachment(const Content *content)
{
    // Only a text-like node can be the text part of its top level, so only
    // for such a node is the text part looked for.
    return content
        && isAttachmentGiven(
               content, ContentPrivate::isTextLike(content) ? topLevelTextPart(content) : nullptr);
}

bool hasAttachment(const Content *content)
{
    if (!content)
        return false;
    const Content *textPart = topLevelTextPart(content);
    return anyInTree(
        content, [textPart](const Content *c) { return isAttachmentGiven(c, textPart); },
        [](const Content *c) {
            const Headers::ContentType *ct = c->contentType();
            return ct && ct->isMultipart() && !ct->isSubtype("related");
        });
}

bool isInvitation(const Content *content)
{
    if (!content)
        return false;
    const Headers::ContentType *ct = content->contentType();
    return ct && ct->isMediatype("text") && ct->isSubtype("calendar");
}

bool hasInvitation(const Content *content)
{
    if (!content)
        return false;
    return anyInTree(content, isInvitation, [](const Content *c) {
        const Headers::ContentType *ct = c->contentType();
        return ct && ct->isMultipart();
    });
}

bool isSigned(const Message *message)
{
    return hasProtection(message, Protection::Signed, signedSubtypes, signedTypes);
}

bool isEncrypted(const Message *message)
{
    return hasProtection(message, Protection::Encrypted, encryptedSubtypes, encryptedTypes);
}

QList<Content *> Content::attachments()
{
    QList<Content *> result;
    const Content *textPart = topLevelTextPart(this);
    // Multiparts other than multipart/related are entered; the parts below
    // them that are no attachments are entered in turn.
    const auto entered = [](const Content *c) {
        const Headers::ContentType *ct = c->contentType();
        return ct && ct->isMediatype("multipart") && !ct->isSubtype("related");
    };
    ContentWalker walker(this);
    if (!entered(walker.next()))
        return result;
    while (Content *c = walker.next()) {
        if (isAttachmentGiven(c, textPart)) {
            result.append(c);
            walker.skipChildren();
        } else if (!entered(c)) {
            walker.skipChildren();
        }
    }
    return result;
}

} // namespace Quelm
