#include "messageio.h"

#include "message.h"
#include "transferencoding.h"

#include <QFile>

namespace Quelm {

namespace {

bool fail(QString *errorString, const QString &why)
{
    if (errorString)
        *errorString = why;
    return false;
}

// Reads the device to its end, stopping one byte past maxSize so that an
// endless device cannot fill the memory.
bool readAll(QIODevice *device, qint64 maxSize, QByteArray &data, QString *errorString)
{
    if (!device || !device->isReadable())
        return fail(errorString, QStringLiteral("The device is not open for reading"));
    // In pieces, so that neither a large limit nor a device that never ends
    // sizes an allocation.
    constexpr qint64 piece = 1 << 20;
    data.clear();
    for (;;) {
        const qint64 want = maxSize >= 0 ? qMin(piece, maxSize - data.size() + 1) : piece;
        const qsizetype old = data.size();
        data.resize(old + want);
        const qint64 got = device->read(data.data() + old, want);
        if (got < 0) {
            data.clear();
            return fail(errorString, device->errorString());
        }
        data.resize(old + got);
        if (maxSize >= 0 && data.size() > maxSize) {
            data.clear();
            return fail(errorString,
                        QStringLiteral("The message is larger than %1 bytes").arg(maxSize));
        }
        // A socket or a process may have nothing yet without being at its
        // end.
        if (got == 0 && !(device->isSequential() && device->waitForReadyRead(-1)))
            return true;
    }
}

} // namespace

std::unique_ptr<Message> loadMessage(QIODevice *device, qint64 maxSize, QString *errorString)
{
    QByteArray data;
    if (!readAll(device, maxSize, data, errorString))
        return nullptr;
    auto message = std::make_unique<Message>();
    // The tree holds LF line ends.
    message->setContent(data.contains('\r') ? CRLFtoLF(data) : data);
    message->parse();
    return message;
}

std::unique_ptr<Message> loadMessage(const QString &path, qint64 maxSize, QString *errorString)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(errorString, file.errorString());
        return nullptr;
    }
    if (maxSize >= 0 && !file.isSequential() && file.size() > maxSize) {
        fail(errorString, QStringLiteral("The message is larger than %1 bytes").arg(maxSize));
        return nullptr;
    }
    return loadMessage(&file, maxSize, errorString);
}

} // namespace Quelm
