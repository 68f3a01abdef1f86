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
    data = maxSize < 0 ? device->readAll() : device->read(maxSize + 1);
    if (maxSize >= 0 && data.size() > maxSize)
        return fail(errorString,
                    QStringLiteral("The message is larger than %1 bytes").arg(maxSize));
    if (auto *file = qobject_cast<QFileDevice *>(device);
        file && file->error() != QFileDevice::NoError)
        return fail(errorString, file->errorString());
    return true;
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
