// The header fields of a block: where each stands as read, its object made
// on demand, and the block written back from the bytes of unchanged fields.

#include "headerlist_p.h"

#include "headerbase_p.h"

#include "headerblock_p.h"
#include "headerparsing.h"
#include "headertext_p.h"
#include "mimeheaders.h"
#include "transferencoding.h"
#include "transferencoding_p.h"
#include "unstructured.h"

#include <QScopeGuard>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace Quelm {

namespace {

// A new object for a field of the given name, holding value.
Headers::Base *makeHeader(QByteArrayView name, QByteArrayView value, bool folded)
{
    Headers::Base *header = name.isEmpty() ? nullptr : Headers::createHeader(name);
    if (!header)
        header = new Headers::Generic(name.isEmpty() ? "" : name.data(), name.size());
    // A bare CR is read as the space it is written as (safeHeaderLine), so
    // that a value reads the same from a written copy.
    if (!folded && !value.contains('\r')) {
        header->from7BitString(value);
        return header;
    }
    QByteArray text = folded ? unfoldValue(value.data(), value.size()) : value.toByteArray();
    text.replace('\r', ' ');
    header->from7BitString(text);
    return header;
}

const QByteArray contentTypeName = QByteArrayLiteral("Content-Type");

qsizetype countLf(const char *from, const char *to)
{
    if (to - from <= 1) // most often the LF after a value
        return to - from == 1 && *from == '\n';
    qsizetype n = 0;
    while (from < to) {
        from = static_cast<const char *>(std::memchr(from, '\n', size_t(to - from)));
        if (!from)
            break;
        ++n;
        ++from;
    }
    return n;
}

} // namespace

void applyTypeDefault(Headers::ContentType *ct, TypeDefault typeDefault)
{
    switch (typeDefault) {
    case TypeDefault::None:
        break;
    case TypeDefault::PlainText:
        if (ct->isEmpty()) {
            ct->setMimeType("text/plain");
            if (!ct->hasParameter("charset"))
                ct->setCharset("us-ascii");
        }
        break;
    case TypeDefault::EnclosedMessage:
        if (ct->isEmpty())
            ct->setMimeType("message/rfc822");
        break;
    case TypeDefault::ForcedPlainText:
        ct->setMimeType("text/plain");
        ct->setCharset("US-ASCII");
        break;
    }
}

HeaderList::Field::Field(Field &&other) noexcept
    : begin32(other.begin32)
    , valueLength32(other.valueLength32)
    , nameLength16(other.nameLength16)
    , valueOffset16(other.valueOffset16)
    , hasBytes(other.hasBytes)
    , folded(other.folded)
    , rawWritable(other.rawWritable)
    , implicit(other.implicit)
    , readByParse(other.readByParse)
    , wide(other.wide)
    , hasRare(other.hasRare)
    , typeDefault(other.typeDefault)
    , link(other.link.exchange(nullptr, std::memory_order_relaxed))
{
    other.hasRare = false;
}

