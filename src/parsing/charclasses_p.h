#ifndef QUELM_CHARCLASSES_P_H
#define QUELM_CHARCLASSES_P_H

// The byte classes of header field syntax, shared by the readers and the
// writers so that what is written reads back.

#include <QtGlobal>

namespace Quelm {
namespace HeaderParsing {

// One bit per 7-bit code; anything at or above 128 is outside every class.
struct CharClass
{
    quint64 bits[2] = { 0, 0 };

    constexpr bool contains(uint ch) const { return ch < 128 && (bits[ch >> 6] >> (ch & 63)) & 1; }
};

constexpr CharClass charClassOf(const char *chars)
{
    CharClass c;
    for (; *chars; ++chars) {
        const uchar ch = uchar(*chars);
        c.bits[ch >> 6] |= quint64(1) << (ch & 63);
    }
    return c;
}

// The printable bytes 0x21-0x7E without those listed in excluded.
constexpr CharClass printableExcept(const char *excluded)
{
    CharClass c;
    for (int ch = 0x21; ch < 0x7F; ++ch)
        c.bits[ch >> 6] |= quint64(1) << (ch & 63);
    const CharClass out = charClassOf(excluded);
    c.bits[0] &= ~out.bits[0];
    c.bits[1] &= ~out.bits[1];
    return c;
}

// The specials of RFC 5322, which end an atom.
constexpr char specials[] = "()<>[]:;@\\,.\"";
// The characters that address headers cannot carry literally: the specials
// and "=", which would start an encoded word.
constexpr CharClass addressSpecials = charClassOf("()<>[]:;@\\,.\"=");

constexpr CharClass atomChars = printableExcept(specials);
constexpr CharClass tokenChars = printableExcept("()<>@,;:\\/[]?=\"");

// Slash is a token character only where MIME parameter values allow it.
constexpr CharClass tokenCharsWithSlash = printableExcept("()<>@,;:\\[]?=\"");

static_assert(!atomChars.contains('.') && atomChars.contains('=') && atomChars.contains('?')
              && atomChars.contains('/') && !atomChars.contains(0) && !atomChars.contains(0x7F));
static_assert(tokenChars.contains('.') && !tokenChars.contains('=') && !tokenChars.contains('/')
              && !tokenChars.contains('?') && tokenCharsWithSlash.contains('/'));
static_assert(addressSpecials.contains('=') && addressSpecials.contains('.')
              && !addressSpecials.contains('?') && !addressSpecials.contains(' '));

} // namespace HeaderParsing
} // namespace Quelm

#endif // QUELM_CHARCLASSES_P_H
