#ifndef QUELM_HEADERLIST_P_H
#define QUELM_HEADERLIST_P_H

#include "headerbase.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <memory>
#include <vector>

namespace Quelm {

namespace Headers {
class ContentType;
}

// The Content-Type a node's parse settles on when its field says nothing
// usable: none (the field as read), plain text or an enclosed message when
// the field is missing or empty, and plain text whatever the field says (a
// multipart body that could not be split).
enum class TypeDefault : quint8 { None, PlainText, EnclosedMessage, ForcedPlainText };
// Fills in what typeDefault says.
void applyTypeDefault(Headers::ContentType *ct, TypeDefault typeDefault);

struct FieldSpan;

// The header fields of one header block. Reading a block records, for every
// field, where its name and value stand in the bytes as read; its header
// object is made when it is first asked for. A field that nobody changed is
// written back from its bytes, folding included; one that was changed or
// added is written from its object.
class HeaderList
{
public:
    HeaderList() = default;
    ~HeaderList();
    Q_DISABLE_COPY_MOVE(HeaderList)

    // Replaces the fields with those of head, making no object: head has
    // LF line ends, or with crlf CR LF ones, which are read as LF ones. A
    // head is kept as it is, unless only some of its lines end in CR LF:
    // then in LF form.
    void parse(const QByteArray &head, bool crlf = false);
    // Deletes every object and forgets every field and the bytes.
    void clear();
    // Deletes every object and forgets every field; the bytes stay.
    void clearFields();

    // The bytes the fields stand in: the head parse() was given (in LF form
    // when only some of its lines end in CR LF) or assemble() wrote, or one
    // set by setBytes(); with CR LF line ends when bytesInCrlf().
    const QByteArray &bytes() const { return m_head; }
    bool bytesInCrlf() const { return m_crlf; }
    // Holds head, read as parse() reads it, without reading it; only for a
    // list without fields, whose bytes nothing stands in.
    void setBytes(const QByteArray &head, bool crlf);

    qsizetype size() const { return qsizetype(m_fields.size()); }
    // The object of field i, made from the field's bytes the first time;
    // several threads may ask at once.
    Headers::Base *at(qsizetype i) const;
    // The first field from `from` on whose name is name, ignoring ASCII case;
    // -1 when there is none.
    qsizetype indexOf(QByteArrayView name, qsizetype from = 0) const;
    // The field whose object is h, or -1.
    qsizetype indexOf(const Headers::Base *h) const;
    // Every field's object, in order.
    QList<Headers::Base *> objects() const;
    // A new object made from field i's bytes as at() first makes it, owned
    // by the caller; the list keeps nothing. Null for a field without bytes.
    std::unique_ptr<Headers::Base> readObject(qsizetype i) const;

    // Field i is one a node's parse read before it knew the node's charset:
    // its object is made as parse saw it, without that charset, and for the
    // Content-Type with typeDefault filled in, which then counts as read.
    void setReadByParse(qsizetype i, TypeDefault typeDefault = TypeDefault::None);
    // Appends a Content-Type without bytes, made when asked as an empty one
    // with typeDefault filled in; it is not written until it changes.
    void appendImplicitType(TypeDefault typeDefault);

    // Removes field i and deletes its object.
    void removeAt(qsizetype i);
    // Appends a field written from h; takes ownership of h.
    void append(Headers::Base *h);
    // Field i is written from h from now on, where it stands; deletes the
    // object it had and takes ownership of h.
    void replaceAt(qsizetype i, Headers::Base *h);

    // The header block: unchanged fields as read, the others from their
    // objects, folded; empty objects are left out. Every line passes
    // safeHeaderLine(). The fields then stand in the
    // block written.
    QByteArray assemble();
    // Deletes the objects of the fields that stand in the bytes their
    // objects wrote and were not changed since: they are made again from
    // those bytes when asked, as for a copy that is read. Not while threads
    // may ask for objects.
    void dropWrittenObjects();
    // Whether assemble() would write anything but the fields as read. It
    // caches nothing: several threads may ask at once, as they may write a
    // tree they only read.
    bool hasChanges() const;

    // The charset that raw 8-bit field text which is not UTF-8 is read in
    // (the node's own charset); windows-1252 when empty or unknown.
    // Kept only for a head with 8-bit bytes: it says nothing about others.
    void setTextCharset(const QByteArray &charset);

private:
    // A field's object with the wire form it had when it was made from the
    // bytes (or was last written): while the object gives the same, the
    // field is unchanged. While the object's change count is the one noted,
    // it gives the same without being asked; the form is only worked out
    // once the object was reached for a change.
    struct Made
    {
        ~Made() { delete object; }
        Headers::Base *object = nullptr; // owned
        QByteArray asRead;
        quint32 changes = 0; // the object's change count when it matched
        bool counted = false; // changes is set
        bool known = false; // asRead is set
        bool fromBytes = false; // made from the field's bytes
    };

