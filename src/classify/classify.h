#ifndef QUELM_CLASSIFY_H
#define QUELM_CLASSIFY_H

#include "quelm_global.h"

namespace Quelm {

class Content;
class Message;

// Questions a mail reader asks about a content tree before showing it. They
// only read the Content-Type and Content-Disposition headers and the shape of
// the tree, and never create headers. Each is false for a null pointer.

/** The part is an OpenPGP or S/MIME signature or encrypted payload. */
QUELM_EXPORT bool isCryptoPart(const Content *content);
/**
 * The part counts as an attachment: an enclosed message, or a part with a
 * file name or an attachment disposition that is neither the text part of
 * its message nor a crypto part.
 */
QUELM_EXPORT bool isAttachment(const Content *content);
/**
 * The part is an attachment, or a multipart (other than related) with one
 * somewhere below it.
 */
QUELM_EXPORT bool hasAttachment(const Content *content);
/** The part is a calendar object (text/calendar). */
QUELM_EXPORT bool isInvitation(const Content *content);
/** The part is a calendar object or a multipart with one somewhere below it. */
QUELM_EXPORT bool hasInvitation(const Content *content);
/** The message, or the part that carries its main body, is a signed entity. */
QUELM_EXPORT bool isSigned(const Message *message);
/**
 * The message, or the part that carries its main body, is an encrypted
 * entity.
 */
QUELM_EXPORT bool isEncrypted(const Message *message);

} // namespace Quelm

#endif // QUELM_CLASSIFY_H
