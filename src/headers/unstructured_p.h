#ifndef QUELM_UNSTRUCTURED_P_H
#define QUELM_UNSTRUCTURED_P_H

#include "headerbase_p.h"
#include "unstructured.h"

namespace Quelm {
namespace Headers {

namespace Generics {
class UnstructuredPrivate : public BasePrivate
{
public:
    QString decoded;
};
} // namespace Generics

class GenericPrivate : public Generics::UnstructuredPrivate
{
public:
    QByteArray name; // null when no name is stored; NUL-terminated otherwise
};

} // namespace Headers
} // namespace Quelm

#endif // QUELM_UNSTRUCTURED_P_H