    // What few fields have. It is made or changed only while the list is
    // read or changed, never while threads may be asking for objects.
    struct Rare
    {
        Rare() = default;
        ~Rare() { delete made.load(std::memory_order_relaxed); }
        Q_DISABLE_COPY_MOVE(Rare)
        QByteArray cleanedName; // the name, when it had to be cleaned
        QByteArray strayBefore; // lines before the field that belong to no field
        // The offsets of a field whose own do not hold them (wide).
        qsizetype begin = 0;
        qsizetype colon = 0;
        qsizetype valueBegin = 0;
        qsizetype valueEnd = 0;
        std::atomic<Made *> made { nullptr }; // the field's object
    };

    struct Field
    {
        // Where the field begins in the head, and its colon and its value
        // counted from there; a field whose offsets do not fit these keeps
        // them in its Rare (wide).
        quint32 begin32 = 0;
        quint32 valueLength32 = 0;
        quint16 nameLength16 = 0;
        quint16 valueOffset16 = 0;
        bool hasBytes : 1; // false: written from the object
        bool folded : 1;
        bool rawWritable : 1; // the bytes may be written as they are
        bool implicit : 1;
        bool readByParse : 1; // see setReadByParse()
        bool wide : 1;
        // link leads to the field's Rare, which holds its Made; otherwise
        // to its Made. Set only while the list is read or changed.
        bool hasRare : 1;
        TypeDefault typeDefault = TypeDefault::None;
        // The field's one pointer (see hasRare). The Made is published by
        // compare-exchange, so that several threads may make it at once.
        mutable std::atomic<void *> link { nullptr };

        // -1 for a field without bytes.
        qsizetype begin() const
        {
            if (!hasBytes)
                return -1;
            return wide ? rare()->begin : qsizetype(begin32);
        }
        qsizetype colon() const { return wide ? rare()->colon : begin32 + nameLength16; }
        qsizetype valueBegin() const { return wide ? rare()->valueBegin : begin32 + valueOffset16; }
        qsizetype valueEnd() const
        {
            return wide ? rare()->valueEnd : qsizetype(begin32) + valueOffset16 + valueLength32;
        }
        void setSpan(qsizetype spanBegin, qsizetype spanColon, qsizetype spanValueBegin,
                     qsizetype spanValueEnd);

        // A Content-Type without bytes, made from its default.
        bool isImplicitType() const { return !hasBytes && implicit && readByParse; }
        Rare *rare() const
        {
            return hasRare ? static_cast<Rare *>(link.load(std::memory_order_acquire)) : nullptr;
        }
        // Made when missing; not while threads may ask for objects.
        Rare &rareData();
        Made *made() const
        {
            void *const p = link.load(std::memory_order_acquire);
            if (hasRare)
                return static_cast<Rare *>(p)->made.load(std::memory_order_acquire);
            return static_cast<Made *>(p);
        }
        // Publishes m unless another thread published one first: the one
        // that stands. The caller deletes m when it is not that one.
        Made *publish(Made *m) const;
        // m stands from now on; deletes the one before. Not while threads
        // may ask for objects.
        void replaceMade(Made *m);

        Field()
            : hasBytes(false)
            , folded(false)
            , rawWritable(true)
            , implicit(false)
            , readByParse(false)
            , wide(false)
            , hasRare(false)
        {
        }
        ~Field()
        {
            if (link.load(std::memory_order_relaxed))
                destroy();
        }
        Field(Field &&other) noexcept;
        Field &operator=(Field &&other) noexcept;
        Q_DISABLE_COPY(Field)

    private:
        void destroy();
    };
    static_assert(sizeof(Field) <= 24, "a field record is kept for every field read");

    QByteArrayView nameOf(const Field &f) const;
    Headers::Base *makeObject(const Field &f) const;
    Made *madeAt(qsizetype i) const;
    // The object matches its field's bytes or its wire form as noted, by
    // its change count alone; false means it has to be asked.
    static bool untouched(const Field &f, const Made *m);
    static void noteWritten(Made *m);
    bool isUnchanged(Field &f);
    void readField(Field &f, qsizetype start);
    // The field at span in text, a head with LF line ends.
    void readField(Field &f, const char *text, const FieldSpan &span);
    // Bytes [from, to) of the head in LF form.
    QByteArray lfBytes(qsizetype from, qsizetype to) const;
    // line, the field f as read in LF form (its name maybe cleaned), as
    // safeHeaderLine() writes it, with the value unfolded when a break in it
    // is no fold.
    QByteArray safeLineAsRead(const Field &f, const QByteArray &line) const;

    QByteArray m_head;
    std::vector<Field> m_fields;
    bool m_removed = false; // a field read was removed
    bool m_crlf = false; // m_head has CR LF line ends
    // What few blocks have: lines after the last field that belong to no
    // field, and a charset for 8-bit text.
    struct ListRare
    {
        QByteArray strayTail;
        QByteArray textCharset;
    };
    std::unique_ptr<ListRare> m_rare;
    ListRare &rareData()
    {
        if (!m_rare)
            m_rare = std::make_unique<ListRare>();
        return *m_rare;
    }
};

// The field that starts at start as a new object owned by the caller, or
// null when no colon follows; end receives where the field's value ends.
Headers::Base *headerAt(qsizetype size, const char *data, qsizetype start, qsizetype &end);
// Every field of a block as a new object, in order, owned by the caller.
QList<Headers::Base *> parseHeaderList(const QByteArray &head);

} // namespace Quelm

#endif // QUELM_HEADERLIST_P_H
