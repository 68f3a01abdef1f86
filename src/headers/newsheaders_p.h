/*
 * Keeps the values behind the Control, Newsgroups and Lines headers, which their public classes
 * reach through Q_DECLARE_PRIVATE.
 */
#ifndef QUELM_NEWSHEADERS_P_H
#define QUELM_NEWSHEADERS_P_H

#include "headerbase_p.h"
#include "newsheaders.h"

namespace Quelm {
namespace Headers {

class ControlPrivate : public Generics::StructuredPrivate
{
public:
    QByteArray name;
    QByteArray parameter;
};

class NewsgroupsPrivate : public Generics::StructuredPrivate
{
public:
    QList<QByteArray> groups;
};

class LinesPrivate : public Generics::StructuredPrivate
{
public:
    // Zero is a real count, so unset needs -1.
    int lines = -1;
};

} // namespace Headers
} // namespace Quelm

#endif // QUELM_NEWSHEADERS_P_H
