#include "fuzzing.h"

#include "addressheaders.h"
#include "addressparsing.h"
#include "content.h"
#include "contenttreeutil.h"
#include "contentwalker.h"
#include "encodedwords_p.h"
#include "headerbase.h"
#include "headerbase_p.h"
#include "mailbox.h"
#include "message.h"
#include "mimeheaders_p.h"
#include "parameters_p.h"
#include "scanner_p.h"
#include "unstructured.h"

#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

// MIME headers: what is written must read back the same.
namespace {

using namespace Quelm;
using namespace Quelm::Headers;

void mustHold(bool ok)
{
    if (!ok)
        std::abort();
}

// Reaches the parameter map of a parsed header (through the protected
// member, without casting the object to a class it is not).
struct Probe : Generics::Parametrized
{
    static const ParameterMap &of(const Generics::Parametrized &h)
    {
        BasePrivate *const Base::*member = &Probe::d_ptr;
        return static_cast<const Generics::ParametrizedPrivate *>(h.*member)->parameters;
    }
};

template<typename T> void roundTrip(QByteArrayView value)
{
    T header;
    header.from7BitString(value);
    const QByteArray written = header.as7BitString(false);
    T reread;
    reread.from7BitString(written);
    // A Content-Type without a type writes nothing, whatever parameters it
    // kept from its text.
    constexpr bool isType = std::is_same_v<T, ContentType>;
    if constexpr (std::is_base_of_v<Generics::Parametrized, T>) {
        if (!isType || !header.isEmpty())
            mustHold(Probe::of(reread) == Probe::of(header));
    }
    if constexpr (std::is_same_v<T, ContentType>)
        mustHold(reread.mimeType() == header.mimeType());
    if constexpr (std::is_same_v<T, ContentDisposition>)
        mustHold(reread.disposition() == header.disposition());
    if constexpr (std::is_same_v<T, ContentTransferEncoding>) {
        mustHold(reread.encoding() == header.encoding() && reread.token() == header.token());
        mustHold(reread.as7BitString(false) == written);
    }
}

void runAll(QByteArrayView value)
{
    roundTrip<Generics::Parametrized>(value);
    roundTrip<ContentType>(value);
    roundTrip<ContentDisposition>(value);
    roundTrip<ContentTransferEncoding>(value);
}

} // namespace

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

namespace {

// One header field's worth of bytes, in a block of exactly its size.
void walk(const char *data, size_t size, bool isCRLF)
{
    using namespace Quelm::HeaderParsing;
    const std::unique_ptr<char[]> copy(new char[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), data, size);
    const char *const begin = copy.get();
    const char *const end = begin + size;

    const char *cursor = begin;
    const char *cycleStart = cursor;
    int step = 0;
    while (cursor < end) {
        const char *const from = cursor;
        QString text;
        QByteArrayView span;
        switch (step++ % 7) {
        case 0:
            cycleStart = cursor;
            eatCFWS(cursor, end, isCRLF);
            break;
        case 1:
            parsePhrase(cursor, end, text, isCRLF);
            break;
        case 2:
            parseDotAtom(cursor, end, span, isCRLF);
            break;
        case 3:
            parseToken(cursor, end, span, true);
            break;
        case 4:
            if (*cursor == '"' || *cursor == '[') {
                const char open = *cursor++;
                parseGenericQuotedString(cursor, end, text, isCRLF, open, open == '"' ? '"' : ']');
            }
            break;
        case 5:
            if (*cursor == '(') {
                ++cursor;
                if (!parseComment(cursor, end, text, isCRLF, true))
                    cursor = from;
            }
            break;
        case 6:
            if (*cursor == '=') {
                ++cursor;
                if (!parseEncodedWord(cursor, end, text))
                    cursor = from;
            }
            parseAtom(cursor, end, span, true);
            if (cursor == cycleStart)
                ++cursor; // nothing took the byte: skip it
            break;
        }
        check(cursor >= from && cursor <= end);
        check(span.isEmpty() || (span.data() >= begin && span.data() + span.size() <= end));
    }
}

} // namespace