HeaderList::Field &HeaderList::Field::operator=(Field &&other) noexcept
{
    if (this == &other)
        return *this;
    destroy();
    begin32 = other.begin32;
    valueLength32 = other.valueLength32;
    nameLength16 = other.nameLength16;
    valueOffset16 = other.valueOffset16;
    hasBytes = other.hasBytes;
    folded = other.folded;
    rawWritable = other.rawWritable;
    implicit = other.implicit;
    readByParse = other.readByParse;
    wide = other.wide;
    hasRare = other.hasRare;
    other.hasRare = false;
    typeDefault = other.typeDefault;
    link.store(other.link.exchange(nullptr, std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
}

void HeaderList::Field::destroy()
{
    // Only where no other thread may ask.
    void *const p = link.load(std::memory_order_relaxed);
    if (hasRare)
        delete static_cast<Rare *>(p); // and its Made
    else
        delete static_cast<Made *>(p);
}

HeaderList::Made *HeaderList::Field::publish(Made *m) const
{
    // No Rare is set while threads ask: only the Made is published.
    if (Rare *r = rare()) {
        Made *expected = nullptr;
        if (r->made.compare_exchange_strong(expected, m, std::memory_order_acq_rel))
            return m;
        return expected;
    }
    void *expected = nullptr;
    if (link.compare_exchange_strong(expected, m, std::memory_order_acq_rel))
        return m;
    return static_cast<Made *>(expected);
}

HeaderList::Rare &HeaderList::Field::rareData()
{
    if (Rare *r = rare())
        return *r;
    auto *r = new Rare;
    r->made.store(static_cast<Made *>(link.load(std::memory_order_relaxed)),
                  std::memory_order_relaxed);
    link.store(r, std::memory_order_release);
    hasRare = true;
    return *r;
}

void HeaderList::Field::replaceMade(Made *m)
{
    if (Rare *r = rare())
        delete r->made.exchange(m, std::memory_order_acq_rel);
    else
        delete static_cast<Made *>(link.exchange(m, std::memory_order_acq_rel));
}

void HeaderList::Field::setSpan(qsizetype spanBegin, qsizetype spanColon, qsizetype spanValueBegin,
                                qsizetype spanValueEnd)
{
    hasBytes = true;
    constexpr qsizetype wideOffset = std::numeric_limits<quint32>::max();
    constexpr qsizetype wideLength = std::numeric_limits<quint16>::max();
    // The colon stands before the value.
    wide = spanBegin > wideOffset || spanValueBegin - spanBegin > wideLength
        || spanValueEnd - spanValueBegin > wideOffset;
    if (wide) {
        Rare &r = rareData();
        r.begin = spanBegin;
        r.colon = spanColon;
        r.valueBegin = spanValueBegin;
        r.valueEnd = spanValueEnd;
        return;
    }
    begin32 = quint32(spanBegin);
    nameLength16 = quint16(spanColon - spanBegin);
    valueOffset16 = quint16(spanValueBegin - spanBegin);
    valueLength32 = quint32(spanValueEnd - spanValueBegin);
}

HeaderList::~HeaderList()
{
    clear();
}

void HeaderList::clear()
{
    clearFields();
    m_head.clear();
    m_crlf = false;
}

void HeaderList::clearFields()
{
    m_fields.clear();
    m_rare.reset();
    m_removed = false;
}

void HeaderList::setBytes(const QByteArray &head, bool crlf)
{
    Q_ASSERT(m_fields.empty());
    m_head = head;
    m_crlf = crlf;
}

void HeaderList::readField(Field &f, qsizetype start)
{
    FieldSpan span;
    nextField(m_head.size(), m_head.constData(), start, span);
    readField(f, m_head.constData(), span);
}

void HeaderList::readField(Field &f, const char *text, const FieldSpan &span)
{
    f.setSpan(span.begin, span.colon, span.valueBegin, span.valueEnd);
    f.folded = span.folded;
    QByteArray cleaned;
    const QByteArrayView name = fieldName(text, span, cleaned);
    // A name read with leading blanks, line breaks or NULs is written as
    // its object gives it, so that it cannot continue or end the block.
    f.rawWritable = name.data() == text + span.begin;
    if (f.rawWritable) {
        if (Rare *r = f.rare())
            r->cleanedName = QByteArray();
        return;
    }
    QByteArray &cleanedName = f.rareData().cleanedName;
    cleanedName = name.toByteArray();
    if (cleanedName.isNull())
        cleanedName = QByteArray("");
}

void HeaderList::parse(const QByteArray &head, bool crlf)
{
    if (&head == &m_head) { // cleared below
        parse(QByteArray(head), crlf);
        return;
    }
    clear();
    m_head = head;
    m_crlf = crlf;
    // The fields are found in the LF form. A head kept with CR LF line ends
    // keeps its bytes: each field's offsets are moved to them, every LF
    // before an offset having stood for a CR LF.
    QByteArray lfHead = head;
    if (crlf) {
        lfHead = QByteArray();
        lfHead.reserve(head.size());
        appendCrLfToLf(lfHead, head);
    }
    const char *const lf = lfHead.constData();
    qsizetype lfSeen = 0; // LFs before lfScanned
    qsizetype lfScanned = 0;
    const auto inHead = [&](qsizetype pos) {
        lfSeen += countLf(lf + lfScanned, lf + pos);
        lfScanned = pos;
        return pos + lfSeen;
    };
    const qsizetype size = lfHead.size();
    // The fields are counted first, so the list takes the room it needs
    // and no more: with one more for the Content-Type a node's parse adds
    // when the head has none.
    // The spans of the first fields are kept, so most heads are walked once.
    constexpr qsizetype keptSpans = 48;
    QVarLengthArray<FieldSpan, keptSpans> spans;
    FieldSpan span;
    qsizetype count = 0;
    bool hasType = false;
    for (qsizetype pos = 0; pos < size && nextField(size, lf, pos, span); pos = span.valueEnd + 1) {
        ++count;
        if (spans.size() < keptSpans)
            spans.append(span);
        QByteArray cleaned;
        const QByteArrayView name = fieldName(lf, span, cleaned);
        hasType = hasType
            || (name.size() == contentTypeName.size()
                && qstrnicmp(name.data(), name.size(), contentTypeName.constData(),
                             contentTypeName.size())
                    == 0);
    }
    m_fields.reserve(size_t(count + (hasType ? 0 : 1)));
    qsizetype pos = 0;
    for (qsizetype i = 0; pos < size; ++i) {
        if (i < spans.size())
            span = spans[i];
        else if (!nextField(size, lf, pos, span))
            break;
        Field f;
        readField(f, lf, span);
        // Lines before the field that belong to none (no colon) go with it.
        if (span.begin > pos)
            f.rareData().strayBefore = lfHead.mid(pos, span.begin - pos);
        if (crlf) {
            // The colon is on the line the name begins, and a value that is
            // not folded on one line.
            const qsizetype begin = inHead(span.begin);
            const qsizetype colon = span.colon + lfSeen;
            const qsizetype valueBegin = inHead(span.valueBegin);
            const qsizetype valueEnd = span.folded ? inHead(span.valueEnd) : span.valueEnd + lfSeen;
            f.setSpan(begin, colon, valueBegin, valueEnd);
        }
        m_fields.push_back(std::move(f));
        pos = span.valueEnd + 1;
    }
    if (pos < size)
        rareData().strayTail = lfHead.mid(pos);
    // With some lines ending in LF alone the offsets do not hold: the list
    // keeps the LF form instead.
    if (crlf && inHead(size) - size != head.size() - size)
        parse(lfHead, false);
}

QByteArray HeaderList::lfBytes(qsizetype from, qsizetype to) const
{
    const QByteArray bytes = sharedSlice(m_head, from, to - from);
    return m_crlf ? CRLFtoLF(bytes) : bytes;
}

QByteArray HeaderList::safeLineAsRead(const Field &f, const QByteArray &line) const
{
    QByteArray safe = safeHeaderLine(line);
    // A break that is no fold is written as a space, and the blanks around
    // it stay; read, the value was unfolded, the blanks around each break
    // made one. The value is then written unfolded, so it reads the same.
    if (!f.folded || safe.count('\n') == line.count('\n'))
        return safe;
    // line ends with the value.
    const QByteArray value = lfBytes(f.valueBegin(), f.valueEnd());
    return safeHeaderLine(line.left(line.size() - value.size())
                          + unfoldValue(value.constData(), value.size()));
}

inline QByteArrayView HeaderList::nameOf(const Field &f) const
{
    if (f.isImplicitType())
        return contentTypeName;
    if (const Rare *r = f.rare()) {
        if (!r->cleanedName.isNull())
            return r->cleanedName;
        if (f.wide)
            return QByteArrayView(m_head.constData() + r->begin, r->colon - r->begin);
    }
    return QByteArrayView(m_head.constData() + f.begin32, f.nameLength16);
}

Headers::Base *HeaderList::makeObject(const Field &f) const
{
    if (!f.hasBytes)
        return new Headers::ContentType;
    // The guard keeps a pointer to the name: it must outlive the guard.
    static const QByteArray noCharset;
    const HeaderTextCharset charset(f.readByParse || !m_rare ? noCharset : m_rare->textCharset);
    // Only a folded value holds line ends.
    if (m_crlf && f.folded)
        return makeHeader(nameOf(f), lfBytes(f.valueBegin(), f.valueEnd()), f.folded);
    return makeHeader(
        nameOf(f),
        QByteArrayView(m_head.constData() + f.valueBegin(), f.valueEnd() - f.valueBegin()),
        f.folded);
}

void HeaderList::setTextCharset(const QByteArray &charset)
{
    const auto eightBit = [this] {
        uchar bits = 0; // no early exit: the loop goes many bytes at a time
        for (const char c : std::as_const(m_head))
            bits |= uchar(c);
        return (bits & 0x80) != 0;
    };
    if (!charset.isEmpty() && eightBit())
        rareData().textCharset = charset;
    else if (m_rare)
        m_rare->textCharset = QByteArray();
}

std::unique_ptr<Headers::Base> HeaderList::readObject(qsizetype i) const
{
    const Field &f = m_fields[size_t(i)];
    return std::unique_ptr<Headers::Base>(!f.hasBytes ? nullptr : makeObject(f));
}

void HeaderList::setReadByParse(qsizetype i, TypeDefault typeDefault)
{
    Field &f = m_fields[size_t(i)];
    f.readByParse = true;
    f.typeDefault = typeDefault;
}

void HeaderList::appendImplicitType(TypeDefault typeDefault)
{
    Field f;
    f.implicit = true;
    f.readByParse = true;
    f.typeDefault = typeDefault;
    m_fields.push_back(std::move(f));
}

HeaderList::Made *HeaderList::madeAt(qsizetype i) const
{
    const Field &f = m_fields[size_t(i)];
    Made *m = f.made();
    if (m || (!f.hasBytes && !f.isImplicitType()))
        return m;
    // Made outside any lock; a thread that loses the race deletes its copy.
    auto made = std::make_unique<Made>();
    made->object = makeObject(f);
    made->fromBytes = f.hasBytes;
    if (f.typeDefault != TypeDefault::None) {
        // What parse settled on counts as read.
        if (auto *ct = dynamic_cast<Headers::ContentType *>(made->object))
            applyTypeDefault(ct, f.typeDefault);
        made->asRead = made->object->as7BitString(true);
        made->known = true;
    }
    made->changes = Headers::BasePrivate::changeCount(made->object);
    made->counted = true;
    if (Made *const standing = f.publish(made.get()); standing != made.get())
        return standing;
    return made.release();
}

Headers::Base *HeaderList::at(qsizetype i) const
{
    Made *m = madeAt(i);
    return m ? m->object : nullptr;
}

qsizetype HeaderList::indexOf(QByteArrayView name, qsizetype from) const
{
    for (qsizetype i = std::max<qsizetype>(from, 0); i < size(); ++i) {
        const Field &f = m_fields[size_t(i)];
        // An object knows its name (a caller may have renamed it); a field
        // not yet read goes by the name as read.
        if (const Made *m = f.made()) {
            if (m->object->is(name))
                return i;
            continue;
        }
        const QByteArrayView own = nameOf(f);
        if (own.size() == name.size()
            && (own.isEmpty() || std::memcmp(own.data(), name.data(), size_t(own.size())) == 0
                || qstrnicmp(own.data(), own.size(), name.data(), name.size()) == 0))
            return i;
    }
    return -1;
}

qsizetype HeaderList::indexOf(const Headers::Base *h) const
{
    if (!h)
        return -1;
    for (qsizetype i = 0; i < size(); ++i) {
        const Made *m = m_fields[size_t(i)].made();
        if (m && m->object == h)
            return i;
    }
    return -1;
}

QList<Headers::Base *> HeaderList::objects() const
{
    QList<Headers::Base *> result;
    result.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        result.append(at(i));
    return result;
}

void HeaderList::removeAt(qsizetype i)
{
    if (m_fields[size_t(i)].hasBytes)
        m_removed = true;
    // Lines that belong to no field stay where they stood.
    const Rare *rare = m_fields[size_t(i)].rare();
    const QByteArray stray = rare ? rare->strayBefore : QByteArray();
    m_fields.erase(m_fields.begin() + i);
    if (!stray.isEmpty()) {
        if (size_t(i) < m_fields.size())
            m_fields[size_t(i)].rareData().strayBefore.prepend(stray);
        else
            rareData().strayTail.prepend(stray);
    }
}

void HeaderList::append(Headers::Base *h)
{
    if (!h)
        return;
    Field f;
    auto *made = new Made;
    made->object = h;
    f.replaceMade(made);
    m_fields.push_back(std::move(f));
}

void HeaderList::replaceAt(qsizetype i, Headers::Base *h)
{
    Field &f = m_fields[size_t(i)];
    f.implicit = false;
    f.readByParse = false;
    f.typeDefault = TypeDefault::None;
    auto *made = new Made;
    made->object = h;
    // Neither known nor made from the bytes: never unchanged.
    f.replaceMade(made);
}

void HeaderList::dropWrittenObjects()
{
    for (Field &f : m_fields) {
        const Made *m = f.made();
        if (m && f.hasBytes && m->known && untouched(f, m))
            f.replaceMade(nullptr);
    }
}

void HeaderList::noteWritten(Made *m)
{
    m->asRead = m->object->as7BitString(true);
    m->known = true;
    m->changes = Headers::BasePrivate::changeCount(m->object);
    m->counted = true;
}

bool HeaderList::untouched(const Field &f, const Made *m)
{
    // Only where asking would compare forms: an object added without bytes
    // and never written has no form to match.
    return m->counted && (m->known || (m->fromBytes && f.hasBytes))
        && Headers::BasePrivate::changeCount(m->object) == m->changes;
}

bool HeaderList::isUnchanged(Field &f)
{
    Made *m = f.made();
    if (!m || untouched(f, m))
        return true;
    if (!m->known && m->fromBytes && f.hasBytes) {
        // What the bytes read say, against what the object says now.
        const std::unique_ptr<Headers::Base> asRead(makeObject(f));
        m->asRead = asRead->as7BitString(true);
        m->known = true;
    }
    return m->known && m->object->as7BitString(true) == m->asRead;
}

QByteArray HeaderList::assemble()
{
    QByteArray out;
    out.reserve(m_head.size() + 64);
    // Where each written field begins in out; -1 for one left out.
    std::vector<qsizetype> starts(m_fields.size(), -1);
    // Lines of the head as read that belong to no field (no colon, as an
    // mbox "From " line) are written where they stood, so nothing the sender
    // wrote is lost; read again they are still no field.
    // A bare CR goes as a space, as in fields; the first line of a run must
    // not then begin with a blank or a quoted-printable blank, which would
    // make it continue the field before it, and no line may be left empty,
    // which would end the head.
    // The lines after the first keep their blanks: they continue it.
    const auto appendStray = [&out](QByteArray lines) {
        if (lines.isEmpty())
            return;
        lines.replace('\r', ' ');
        bool first = true;
        for (qsizetype pos = 0; pos < lines.size();) {
            qsizetype end = lines.indexOf('\n', pos);
            if (end < 0)
                end = lines.size();
            const QByteArrayView line(lines.constData() + pos, end - pos);
            qsizetype blanks = 0;
            while (blanks < line.size() && (line[blanks] == ' ' || line[blanks] == '\t'))
                ++blanks;
            // Only the first line of a run can follow a field, and loses
            // what would make it continue that field (blanks, quoted-printable
            // blanks). At the start of the head, a line keeps its blanks:
            // stripped, it might begin with the delimiter of a multipart
            // around it. A line of blanks alone goes.
            qsizetype b = 0;
            if (blanks == line.size())
                b = blanks;
            else if (first && !out.isEmpty())
                b = continuationLead(line);
            if (b < line.size()) {
                out.append(line.sliced(b));
                out.append('\n');
                first = false;
            }
            pos = end + 1;
        }
    };
    // The lines after the last field read go after it, before added ones.
    qsizetype lastRead = -1;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].hasBytes)
            lastRead = qsizetype(i);
    }
    if (lastRead < 0)
        appendStray(m_rare ? m_rare->strayTail : QByteArray());
    for (size_t i = 0; i < m_fields.size(); ++i) {
        Field &f = m_fields[i];
        if (f.rare())
            appendStray(f.rare()->strayBefore);
        const auto tailAfter = qScopeGuard([&] {
            if (qsizetype(i) == lastRead)
                appendStray(m_rare ? m_rare->strayTail : QByteArray());
        });
        const bool unchanged = isUnchanged(f);
        if (f.implicit && unchanged)
            continue;
        // An object that matched the bytes as read goes on matching them,
        // not the bytes written, should these differ.
        const auto keepMatch = [&f] {
            if (Made *m = f.made(); m && !m->known)
                noteWritten(m);
        };
        if (f.hasBytes && f.rawWritable && unchanged) {
            starts[i] = out.size();
            const QByteArray asRead = lfBytes(f.begin(), f.valueEnd());
            const QByteArray line = safeLineAsRead(f, asRead);
            if (line.constData() != asRead.constData() && line != asRead)
                keepMatch();
            out.append(line);
            out.append('\n');
            continue;
        }
        // A name read with blanks or NULs is written cleaned, its value as
        // read: an object would drop a value that does not parse. A name of
        // NULs alone keeps them: written empty, its line would be no field.
        if (f.hasBytes && f.rare() && unchanged) {
            const QByteArrayView raw(m_head.constData() + f.begin(), f.colon() - f.begin());
            QByteArray name = f.rare()->cleanedName;
            if (name.isEmpty())
                name = raw.sliced(continuationLead(raw)).toByteArray();
            // A name of blanks or quoted-printable blanks alone on the first
            // line continues nothing: it keeps them, so that the line stays
            // a field line. Cleaned, a name that begins with "--" could make
            // its line a delimiter line of a multipart around the head, which
            // the line as read was not: it keeps its bytes too.
            if ((name.isEmpty() && out.isEmpty()) || name.startsWith("--"))
                name = raw.toByteArray();
            if (!name.isEmpty()) {
                starts[i] = out.size();
                keepMatch();
                out.append(safeLineAsRead(f, name + lfBytes(f.colon(), f.valueEnd())));
                out.append('\n');
                continue;
            }
        }
        Made *m = madeAt(qsizetype(i));
        if (m->object->isEmpty())
            continue;
        // Written from the object, the field is unchanged while it says the same.
        noteWritten(m);
        starts[i] = out.size();
        out.append(foldHeaderLine(safeHeaderLine(m->asRead)));
        out.append('\n');
    }
    // The fields now stand in the block written; an object left out keeps
    // its field without bytes.
    m_head = out;
    m_crlf = false;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        Field &f = m_fields[i];
        if (starts[i] < 0) {
            f.hasBytes = false;
            continue;
        }
        readField(f, starts[i]);
        f.implicit = false;
    }
    m_removed = false;
    return out;
}

