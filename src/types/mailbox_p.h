#ifndef QUELM_MAILBOX_P_H
#define QUELM_MAILBOX_P_H

#include "mailbox.h"

#include <QSharedData>

namespace Quelm {
namespace Types {

// text without the bidirectional embedding and override characters
// U+202A, U+202B, U+202D and U+202E; no other character is touched.
QString removeBidiOverrides(const QString &text);

// A display name (of a mailbox or a group) as a phrase in wire form: as it
// stands, quoted, or in encoded words in charset, whichever reads back as
// the same text.
QByteArray phraseAs7Bit(const QString &name, const QByteArray &charset);

class MailboxPrivate : public QSharedData
{
public:
    QString displayName;
    AddrSpec addrSpec;
};

} // namespace Types
} // namespace Quelm

#endif // QUELM_MAILBOX_P_H
