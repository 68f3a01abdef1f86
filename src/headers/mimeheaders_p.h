#ifndef QUELM_MIMEHEADERS_P_H
#define QUELM_MIMEHEADERS_P_H

#include "headerbase_p.h"
#include "mimeheaders.h"
#include "parameters_p.h"

namespace Quelm {
namespace Headers {
namespace Generics {

class TokenPrivate : public StructuredPrivate
{
public:
    QByteArray token; // empty when unset
};

class ParametrizedPrivate : public StructuredPrivate
{
public:
    ParameterMap parameters;
};

} // namespace Generics

class ContentTypePrivate : public Generics::ParametrizedPrivate
{
public:
    QByteArray mimeType; // "media/subtype"; empty by default
};

class ContentTransferEncodingPrivate : public Generics::TokenPrivate
{
public:
    // What the header means while the token is empty.
    contentEncoding cte = Encoding7Bit;
};

class ContentDispositionPrivate : public Generics::ParametrizedPrivate
{
public:
    contentDisposition disposition = DispositionNone;
};

} // namespace Headers
} // namespace Quelm

#endif // QUELM_MIMEHEADERS_P_H