namespace QuelmFuzz {

// Calls field(text, size, isCRLF) for each line of data with its folded
// continuations; the first byte's low bit chooses the CR LF mode.
template<typename Field> static void forEachField(QByteArrayView data, Field field)
{
    const char *const text = data.data();
    const size_t size = size_t(data.size());
    const bool isCRLF = size && (text[0] & 1);
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        const bool folded = i + 1 < size && (text[i + 1] == ' ' || text[i + 1] == '\t');
        if (text[i] == '\n' && !folded) {
            field(text + start, i - start, isCRLF);
            start = i + 1;
        }
    }
    field(text + start, size - start, isCRLF);
}

// Each line (with its folded continuations) is walked as one field by every
// scanner function in turn, checking that no cursor leaves its range.
void scanner(QByteArrayView data)
{
    forEachField(data, walk);
}

static void exercise(Quelm::Headers::Base *h, QByteArrayView data)
{
    h->from7BitString(data);
    const QByteArray wire = h->as7BitString(false);
    (void)h->as7BitString(true);
    (void)h->asUnicodeString();
    (void)h->isEmpty();
    h->from7BitString(wire);
    (void)h->as7BitString(true);
    h->fromUnicodeString(QString::fromUtf8(data.data(), data.size()));
    (void)h->as7BitString(true);
    (void)h->asUnicodeString();
}

void headers(QByteArrayView data)
{
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("quelm.mime=false"));
        return true;
    }();
    Q_UNUSED(quiet);

    static const QList<QByteArrayView> names = Quelm::Headers::registeredHeaderNames();
    for (const QByteArrayView name : names) {
        std::unique_ptr<Quelm::Headers::Base> h(Quelm::Headers::createHeader(name));
        if (h)
            exercise(h.get(), data);
    }
    Quelm::Headers::Generic generic("X-Fuzz", -1);
    exercise(&generic, data);

    Quelm::Types::Mailbox box;
    box.from7BitString(data);
    (void)box.as7BitString("utf-8");
    (void)box.prettyAddress(Quelm::Types::Mailbox::QuoteIfNeeded);
    box.fromUnicodeString(QString::fromUtf8(data.data(), data.size()));
    (void)box.as7BitString("utf-8");
    box.setAddress(data.toByteArray());
    (void)box.address();
    (void)Quelm::Types::Mailbox::listToUnicodeString(
        Quelm::Types::Mailbox::listFrom7BitString(data));
    (void)Quelm::Types::Mailbox::listFromUnicodeString(QString::fromUtf8(data.data(), data.size()));

    using namespace Quelm::HeaderParsing;
    const char *const begin = data.data();
    const char *const end = begin + data.size();
    for (bool isCRLF : { false, true }) {
        const char *cursor = begin;
        Quelm::Types::Mailbox mailbox;
        parseMailbox(cursor, end, mailbox, isCRLF);
        cursor = begin;
        Quelm::Types::Address group;
        parseGroup(cursor, end, group, isCRLF);
        cursor = begin;
        Quelm::Types::Address address;
        parseAddress(cursor, end, address, isCRLF);
        cursor = begin;
        QList<Quelm::Types::Address> list;
        parseAddressList(cursor, end, list, isCRLF);
    }
}

void mimeHeaders(QByteArrayView data)
{
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("quelm.mime.debug=false"));
        return true;
    }();
    Q_UNUSED(quiet);

    // A block of exactly the input's size, so reading past it is caught.
    const std::unique_ptr<char[]> copy(new char[data.isEmpty() ? 1 : data.size()]);
    if (!data.isEmpty())
        std::memcpy(copy.get(), data.data(), data.size());
    const QByteArrayView value(copy.get(), data.size());

    // The whole input, and each line's text after its first colon, so that
    // whole messages used as inputs try their own header values.
    runAll(value);
    for (qsizetype start = 0; start < value.size();) {
        qsizetype end = value.indexOf('\n', start);
        if (end < 0)
            end = value.size();
        const QByteArrayView line = value.sliced(start, end - start);
        const qsizetype colon = line.indexOf(':');
        if (colon >= 0)
            runAll(line.sliced(colon + 1));
        start = end + 1;
    }
}

