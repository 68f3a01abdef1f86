#include "headerbase_p.h"
#include "logging_p.h"

#include <QHash>

#include <cstring>
#include <mutex>
#include <shared_mutex>

namespace Quelm {
namespace Headers {

namespace {

// The process-wide charset-name cache: one shared, upper-case copy of each
// name, found by hashing. Every header of every tree in every thread goes
// through it, so it is guarded. Input can name any number of charsets: past
// a bound, a new name is handed out as a copy of its own, and the cache
// stops growing.
struct CharsetCache
{
    static constexpr qsizetype maxNames = 4096;
    std::shared_mutex lock;
    QHash<QByteArray, QByteArray> names; // upper-case name -> the stored copy
};

CharsetCache &charsetCache()
{
    static CharsetCache cache;
    return cache;
}

} // namespace

QByteArray internCharsetName(const QByteArray &name)
{
    CharsetCache &cache = charsetCache();
    QByteArray upper = name.toUpper();
    if (upper.isNull())
        upper = QByteArray("");
    {
        std::shared_lock locker(cache.lock);
        const auto it = cache.names.constFind(upper);
        if (it != cache.names.cend())
            return *it;
    }
    std::unique_lock locker(cache.lock);
    // Another thread may have added it between the two locks.
    const auto it = cache.names.constFind(upper);
    if (it != cache.names.cend())
        return *it;
    if (cache.names.size() < CharsetCache::maxNames)
        cache.names.insert(upper, upper);
    return upper;
}

Base::Base() : d_ptr(new BasePrivate) { }

Base::Base(BasePrivate *dd) : d_ptr(dd) { }

Base::~Base()
{
    // BasePrivate's destructor is virtual: this deletes the whole struct of
    // the most derived class once.
    delete d_ptr;
    d_ptr = nullptr;
}

BasePrivate *Base::changing(BasePrivate *d) noexcept
{
    ++d->changes;
    return d;
}

const char *Base::type() const
{
    return "";
}

QByteArray Base::rfc2047Charset() const
{
    Q_D(const Base);
    if (d->encCS.isEmpty())
        return QByteArrayLiteral("UTF-8");
    return d->encCS;
}

void Base::setRFC2047Charset(const QByteArray &charset)
{
    Q_D(Base);
    d->encCS = charset.isEmpty() ? QByteArray() : internCharsetName(charset);
}

QByteArray Base::typeIntro() const
{
    const char *t = type();
    QByteArray intro;
    const qsizetype length = t ? qsizetype(std::strlen(t)) : 0;
    intro.reserve(length + 2);
    intro.append(t, length);
    intro.append(": ", 2);
    return intro;
}

bool Base::is(QByteArrayView name) const
{
    const char *t = type();
    const qsizetype length = t ? qsizetype(std::strlen(t)) : 0;
    if (name.size() != length)
        return false;
    // Most names are asked for as they are written.
    return length == 0 || std::memcmp(name.data(), t, size_t(length)) == 0
        || qstrnicmp(name.data(), name.size(), t, length) == 0;
}

namespace Generics {

Structured::Structured() : Base(new StructuredPrivate) { }

Structured::Structured(StructuredPrivate *dd) : Base(dd) { }

Structured::~Structured() = default;

void Structured::from7BitString(QByteArrayView s)
{
    const char *cursor = s.data();
    parse(cursor, s.data() + s.size(), false);
}

bool Structured::fromUnicodeString(const QString &s)
{
    return takeValue(s.toLatin1(), s);
}

bool Structured::takeValue(QByteArrayView s, const QString &text)
{
    // What a failed parse leaves differs per class; the value written before
    // reads back as the value there was.
    Q_D(Structured);
    const QByteArray previous = as7BitString(false);
    const QByteArray previousCharset = d->encCS;
    const char *cursor = s.data();
    if (parse(cursor, s.data() + s.size(), false))
        return true;
    cursor = previous.constData();
    parse(cursor, previous.constData() + previous.size(), false);
    d->encCS = previousCharset;
    qCWarning(QUELM_LOG).nospace().noquote()
        << "The " << (*type() ? type() : "header") << " field cannot hold \"" << text
        << "\": it does not follow the field's syntax";
    return false;
}

QString Structured::asUnicodeString() const
{
    return QString::fromLatin1(as7BitString(false));
}

} // namespace Generics

} // namespace Headers
} // namespace Quelm
