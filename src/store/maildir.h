#ifndef QUELM_MAILDIR_H
#define QUELM_MAILDIR_H

#include "quelm_global.h"

#include <QFlags>
#include <QList>
#include <QSharedDataPointer>
#include <QString>

namespace Quelm {

class MaildirEntryPrivate;
class MaildirPrivate;

/**
 * One message file of a Maildir: where it is, and what its name says about
 * it. A Maildir file name is a unique name, then for files in cur/ the info
 * ":2," and the flag letters in ASCII order ("1700000000.M1P2.host:2,RS").
 * File systems that forbid ':' in names use '!' in its place; both are read.
 *
 * An implicitly shared value; reentrant.
 */
class QUELM_EXPORT MaildirEntry
{
public:
    /** The standard flags of the file name's info. */
    enum Flag {
        NoFlags = 0,
        Draft = 0x01, ///< D: the message is a draft
        Flagged = 0x02, ///< F: flagged for urgent or special attention
        Passed = 0x04, ///< P: forwarded, resent or bounced
        Replied = 0x08, ///< R: replied to
        Seen = 0x10, ///< S: seen
        Trashed = 0x20 ///< T: marked for deletion
    };
    Q_DECLARE_FLAGS(Flags, Flag)

    /** An empty entry: no path, no flags. */
    MaildirEntry();
    /**
     * The entry of the file at \a filePath; \a isNew tells whether it lies in
     * the new/ folder. Only the name is read, not the file.
     */
    explicit MaildirEntry(const QString &filePath, bool isNew = false);
    /** Copies \a other (shared until either changes). */
    MaildirEntry(const MaildirEntry &other);
    /** Destroys the entry. */
    ~MaildirEntry();
    /** Makes this entry a copy of \a other. */
    MaildirEntry &operator=(const MaildirEntry &other);

    /** The path of the message file; empty for an empty entry. */
    QString filePath() const;
    /** The file name up to its info: the name that stays when flags change. */
    QString uniqueName() const;
    /** True for a file in new/, not yet seen by any mail program. */
    bool isNew() const;
    /** The standard flags of the name's info; NoFlags when it has none. */
    Flags flags() const;
    /**
     * Every letter of the name's info after "2,", as written: the standard
     * flags and any others (lower-case keyword letters of some servers).
     * Empty when the name carries no info.
     */
    QString flagLetters() const;

private:
    QSharedDataPointer<MaildirEntryPrivate> d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(MaildirEntry::Flags)

/**
 * A Maildir: a folder with the subfolders cur/, new/ and tmp/, one message
 * per file. Lists the messages of cur/ and new/; tmp/ holds deliveries in
 * progress and is not read. Subfolders of a Maildir++ tree (".Sent" and the
 * like) are Maildirs of their own.
 *
 * An implicitly shared value; reentrant. It reads the folder each time
 * entries() is called.
 */
class QUELM_EXPORT Maildir
{
public:
    /** The Maildir at \a path; nothing is read yet. */
    explicit Maildir(const QString &path);
    /** Copies \a other (shared until either changes). */
    Maildir(const Maildir &other);
    /** Destroys the object; the folder is left as it is. */
    ~Maildir();
    /** Makes this object a copy of \a other. */
    Maildir &operator=(const Maildir &other);

    /** The path given at construction. */
    QString path() const;
    /** True when the folder has both cur/ and new/ subfolders. */
    bool isValid() const;
    /** True when \a path is the folder of a Maildir (see isValid()). */
    static bool isMaildir(const QString &path);

    /**
     * The messages of new/ and cur/, in the order of their unique names
     * (which begin with the delivery time). Hidden files (names beginning
     * with '.') are left out. Empty when the folder is no Maildir.
     */
    QList<MaildirEntry> entries() const;

private:
    QSharedDataPointer<MaildirPrivate> d;
};

} // namespace Quelm

#endif // QUELM_MAILDIR_H
