#ifndef QUELM_PARAMETERS_P_H
#define QUELM_PARAMETERS_P_H

// Parameter lists of Content-Type and Content-Disposition ("; name=value"),
// with the RFC 2231 extensions and RFC 2047 words in quoted values.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

#include <map>
#include <set>

namespace Tarnel {
class Codec;
}

namespace Quelm {

// Orders parameter names byte by byte after ASCII lower-casing; transparent,
// so a map can be searched with a QByteArrayView.
struct ParameterNameLess
{
    using is_transparent = void;
    bool operator()(QByteArrayView a, QByteArrayView b) const
    {
        return qstrnicmp(a.data(), a.size(), b.data(), b.size()) < 0;
    }
};

// Parameter name -> decoded value, at most one entry per name in any case.
using ParameterMap = std::map<QByteArray, QString, ParameterNameLess>;

// One attribute as read, before decoding. Exactly one of the two is set
// (both stay null for an empty value at the end of the input).
struct RawParameterValue
{
    QString quoted; // the text of a quoted-string value
    QByteArrayView token; // a span of the input holding a token value
    bool unquotedText = false; // token is unquoted text up to ";", not one token
};

namespace HeaderParsing {

// Reads "; name=value" pairs from cursor to end into result (same names are
// replaced, others stay). Fails, storing nothing, when an attribute cannot
// be read or lacks its "="; charset receives the charset of the last
// RFC 2231 initial section or RFC 2047-decoded quoted value.
bool parseParameterList(const char *&cursor, const char *end, ParameterMap &result,
                        QByteArray &charset, bool isCRLF);

} // namespace HeaderParsing

// Decodes one RFC 2231 section and appends it to value. An initial section
// names the charset (stored in charset, and decoder set up for it); a
// continuation goes on with the decoder left by the last initial section.
// codec is looked up on first use.
void decodeRFC2231Value(Tarnel::Codec *&codec, QStringDecoder &decoder, bool isContinuation,
                        QString &value, QByteArrayView source, QByteArray &charset);

// RFC 2231 writing: the extended value (charset''percent-encoded bytes) that
// stands after "name*=".
QByteArray encodeRFC2231String(QStringView value, const QByteArray &charset);

// The names of map whose values are never cut into numbered sections, as
// those would read back under another name: a name that reads as a section
// itself ("title*2" without a "title*0", kept as its own parameter), and the
// name such a section belongs to, as it would join that name's sections. The
// views point into the keys of map.
std::set<QByteArrayView, ParameterNameLess> namesWrittenWhole(const ParameterMap &map);

// Appends one parameter ("name=value") to out: a quoted string, or with
// extended the RFC 2231 form in charset. A non-empty parameter longer than a
// header line is written as numbered sections ("name*0*=...; name*1*=...")
// that the folder can put on lines of their own, unless whole is set.
void appendParameter(QByteArray &out, QByteArrayView name, QStringView value, bool extended,
                     const QByteArray &charset, bool whole = false);

// Escapes backslashes and double quotes with a backslash and, when the text
// has one of the specials "(),.:;<=>@[\] or force is set, encloses it in
// double quotes.
void quoteSpecials(QByteArray &text, bool force);
void quoteSpecials(QString &text, bool force);

} // namespace Quelm

#endif // QUELM_PARAMETERS_P_H
