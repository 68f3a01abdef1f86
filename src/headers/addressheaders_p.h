/*
 * Holds the state behind the address headers: each struct adds its value to the private struct of
 * its header's base class, so one d_ptr serves the whole class chain.
 */
#ifndef QUELM_ADDRESSHEADERS_P_H
#define QUELM_ADDRESSHEADERS_P_H

#include "addressheaders.h"
#include "headerbase_p.h"

namespace Quelm {
namespace Headers {
namespace Generics {

class MailboxListPrivate : public StructuredPrivate
{
public:
    QList<Types::Mailbox> mailboxList;
};

class SingleMailboxPrivate : public StructuredPrivate
{
public:
    Types::Mailbox mailbox;
};

class AddressListPrivate : public StructuredPrivate
{
public:
    QList<Types::Address> addressList;
};

} // namespace Generics

class MailCopiesToPrivate : public Generics::AddressListPrivate
{
public:
    // Both flags start false, so a new header carries neither keyword.
    bool alwaysCopy = false;
    bool neverCopy = false;
};

class ReturnPathPrivate : public Generics::StructuredPrivate
{
public:
    Types::Mailbox mailbox;
};

} // namespace Headers
} // namespace Quelm

#endif // QUELM_ADDRESSHEADERS_P_H
