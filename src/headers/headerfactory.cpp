#include "headerbase_p.h"

// One #include per header family, in alphabetical order.
#include "addressheaders.h"
#include "dateheader.h"
#include "identheaders.h"
#include "mimeheaders.h"
#include "newsheaders.h"
#include "unstructured.h"

#include <array>
#include <cstddef>

namespace Quelm {
namespace Headers {

namespace {

struct Entry
{
    const char *name;
    qsizetype length;
    Base *(*create)();
};

template<typename T> Base *createEmpty()
{
    return new T;
}

template<typename T, std::size_t N> constexpr Entry entry(const char (&name)[N])
{
    return Entry { name, qsizetype(N - 1), &createEmpty<T> };
}

// The registered header classes, one line per concrete class. To add one,
// include its family's header above and add `entry<Class>("Name"),` at its
// place in ASCII-case-insensitive alphabetical order of the name, where Name
// is what Class::staticType() returns. The order is checked at compile time;
// the last line must stay the end marker.
constexpr Entry registry[] = {
    entry<Bcc>("Bcc"),
    entry<Cc>("Cc"),
    entry<ContentDescription>("Content-Description"),
    entry<ContentDisposition>("Content-Disposition"),
    entry<ContentID>("Content-ID"),
    entry<ContentLocation>("Content-Location"),
    entry<ContentTransferEncoding>("Content-Transfer-Encoding"),
    entry<ContentType>("Content-Type"),
    entry<Control>("Control"),
    entry<Date>("Date"),
    entry<FollowUpTo>("Followup-To"),
    entry<From>("From"),
    entry<InReplyTo>("In-Reply-To"),
    entry<Keywords>("Keywords"),
    entry<Lines>("Lines"),
    entry<MailCopiesTo>("Mail-Copies-To"),
    entry<MessageID>("Message-ID"),
    entry<MIMEVersion>("MIME-Version"),
    entry<Newsgroups>("Newsgroups"),
    entry<Organization>("Organization"),
    entry<References>("References"),
    entry<ReplyTo>("Reply-To"),
    entry<ReturnPath>("Return-Path"),
    entry<Sender>("Sender"),
    entry<Subject>("Subject"),
    entry<Supersedes>("Supersedes"),
    entry<To>("To"),
    entry<UserAgent>("User-Agent"),
    { nullptr, 0, nullptr } // end marker
};

constexpr std::size_t registrySize = sizeof(registry) / sizeof(registry[0]) - 1;

constexpr unsigned char foldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a')
                                  : static_cast<unsigned char>(c);
}

constexpr bool lessThan(const Entry &a, const Entry &b)
{
    for (qsizetype i = 0; i < a.length && i < b.length; ++i) {
        if (foldCase(a.name[i]) != foldCase(b.name[i]))
            return foldCase(a.name[i]) < foldCase(b.name[i]);
    }
    return a.length < b.length;
}

constexpr bool registryIsValid()
{
    for (std::size_t i = 0; i < registrySize; ++i) {
        const unsigned char first = foldCase(registry[i].name[0]);
        if (registry[i].length == 0 || first < 'a' || first > 'z')
            return false;
        if (i > 0 && !lessThan(registry[i - 1], registry[i]))
            return false;
    }
    return registry[registrySize].name == nullptr;
}

static_assert(registryIsValid(),
              "header registry: names must begin with a letter and be in alphabetical order");

// buckets[l] is the index of the first entry whose name begins with letter l
// or a later one, so the names beginning with l are [buckets[l], buckets[l + 1]).
constexpr std::array<unsigned char, 27> makeBuckets()
{
    std::array<unsigned char, 27> buckets {};
    std::size_t i = 0;
    for (std::size_t letter = 0; letter < 27; ++letter) {
        while (i < registrySize && std::size_t(foldCase(registry[i].name[0]) - 'a') < letter)
            ++i;
        buckets[letter] = static_cast<unsigned char>(i);
    }
    return buckets;
}

static_assert(registrySize < 256, "header registry: too many entries for the bucket index");
constexpr std::array<unsigned char, 27> buckets = makeBuckets();

} // namespace

Base *createHeader(QByteArrayView name)
{
    if (name.isEmpty())
        return nullptr;
    const unsigned char first = foldCase(name.front());
    if (first < 'a' || first > 'z')
        return nullptr;
    const std::size_t letter = first - 'a';
    for (std::size_t i = buckets[letter]; i < buckets[letter + 1]; ++i) {
        const Entry &e = registry[i];
        if (e.length == name.size() && qstrnicmp(e.name, e.length, name.data(), name.size()) == 0)
            return e.create();
    }
    return nullptr;
}

QList<QByteArrayView> registeredHeaderNames()
{
    QList<QByteArrayView> names;
    names.reserve(qsizetype(registrySize));
    for (std::size_t i = 0; i < registrySize; ++i)
        names.append(QByteArrayView(registry[i].name, registry[i].length));
    return names;
}

} // namespace Headers
} // namespace Quelm