// One field of the addresses target, in a block of exactly its size.
static void readAddressField(const char *data, size_t size, bool isCRLF)
{
    using namespace Quelm;
    const std::unique_ptr<char[]> copy(new char[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), data, size);
    const char *const begin = copy.get();
    const char *const end = begin + size;
    const auto noLineBreak
        = [](const QByteArray &wire) { mustHold(!wire.contains('\n') && !wire.contains('\r')); };

    QList<Types::Address> list;
    const char *cursor = begin;
    const bool ok = HeaderParsing::parseAddressList(cursor, end, list, isCRLF);
    mustHold(cursor >= begin && cursor <= end);
    mustHold(!ok || cursor == end);

    Types::Mailbox mailbox;
    cursor = begin;
    HeaderParsing::parseMailbox(cursor, end, mailbox, isCRLF);
    mustHold(cursor >= begin && cursor <= end);
    noLineBreak(mailbox.as7BitString("utf-8"));

    Headers::To to;
    to.setAddressList(list);
    const QByteArray written = to.as7BitString(false);
    noLineBreak(written);
    Headers::To back;
    back.from7BitString(written);
    noLineBreak(back.as7BitString(false));
}

void addresses(QByteArrayView data)
{
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("quelm.mime.debug=false"));
        return true;
    }();
    Q_UNUSED(quiet);

    forEachField(data, readAddressField);
}

// Visits every node of the tree, the enclosed messages included, telling
// whether it is a leaf.
template<typename Visit> static void forEachNode(Quelm::Content *top, Visit visit)
{
    Quelm::ContentWalker walker(top);
    while (Quelm::Content *node = walker.next())
        visit(node, node->contents().isEmpty());
}

static void readTree(Quelm::Content *top)
{
    forEachNode(top, [](Quelm::Content *node, bool leaf) {
        if (leaf) {
            (void)node->decodedContent();
            (void)node->decodedText();
            (void)node->decodedText(Quelm::Content::TrimAllSpace);
        }
    });
}

// An assembled head neither begins with a line break nor holds an empty
// line; no header value is written with a raw line break, and no field after
// the first begins with a blank. Each would end a field or the head early, or
// join two fields, when the message is read again.
static void checkAssembledHeads(Quelm::Content *top)
{
    forEachNode(top, [](Quelm::Content *node, bool) {
        const QByteArray head = node->head();
        mustHold(!head.startsWith('\n') && !head.contains("\n\n"));
        const QList<Quelm::Headers::Base *> headers = node->headers();
        bool first = true;
        for (const Quelm::Headers::Base *h : headers) {
            if (h->isEmpty())
                continue; // not written
            mustHold(!h->as7BitString(false).contains('\n'));
            const char start = h->type() ? h->type()[0] : '\0';
            mustHold(first || (start != ' ' && start != '\t'));
            first = false;
        }
    });
}

void message(QByteArrayView data)
{
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("quelm.mime=false"));
        return true;
    }();
    Q_UNUSED(quiet);
    const QByteArray input = data.toByteArray();

    // Parsed, read, assembled and written; what is written parses again.
    {
        Quelm::Message m;
        m.setContent(input);
        m.parse();
        readTree(&m);
        (void)m.mainBodyPart();
        (void)m.textContent();
        (void)m.attachments();
        m.assemble();
        checkAssembledHeads(&m);
        const QByteArray written = m.encodedContent();
        (void)m.encodedContent(true);
        Quelm::NewsArticle again;
        again.setContent(written);
        again.parse();
        readTree(&again);
        again.assemble();
        (void)again.encodedContent();
    }

    // Round trip: parse(write(parse(x))) is the tree of parse(x) (types,
    // dispositions, file names, decoded leaves), and writing it again gives
    // the same bytes.
    if (const QByteArray problem = QuelmTest::roundTripProblem(input); !problem.isEmpty()) {
        std::fprintf(stderr, "round trip: %s\n", problem.constData());
        std::abort();
    }

    // Frozen, reading the tree leaves the bytes as they were: an input with
    // a blank line is written back unchanged, with LF line ends by
    // encodedContent(), with CR LF ones by encodedContent(true).
    {
        Quelm::Message frozen;
        frozen.setFrozen(true);
        frozen.setContent(input);
        frozen.parse();
        readTree(&frozen);
        frozen.assemble();
        const bool lf = input.contains("\n\n") && !input.contains("\r\n");
        const bool crlf = input.contains("\r\n\r\n") && input.count('\n') == input.count("\r\n");
        for (int pass = 0; pass < 2; ++pass) {
            if (lf)
                mustHold(frozen.encodedContent() == input);
            if (crlf)
                mustHold(frozen.encodedContent(true) == input);
            frozen.parse();
        }
    }
}

} // namespace QuelmFuzz
