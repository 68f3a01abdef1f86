// Runs LLVMFuzzerTestOneInput over every file named on the command line, or
// found below a named directory. A missing path (no corpus beside the
// project) is reported, and the exit status 77 tells CTest the run was partial.
#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

static void runFile(const QString &path, int &count)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray data = f.readAll();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(data.constData()),
                           size_t(data.size()));
    ++count;
}

int main(int argc, char **argv)
{
    int count = 0;
    int missing = 0;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        const QFileInfo info(path);
        if (info.isDir()) {
            QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                runFile(it.next(), count);
        } else if (info.isFile()) {
            runFile(path, count);
        } else {
            std::printf("skipped missing input %s\n", argv[i]);
            ++missing;
        }
    }
    std::printf("replayed %d inputs\n", count);
    return missing ? 77 : 0;
}
