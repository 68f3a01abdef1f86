/*
 * Turns Maildir file names into message entries and lists a folder's entries in one sorted
 * sequence. An entry is parsed once, in its constructor, from the path string alone; the accessors
 * return the stored results. Listing checks the folder, builds an entry for each name found in
 * new/ and cur/, then sorts by the parsed unique name. Both public types keep their fields in a
 * reference-counted private object.
 */
#include "maildir.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace Quelm {

class MaildirEntryPrivate : public QSharedData
{
public:
    QString filePath;
    QString uniqueName;
    QString flagLetters;
    MaildirEntry::Flags flags;
    bool isNew = false;
};

MaildirEntry::MaildirEntry() : d(new MaildirEntryPrivate) { }

MaildirEntry::MaildirEntry(const QString &filePath, bool isNew) : d(new MaildirEntryPrivate)
{
    d->filePath = filePath;
    d->isNew = isNew;
    // Without a slash this is -1, so the mid() below starts at 0 and takes the whole path as the
    // name.
    const qsizetype slash = filePath.lastIndexOf(QLatin1Char('/'));
    const QString name = filePath.mid(slash + 1);
    // The info is the last ":2," (or "!2,"); what follows are the flags.
    qsizetype info = -1;
    for (const QLatin1String marker : { QLatin1String(":2,"), QLatin1String("!2,") })
        info = qMax(info, name.lastIndexOf(marker));
    if (info < 0) {
        d->uniqueName = name;
        return;
    }
    // Both markers are three characters long, hence the 3 below. "17.M1.host:2,RS" has its marker
    // at 10: the unique name is "17.M1.host", the letters are "RS", and the flags become Replied |
    // Seen, 0x18.
    d->uniqueName = name.left(info);
    d->flagLetters = name.mid(info + 3);
    for (const QChar c : std::as_const(d->flagLetters)) {
        switch (c.unicode()) {
        case 'D':
            d->flags |= Draft;
            break;
        case 'F':
            d->flags |= Flagged;
            break;
        case 'P':
            d->flags |= Passed;
            break;
        case 'R':
            d->flags |= Replied;
            break;
        case 'S':
            d->flags |= Seen;
            break;
        case 'T':
            d->flags |= Trashed;
            break;
        // Other letters set no flag but stay readable in flagLetters.
        default:
            break;
        }
    }
}

// Defaulted here, where the private class is complete; the header only declares it.
MaildirEntry::MaildirEntry(const MaildirEntry &other) = default;
MaildirEntry::~MaildirEntry() = default;
MaildirEntry &MaildirEntry::operator=(const MaildirEntry &other) = default;

QString MaildirEntry::filePath() const
{
    return d->filePath;
}

QString MaildirEntry::uniqueName() const
{
    return d->uniqueName;
}

bool MaildirEntry::isNew() const
{
    return d->isNew;
}

MaildirEntry::Flags MaildirEntry::flags() const
{
    return d->flags;
}

QString MaildirEntry::flagLetters() const
{
    return d->flagLetters;
}

class MaildirPrivate : public QSharedData
{
public:
    QString path;
};

Maildir::Maildir(const QString &path) : d(new MaildirPrivate)
{
    d->path = path;
}

Maildir::Maildir(const Maildir &other) = default;
Maildir::~Maildir() = default;
Maildir &Maildir::operator=(const Maildir &other) = default;

QString Maildir::path() const
{
    return d->path;
}

bool Maildir::isValid() const
{
    return isMaildir(d->path);
}

bool Maildir::isMaildir(const QString &path)
{
    const QDir dir(path);
    return QFileInfo(dir.filePath(QStringLiteral("cur"))).isDir()
        && QFileInfo(dir.filePath(QStringLiteral("new"))).isDir();
}

QList<MaildirEntry> Maildir::entries() const
{
    QList<MaildirEntry> list;
    if (!isValid())
        return list;
    const QDir dir(d->path);
    // With new/ read first, a message moved to cur/ between the two listings appears twice instead
    // of being missed.
    for (const QLatin1String sub : { QLatin1String("new"), QLatin1String("cur") }) {
        const QDir folder(dir.filePath(sub));
        const QStringList names = folder.entryList(QDir::Files, QDir::Name);
        for (const QString &name : names)
            list.append(MaildirEntry(folder.filePath(name), sub == QLatin1String("new")));
    }
    // Names compare as text, so "1000.a" precedes "999.a". Stability keeps the new/ entry ahead of
    // a cur/ entry with the same unique name.
    std::stable_sort(list.begin(), list.end(), [](const MaildirEntry &a, const MaildirEntry &b) {
        return a.uniqueName() < b.uniqueName();
    });
    return list;
}

} // namespace Quelm
