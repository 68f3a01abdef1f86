// QDebug output for the tree: what a developer wants to see of a node at a
// glance, not its wire form.

#include "addressheaders.h"
#include "content.h"
#include "contentindex.h"
#include "mailbox.h"
#include "message.h"
#include "mimeheaders.h"
#include "unstructured.h"

#include <QDebugStateSaver>

#include <utility>

namespace Quelm {

namespace {

// Writes what a Content and a Message have in common, as in "multipart/mixed, 2 parts"; a leaf
// gets no part count. The caller has to rule out null and switch spacing off first, since the
// separators carry their own blanks.
void describeEntity(QDebug &debug, const Content *c)
{
    const auto *ct = c->contentType();
    // A missing or empty Content-Type is shown as plain text. constData() matters: QDebug puts
    // quotes around a QByteArray, but not around a const char pointer.
    debug << (ct && !ct->isEmpty() ? ct->mimeType().constData() : "text/plain");
    if (const QString name = c->fileName(); !name.isEmpty())
        debug << ", file " << name;
    if (const qsizetype parts = c->contents().size())
        debug << ", " << parts << (parts == 1 ? " part" : " parts");
}

QString addressesOf(const QList<Types::Mailbox> &mailboxes)
{
    return Types::Mailbox::listToUnicodeString(mailboxes);
}

} // namespace

QDebug operator<<(QDebug debug, const Content *c)
{
    // A Message reached through a Content pointer gets the fuller Message description. A null
    // pointer fails the cast and goes on to the null check below.
    if (const auto *m = dynamic_cast<const Message *>(c))
        return debug << m;
    // Gives the caller's stream its own spacing and quoting back on return.
    const QDebugStateSaver saver(debug);
    debug.nospace();
    if (!c)
        return debug << "Content(null)";
    debug << "Content(";
    describeEntity(debug, c);
    return debug << ')';
}

QDebug operator<<(QDebug debug, const Content &c)
{
    return std::move(debug) << &c;
}

QDebug operator<<(QDebug debug, const Message *m)
{
    const QDebugStateSaver saver(debug);
    debug.nospace();
    if (!m)
        return debug << "Message(null)";
    debug << "Message(";
    // Only presence is tested here, so an empty Subject still shows, while an empty From or To is
    // left out.
    if (const auto *subject = m->subject())
        debug << "subject " << subject->asUnicodeString() << ", ";
    if (const auto *from = m->from(); from && !from->isEmpty())
        debug.noquote() << "from " << addressesOf(from->mailboxes()) << ", ";
    if (const auto *to = m->to(); to && !to->isEmpty())
        debug.noquote() << "to " << addressesOf(to->mailboxes()) << ", ";
    // noquote() stays in force on the stream, so without this the file name would lose its quotes
    // whenever From or To was written.
    debug.quote();
    describeEntity(debug, m);
    return debug << ')';
}

QDebug operator<<(QDebug debug, const Message &m)
{
    return std::move(debug) << &m;
}

QDebug operator<<(QDebug debug, const ContentIndex &index)
{
    const QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "ContentIndex(" << index.toString() << ')';
    return debug;
}

namespace Types {

QDebug operator<<(QDebug debug, const Mailbox &mailbox)
{
    const QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "Mailbox(" << mailbox.prettyAddress(Mailbox::QuoteIfNeeded) << ')';
    return debug;
}

} // namespace Types

} // namespace Quelm