bool HeaderList::hasChanges() const
{
    if (m_removed)
        return true;
    for (const Field &f : m_fields) {
        bool unchanged = true;
        if (const Made *m = f.made()) {
            if (untouched(f, m)) {
                unchanged = true;
            } else if (m->known) {
                unchanged = m->object->as7BitString(true) == m->asRead;
            } else if (m->fromBytes && f.hasBytes) {
                const std::unique_ptr<Headers::Base> asRead(makeObject(f));
                unchanged = m->object->as7BitString(true) == asRead->as7BitString(true);
            } else {
                unchanged = false;
            }
        }
        if (f.implicit ? !unchanged : (!f.hasBytes || !unchanged))
            return true;
    }
    return false;
}

// Header objects for callers that walk a block themselves.

Headers::Base *headerAt(qsizetype size, const char *data, qsizetype start, qsizetype &end)
{
    end = size;
    FieldSpan span;
    if (!nextField(size, data, start, span))
        return nullptr;
    end = span.valueEnd;
    QByteArray cleaned;
    const QByteArrayView name = fieldName(data, span, cleaned);
    return makeHeader(name, QByteArrayView(data + span.valueBegin, span.valueEnd - span.valueBegin),
                      span.folded);
}

QList<Headers::Base *> parseHeaderList(const QByteArray &head)
{
    QList<Headers::Base *> headers;
    const qsizetype size = head.size();
    qsizetype pos = 0;
    while (pos < size) {
        qsizetype end = 0;
        Headers::Base *header = headerAt(size, head.constData(), pos, end);
        if (!header)
            break;
        headers.append(header);
        pos = end + 1;
    }
    return headers;
}

namespace HeaderParsing {

std::unique_ptr<Headers::Base> parseNextHeader(QByteArrayView &head)
{
    qsizetype end = 0;
    std::unique_ptr<Headers::Base> header(headerAt(head.size(), head.data(), 0, end));
    if (header && end + 1 < head.size())
        head = head.sliced(end + 1);
    else
        head = QByteArrayView();
    return header;
}

} // namespace HeaderParsing

} // namespace Quelm
