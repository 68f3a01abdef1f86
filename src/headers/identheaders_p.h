#ifndef QUELM_IDENTHEADERS_P_H
#define QUELM_IDENTHEADERS_P_H

#include "headerbase_p.h"
#include "identheaders.h"
#include "mailbox.h"

namespace Quelm {
namespace Headers {
namespace Generics {

class PhraseListPrivate : public StructuredPrivate
{
public:
    QStringList phraseList;
};

class DotAtomPrivate : public StructuredPrivate
{
public:
    QByteArray dotAtom;
};

class IdentPrivate : public StructuredPrivate
{
public:
    QList<QByteArray> msgIdList; // as written, without angle brackets
};

class SingleIdentPrivate : public StructuredPrivate
{
public:
    QByteArray msgId; // as written, without angle brackets
};

} // namespace Generics

class MessageIDPrivate : public Generics::SingleIdentPrivate
{
};

class ContentIDPrivate : public Generics::SingleIdentPrivate
{
};

} // namespace Headers
} // namespace Quelm

#endif // QUELM_IDENTHEADERS_P_H
