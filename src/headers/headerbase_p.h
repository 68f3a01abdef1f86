#ifndef QUELM_HEADERBASE_P_H
#define QUELM_HEADERBASE_P_H

#include "headerbase.h"

#include <QList>

namespace Quelm {
namespace Headers {

// The private struct of every header class derives from this one; the
// virtual destructor lets Base delete the whole struct once.
class BasePrivate
{
public:
    virtual ~BasePrivate() = default;

    static const BasePrivate *get(const Base *q) { return q->d_func(); }
    // How often the data was reached for a change: while the count stays
    // the same, so does the value.
    static quint32 changeCount(const Base *q) { return get(q)->changes; }

    QByteArray encCS; // RFC 2047 charset, empty when none was set
    quint32 changes = 0;
};

namespace Generics {
class StructuredPrivate : public BasePrivate
{
};
} // namespace Generics

// One shared, upper-case copy of a charset name from the process-wide cache.
// Safe to call from several threads at once.
QByteArray internCharsetName(const QByteArray &name);

// The names the factory knows, as the registered classes' staticType() gives them.
QList<QByteArrayView> registeredHeaderNames();

} // namespace Headers
} // namespace Quelm

// Defines the members declared by QUELM_DECLARE_HEADER: the default
// constructor hands a new private struct of type Private to the family.
// NOLINTBEGIN(bugprone-macro-parentheses): the arguments name classes
#define QUELM_DEFINE_HEADER(Class, Family, Private, Name)                                          \
    Class::Class() : Family(new Private) { }                                                       \
    Class::~Class() = default;                                                                     \
    const char *Class::type() const                                                                \
    {                                                                                              \
        return staticType();                                                                       \
    }                                                                                              \
    const char *Class::staticType()                                                                \
    {                                                                                              \
        return Name;                                                                               \
    }
// NOLINTEND(bugprone-macro-parentheses)

#endif // QUELM_HEADERBASE_P_H
