// Names for the files that extract writes: a sender chooses them, so they
// are made safe before they reach the file system.
#include "commands.h"

#include <QFile>
#include <QFileInfo>

namespace QuelmTool {

QString safeFileName(const QString &untrusted)
{
    return Quelm::safeFileName(untrusted);
}

FileWriter::FileWriter(const QString &dir)
{
    // Joined as a plain path: a directory named ":x" is not a Qt resource.
    m_prefix = dir.isEmpty() ? QStringLiteral(".") : dir;
    if (m_prefix.startsWith(QLatin1Char(':')))
        m_prefix.prepend(QLatin1String("./"));
    if (!m_prefix.endsWith(QLatin1Char('/')))
        m_prefix += QLatin1Char('/');
}

bool FileWriter::write(const QString &name, const QByteArray &data, QString &written)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString ext = dot > 0 ? name.mid(dot) : QString();
    // Keyed without case, for file systems that ignore it.
    int &next = m_next[name.toLower()];
    for (;;) {
        const int n = next++;
        const QString candidate
            = m_prefix + (n ? stem + QLatin1Char('-') + QString::number(n) + ext : name);
        QFile file(candidate);
        // NewOnly creates the file exclusively: an existing file or a
        // symbolic link of that name is never written through.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists() || QFileInfo(candidate).isSymLink())
                continue;
            printError(QLatin1String("cannot write ") + escaped(candidate) + QLatin1String(": ")
                       + file.errorString());
            return false;
        }
        if (file.write(data) != data.size() || !file.flush()) {
            printError(QLatin1String("cannot write ") + escaped(candidate) + QLatin1String(": ")
                       + file.errorString());
            file.remove();
            return false;
        }
        written = candidate;
        return true;
    }
}

} // namespace QuelmTool
