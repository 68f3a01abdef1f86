#ifndef QUELM_ENCODEDWORDS_P_H
#define QUELM_ENCODEDWORDS_P_H

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace Quelm {
namespace HeaderParsing {

// Entered just after the "=" of a possible "=?"; decodes one encoded word.
bool parseEncodedWord(const char *&cursor, const char *end, QString &result);

} // namespace HeaderParsing

// RFC 2047 writing: the 7-bit form of text with the stretch that needs it in
// encoded words of at most 75 characters; the sentence form keeps address
// specials literal.
QByteArray encodeRFC2047String(QStringView text, const QByteArray &charset,
                               bool addressHeader = false);
QByteArray encodeRFC2047Sentence(QStringView text, const QByteArray &charset);

} // namespace Quelm

#endif // QUELM_ENCODEDWORDS_P_H
