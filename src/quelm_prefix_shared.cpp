// Linked into the shared library only; the static copy links
// quelm_prefix_static.cpp instead.
#include "quelm_prefix_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace Quelm {

QString libraryDataDir()
{
    // Any address inside the library names the file it was loaded from.
    Dl_info info;
    if (!dladdr(reinterpret_cast<const void *>(&libraryDataDir), &info) || !info.dli_fname)
        return {};
    const QString libDir = QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
    return QDir::cleanPath(libDir + QLatin1String("/" QUELM_LIBDIR_TO_DATADIR));
}

} // namespace Quelm
