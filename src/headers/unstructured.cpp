/*
 * Converts free-text header values between their raw form and the decoded QString kept in the
 * private object. from7BitString() decodes once and hands encCS to the decoder to fill in;
 * as7BitString() encodes the stored text anew on each call, in the charset rfc2047Charset() gives.
 * Generic adds a field name of its own on top of this, while the headers defined by macro at the
 * end have a fixed one.
 */
#include "unstructured_p.h"

#include "encodedwords_p.h"
#include "headertext_p.h"
#include "tarnel_p.h"

#include <QStringDecoder>

namespace Quelm {
namespace Headers {

namespace Generics {

Unstructured::Unstructured() : Base(new UnstructuredPrivate) { }

Unstructured::Unstructured(UnstructuredPrivate *dd) : Base(dd) { }

Unstructured::~Unstructured() = default;

void Unstructured::from7BitString(QByteArrayView s)
{
    Q_D(Unstructured);
    // Raw 8-bit text is UTF-8 when it is valid UTF-8, and otherwise in the
    // node's charset, or most often windows-1252, as in every other header.
    QByteArray fallback = QByteArrayLiteral("UTF-8");
    if (!isUtf8OrAscii(s)) {
        fallback = HeaderTextCharset::current();
        // The node's charset is only a name, so it must also be one QStringDecoder knows; an empty
        // or unknown name falls through to windows-1252.
        if (fallback.isEmpty() || !QStringDecoder(fallback.constData()).isValid())
            fallback = QByteArrayLiteral("windows-1252");
    }
    d->decoded = Tarnel::decodeRFC2047String(s, &d->encCS, fallback, Tarnel::NoOption);
}

QByteArray Unstructured::as7BitString(bool withHeaderType) const
{
    Q_D(const Unstructured);
    QByteArray result;
    if (withHeaderType)
        result = typeIntro();
    result += encodeRFC2047String(d->decoded, rfc2047Charset(), false);
    return result;
}

bool Unstructured::fromUnicodeString(const QString &s)
{
    Q_D(Unstructured);
    d->decoded = s;
    return true;
}

QString Unstructured::asUnicodeString() const
{
    Q_D(const Unstructured);
    return d->decoded;
}

bool Unstructured::isEmpty() const
{
    Q_D(const Unstructured);
    return d->decoded.isEmpty();
}

} // namespace Generics

Generic::Generic() : Generics::Unstructured(new GenericPrivate) { }

Generic::Generic(const char *name, qsizetype length) : Generic()
{
    setType(name, length);
}

Generic::~Generic() = default;

bool Generic::isEmpty() const
{
    Q_D(const Generic);
    // A field without a name counts as empty even when it has text, which is stricter than the
    // base class.
    return d->name.isNull() || d->decoded.isEmpty();
}

const char *Generic::type() const
{
    Q_D(const Generic);
    // The pointer is into d->name, so it holds only until the next setType() or the end of the
    // header.
    return d->name.isNull() ? nullptr : d->name.constData();
}

void Generic::setType(const char *name, qsizetype length)
{
    Q_D(Generic);
    if (!name) {
        d->name = QByteArray();
        return;
    }
    // Stops at length or at an earlier NUL, so name may point into a longer buffer: "X-Foo: bar"
    // with length 5 stores "X-Foo".
    const qsizetype size
        = length < 0 ? qsizetype(qstrlen(name)) : qsizetype(qstrnlen(name, size_t(length)));
    d->name = QByteArray(name, size);
    if (d->name.isNull()) // keep a stored empty name apart from none
        d->name = QByteArray("");
}

QUELM_DEFINE_HEADER(Subject, Generics::Unstructured, Generics::UnstructuredPrivate, "Subject")
QUELM_DEFINE_HEADER(Organization, Generics::Unstructured, Generics::UnstructuredPrivate,
                    "Organization")
QUELM_DEFINE_HEADER(ContentDescription, Generics::Unstructured, Generics::UnstructuredPrivate,
                    "Content-Description")
QUELM_DEFINE_HEADER(ContentLocation, Generics::Unstructured, Generics::UnstructuredPrivate,
                    "Content-Location")
QUELM_DEFINE_HEADER(UserAgent, Generics::Unstructured, Generics::UnstructuredPrivate, "User-Agent")

} // namespace Headers
} // namespace Quelm
