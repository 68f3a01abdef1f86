#ifndef QUELM_NEWSHEADERS_H
#define QUELM_NEWSHEADERS_H

#include "headerbase.h"

#include <QByteArray>
#include <QList>

namespace Quelm {
namespace Headers {

class ControlPrivate;

/** A news control message: its type and the rest of the line as parameter. Reentrant, as Base. */
class QUELM_EXPORT Control : public Generics::Structured
{
    QUELM_DECLARE_HEADER(Control)

public:
    QByteArray as7BitString(bool withHeaderType = true) const override;
    bool isEmpty() const override;
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

    /** The control type as read, such as "cancel"; empty when unset. */
    QByteArray controlType() const;
    /** The rest of the line after the type; empty when there is none. */
    QByteArray parameter() const;
    /** Whether the control type is "cancel", in any case. */
    bool isCancel() const;
    /** A cancel control for the message identifier msgId, unchecked. */
    void setCancel(const QByteArray &msgId);

private:
    QUELM_DECLARE_PRIVATE(Control)
};

class NewsgroupsPrivate;

/** Newsgroups: group names separated by commas or white space. Reentrant, as Base. */
class QUELM_EXPORT Newsgroups : public Generics::Structured
{
    QUELM_DECLARE_HEADER(Newsgroups)

public:
    /** The names joined by "," without spaces. */
    QByteArray as7BitString(bool withHeaderType = true) const override;
    /** Reads the text as UTF-8. */
    bool fromUnicodeString(const QString &s) override;
    QString asUnicodeString() const override;
    bool isEmpty() const override;
    /** Never fails. */
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

    /** The group names in the order read. */
    QList<QByteArray> groups() const;
    /** Stores the names unchecked. */
    void setGroups(const QList<QByteArray> &groups);
    /** More than one group. */
    bool isCrossposted() const;

protected:
    /** For subclasses: a header on private data they made; takes ownership of dd. */
    explicit Newsgroups(NewsgroupsPrivate *dd);

private:
    QUELM_DECLARE_PRIVATE(Newsgroups)
};

/** Followup-To: the groups replies to a news article should go to. Reentrant, as Base. */
class QUELM_EXPORT FollowUpTo : public Newsgroups
{
    QUELM_DECLARE_HEADER(FollowUpTo)
};

class LinesPrivate;

/** The number of body lines; -1 when unset. Reentrant, as Base. */
class QUELM_EXPORT Lines : public Generics::Structured
{
    QUELM_DECLARE_HEADER(Lines)

public:
    QByteArray as7BitString(bool withHeaderType = true) const override;
    /** The count in decimal; empty when unset. */
    QString asUnicodeString() const override;
    bool isEmpty() const override;
    /** A decimal count; whatever follows the digits is ignored. */
    bool parse(const char *&cursor, const char *end, bool isCRLF = false) override;

    /** The count; -1 when unset. */
    int numberOfLines() const;
    /** Stores lines unchecked; -1 unsets the count. */
    void setNumberOfLines(int lines);

private:
    QUELM_DECLARE_PRIVATE(Lines)
};

} // namespace Headers
} // namespace Quelm

#endif // QUELM_NEWSHEADERS_H
