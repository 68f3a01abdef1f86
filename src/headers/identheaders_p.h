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
    QList<Types::AddrSpec> msgIdList;
};

class SingleIdentPrivate : public StructuredPrivate
{
public:
    Types::AddrSpec msgId;
    mutable QByteArray cachedIdentifier; // identifier(), filled on first use
};

} // namespace Generics

class ContentIDPrivate : public Generics::SingleIdentPrivate
{
};

} // namespace Headers
} // namespace Quelm

#endif // QUELM_IDENTHEADERS_P_H
