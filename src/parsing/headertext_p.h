#ifndef QUELM_HEADERTEXT_P_H
#define QUELM_HEADERTEXT_P_H

#include <QByteArrayView>
#include <QString>

namespace Quelm {

// Raw bytes of a header field as text: ASCII and valid UTF-8 as they are,
// any other run of 8-bit bytes as windows-1252.
void appendHeaderText(QString &out, QByteArrayView bytes);
QString headerText(QByteArrayView bytes);
// Whether bytes are ASCII or valid UTF-8.
bool isUtf8OrAscii(QByteArrayView bytes);

} // namespace Quelm

#endif // QUELM_HEADERTEXT_P_H
