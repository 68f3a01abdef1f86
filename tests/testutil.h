#ifndef QUELM_TESTUTIL_H
#define QUELM_TESTUTIL_H

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QStringList>

namespace QuelmTest {

// The shared corpus of real messages; empty when it is absent (a user's
// clone), so callers can QSKIP.
inline QString corpusDir()
{
    const QString dir = QStringLiteral(QUELM_CORPUS_DIR);
    return QDir(dir).exists() ? dir : QString();
}

// Every message file of the corpus (index.tsv tells which files are messages).
inline QStringList corpusMessages()
{
    QStringList files;
    const QString dir = corpusDir();
    if (dir.isEmpty())
        return files;
    QFile index(dir + QStringLiteral("/index.tsv"));
    if (index.open(QIODevice::ReadOnly)) {
        index.readLine(); // column names
        while (!index.atEnd()) {
            const QByteArray line = index.readLine().trimmed();
            const qsizetype tab = line.indexOf('\t');
            const QString path = QString::fromUtf8(tab < 0 ? line : line.left(tab));
            if (!path.isEmpty() && QFile::exists(dir + QLatin1Char('/') + path))
                files << dir + QLatin1Char('/') + path;
        }
    }
    return files;
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A corpus message: its path below the corpus and its bytes as stored (CR LF
// line ends where the file has them), as a caller hands it over.
struct CorpusSample
{
    QString name;
    QByteArray data;
};

// Every corpus message, read once and kept for the process.
inline const QList<CorpusSample> &corpusSamples()
{
    static const QList<CorpusSample> samples = [] {
        QList<CorpusSample> result;
        const QString dir = corpusDir();
        for (const QString &path : corpusMessages())
            result.append({ path.mid(dir.size() + 1), readFile(path) });
        return result;
    }();
    return samples;
}

} // namespace QuelmTest

#endif // QUELM_TESTUTIL_H
