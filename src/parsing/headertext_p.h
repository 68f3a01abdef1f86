#ifndef QUELM_HEADERTEXT_P_H
#define QUELM_HEADERTEXT_P_H

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace Quelm {

// Raw bytes of a header field as text: ASCII and valid UTF-8 as they are,
// any other run of 8-bit bytes as windows-1252.
void appendHeaderText(QString &out, QByteArrayView bytes);
QString headerText(QByteArrayView bytes);
// Whether bytes are ASCII or valid UTF-8.
bool isUtf8OrAscii(QByteArrayView bytes);

// While one lives, raw text that is not UTF-8 is read in charset (when Qt
// knows it) in this thread, instead of windows-1252: the charset of the
// node whose fields are read.
class HeaderTextCharset
{
public:
    explicit HeaderTextCharset(const QByteArray &charset);
    // It keeps a pointer to the name: a temporary would dangle.
    explicit HeaderTextCharset(QByteArray &&) = delete;
    ~HeaderTextCharset();
    Q_DISABLE_COPY_MOVE(HeaderTextCharset)
    // The charset in effect; empty for windows-1252.
    static QByteArray current();

private:
    const QByteArray *m_previous;
};

} // namespace Quelm

#endif // QUELM_HEADERTEXT_P_H
