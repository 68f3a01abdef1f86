#include "parameters_p.h"

#include "charclasses_p.h"
#include "headertext_p.h"
#include "logging_p.h"
#include "scanner_p.h"
#include "tarnel_p.h"

#include <QMap>
#include <QStringEncoder>

#include <algorithm>
#include <vector>

namespace Quelm {

namespace {

// An attribute of the raw map, split into its RFC 2231 parts: "title*1*" is
// base "title", section "1", extended.
struct RawEntry
{
    QByteArrayView key;
    QByteArrayView name; // the key without trailing stars
    QByteArrayView base; // the name without markers
    QByteArrayView section; // the section number; empty when not a section
    bool extended = false; // a trailing "*": percent-encoded, maybe with a charset
    const RawParameterValue *raw = nullptr;
    qsizetype group = -1; // the continued value this section belongs to
};

bool isSectionNumber(QByteArrayView digits)
{
    if (digits.isEmpty() || (digits.size() > 1 && digits.front() == '0'))
        return false;
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

RawEntry splitAttribute(QByteArrayView key, const RawParameterValue *raw)
{
    RawEntry e;
    e.key = key;
    e.raw = raw;
    // Further stars are markers too: a name ending in "*" could not be
    // written back.
    QByteArrayView name = key;
    while (name.endsWith('*'))
        name.chop(1);
    e.extended = name.size() != key.size();
    e.name = name;
    e.base = name;
    const qsizetype star = name.lastIndexOf('*');
    if (star > 0 && isSectionNumber(name.sliced(star + 1))) {
        // Stars and section markers before the marker go with it: written
        // back under a name that ends in one, a value would read back under
        // another name.
        QByteArrayView base = name.first(star);
        for (;;) {
            while (base.endsWith('*'))
                base.chop(1);
            const qsizetype inner = base.lastIndexOf('*');
            if (inner <= 0 || !isSectionNumber(base.sliced(inner + 1)))
                break;
            base.truncate(inner);
        }
        if (!base.isEmpty()) {
            e.base = base;
            e.section = name.sliced(star + 1);
        }
    }
    return e;
}

// Section numbers have no leading zeros, so a shorter one is smaller; no
// number is converted, however long.
bool sectionLess(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    return a.compare(b) < 0;
}

void appendPlain(QString &value, const RawParameterValue &raw)
{
    if (!raw.token.isNull())
        appendHeaderText(value, raw.token);
    else
        value += raw.quoted;
}

// State shared by all parameters of one list.
struct ListDecoder
{
    Tarnel::Codec *codec = nullptr;
    QStringDecoder decoder;
    QByteArray &charset;

    // The first (or only) section of a value.
    void appendInitial(QString &value, const RawEntry &e)
    {
        const RawParameterValue &raw = *e.raw;
        if (!raw.quoted.isNull() && raw.quoted.contains(QLatin1String("=?"))) {
            // The scanner has decoded well-formed words already; going
            // through Latin-1 would destroy any character it produced
            // above U+00FF, so such a value is kept as it is.
            const bool latin1 = std::all_of(raw.quoted.cbegin(), raw.quoted.cend(),
                                            [](QChar c) { return c.unicode() < 0x100; });
            if (latin1) {
                value += Tarnel::decodeRFC2047String(raw.quoted.toLatin1(), &charset, QByteArray(),
                                                     Tarnel::NoOption);
                return;
            }
        } else if (e.extended) {
            decodeRFC2231Value(codec, decoder, false, value, raw.token, charset);
            return;
        } else if (raw.unquotedText && raw.token.contains("=?")) {
            // Encoded words in an unquoted value ("name==?utf-8?B?...?=").
            const QByteArray fallback = isUtf8OrAscii(raw.token)
                ? QByteArrayLiteral("UTF-8")
                : QByteArrayLiteral("windows-1252");
            value += Tarnel::decodeRFC2047String(raw.token, &charset, fallback, Tarnel::NoOption);
            return;
        }
        appendPlain(value, raw);
    }

    void appendContinuation(QString &value, const RawEntry &e)
    {
        if (e.extended)
            decodeRFC2231Value(codec, decoder, true, value, e.raw->token, charset);
        else
            appendPlain(value, *e.raw);
    }
};

// An empty, non-null text, so that a parameter with an empty value is
// still there.
QString emptyValue()
{
    return QString::fromLatin1(QByteArrayView(""));
}

void skipPastSemicolon(const char *&cursor, const char *end)
{
    const char *semicolon = static_cast<const char *>(memchr(cursor, ';', end - cursor));
    cursor = semicolon ? semicolon + 1 : end;
}

inline bool isValueBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// An unquoted value that is more than one token ("This is a test.txt",
// "----=_NextPart_000_0093", an encoded word) runs to the next ";", without
// the blanks at its end. Empty when there is nothing but blanks.
QByteArrayView unquotedText(const char *&cursor, const char *end)
{
    const char *start = cursor;
    const char *semicolon
        = cursor == end ? nullptr : static_cast<const char *>(memchr(cursor, ';', end - cursor));
    const char *stop = semicolon ? semicolon : end;
    cursor = stop;
    while (stop != start && isValueBlank(stop[-1]))
        --stop;
    return QByteArrayView(start, stop - start);
}

// Whether a further "attribute =" starts at cursor: then a ";" is missing
// between two parameters, and the token before it is a value of its own.
bool startsParameter(const char *cursor, const char *end, bool isCRLF)
{
    QByteArrayView attribute;
    if (!HeaderParsing::parseToken(cursor, end, attribute, false))
        return false;
    HeaderParsing::eatCFWS(cursor, end, isCRLF);
    return cursor != end && *cursor == '=';
}

} // namespace

namespace HeaderParsing {

namespace {

// Reads the value of the parameter key at cursor, which is not at the end.
// False when there is no value to keep; the cursor is then past the next ";".
// key loses its stars when its value cannot be an extended one.
bool readRawValue(const char *&cursor, const char *end, bool isCRLF, QByteArray &key,
                  RawParameterValue &value)
{
    if (*cursor == '"') {
        const char *quote = cursor++;
        if (!parseGenericQuotedString(cursor, end, value.quoted, isCRLF)) {
            cursor = quote;
            skipPastSemicolon(cursor, end);
            return false;
        }
        if (key.endsWith('*')) {
            // Writers quote extended values too ("iso-8859-1''Fr%F6sche"):
            // such a value is decoded as its star says.
            const QByteArrayView inner(quote + 1, cursor - 1 - (quote + 1));
            if (inner.contains('\'') || inner.contains('%')) {
                value.token = inner;
                value.quoted = QString();
            } else {
                QUELM_TOKENIZER_WARNING << "attribute ends with \"*\", but value is a "
                                           "quoted-string!Chopping away \"*\".";
                while (key.endsWith('*'))
                    key.chop(1);
            }
        }
        if (value.token.isNull() && value.quoted.isNull())
            value.quoted = emptyValue();
        return true;
    }
    const char *start = cursor;
    const bool isToken = parseToken(cursor, end, value.token, true);
    const char *afterToken = cursor;
    eatCFWS(cursor, end, isCRLF);
    if (isToken && (cursor == end || *cursor == ';' || startsParameter(cursor, end, isCRLF))) {
        cursor = afterToken;
        return true;
    }
    cursor = start;
    value.token = unquotedText(cursor, end);
    value.unquotedText = true;
    if (value.token.isEmpty()) {
        skipPastSemicolon(cursor, end);
        return false;
    }
    return true;
}

// The first phase of reading a list: the raw values, keyed by the
// lower-cased attribute with its RFC 2231 markers. False at an attribute
// that cannot be read.
bool collectRawValues(const char *&cursor, const char *end, bool isCRLF,
                      QMap<QByteArray, RawParameterValue> &rawValues)
{
    while (cursor != end) {
        eatCFWS(cursor, end, isCRLF);
        if (cursor == end)
            break;
        if (*cursor == ';') {
            ++cursor;
            continue;
        }

        QByteArrayView attribute;
        if (!parseToken(cursor, end, attribute, false))
            return false;
        eatCFWS(cursor, end, isCRLF);
        if (cursor == end || *cursor != '=')
            return false;
        ++cursor;
        eatCFWS(cursor, end, isCRLF);

        QByteArray key = attribute.toByteArray().toLower();
        RawParameterValue value;
        if (cursor == end) {
            if (key.endsWith('*')) {
                QUELM_TOKENIZER_WARNING << "attribute ends with \"*\", but value is "
                                           "empty!Chopping away \"*\".";
                while (key.endsWith('*'))
                    key.chop(1);
            }
            rawValues.insert(key, value);
            break;
        }
        if (!readRawValue(cursor, end, isCRLF, key, value))
            continue;
        rawValues.insert(key, value);

        eatCFWS(cursor, end, isCRLF);
        if (cursor == end)
            break;
        if (*cursor == ';')
            ++cursor;
    }
    return true;
}

// The second phase: the values assembled into result. Sections of a
// continued value (those of a name that has a section 0) are joined in
// numeric order; any other attribute is a parameter of its own.
void assembleValues(const QMap<QByteArray, RawParameterValue> &rawValues, ParameterMap &result,
                    QByteArray &charset)
{
    std::vector<RawEntry> entries;
    entries.reserve(rawValues.size());
    for (auto it = rawValues.cbegin(); it != rawValues.cend(); ++it)
        entries.push_back(splitAttribute(it.key(), &it.value()));

    std::vector<RawEntry *> sections;
    for (RawEntry &e : entries) {
        if (!e.section.isEmpty())
            sections.push_back(&e);
    }
    // Grouped by name, in section order; equal numbers keep their key order.
    std::stable_sort(sections.begin(), sections.end(), [](const RawEntry *a, const RawEntry *b) {
        const int c = a->base.compare(b->base);
        return c != 0 ? c < 0 : sectionLess(a->section, b->section);
    });
    struct Group
    {
        qsizetype begin, end; // the range in sections
        bool done;
    };
    std::vector<Group> groups;
    for (qsizetype i = 0, n = qsizetype(sections.size()); i < n;) {
        qsizetype j = i + 1;
        while (j < n && sections[j]->base == sections[i]->base)
            ++j;
        if (sections[i]->section == "0") {
            for (qsizetype k = i; k < j; ++k)
                sections[k]->group = qsizetype(groups.size());
            groups.push_back({ i, j, false });
        }
        i = j;
    }

    ListDecoder decoder { nullptr, QStringDecoder(), charset };
    for (const RawEntry &e : entries) {
        QString value = emptyValue();
        QByteArrayView name;
        if (e.group >= 0) {
            Group &group = groups[e.group];
            if (group.done)
                continue;
            group.done = true;
            decoder.appendInitial(value, *sections[group.begin]);
            for (qsizetype k = group.begin + 1; k < group.end; ++k)
                decoder.appendContinuation(value, *sections[k]);
            name = e.base;
        } else {
            name = e.name;
            // "*" alone names nothing, and could not be written back.
            if (name.isEmpty())
                continue;
            decoder.appendInitial(value, e);
        }
        Tarnel::replaceLoneSurrogates(value);
        const auto it = result.find(name);
        if (it != result.end())
            it->second = value;
        else
            result.emplace(name.toByteArray(), value);
    }
}

} // namespace

bool parseParameterList(const char *&cursor, const char *end, ParameterMap &result,
                        QByteArray &charset, bool isCRLF)
{
    QMap<QByteArray, RawParameterValue> rawValues;
    if (!collectRawValues(cursor, end, isCRLF, rawValues))
        return false;
    assembleValues(rawValues, result, charset);
    return true;
}

} // namespace HeaderParsing

void decodeRFC2231Value(Tarnel::Codec *&codec, QStringDecoder &decoder, bool isContinuation,
                        QString &value, QByteArrayView source, QByteArray &charset)
{
    QByteArrayView text = source;
    if (!isContinuation) {
        const qsizetype first = source.indexOf('\'');
        if (first < 0) {
            QUELM_TOKENIZER_WARNING << "No charset in extended-initial-value.Assuming "
                                       "\"iso-8859-1\".";
            value += QString::fromLatin1(source);
            return;
        }
        charset = source.first(first).toByteArray();
        const qsizetype second = source.indexOf('\'', first + 1);
        if (second < 0) {
            QUELM_TOKENIZER_WARNING << "No language in extended-initial-value.Trying to recover.";
            text = source.sliced(first + 1);
        } else {
            text = source.sliced(second + 1);
        }
        decoder = QStringDecoder(charset.constData());
        if (!decoder.isValid())
            QUELM_TOKENIZER_WARNING
                << QByteArray("unknown Charset: \"" + charset + '"').constData();
    }

    if (!codec)
        codec = Tarnel::Codec::codecForName("x-quelm-rfc2231");
    if (!decoder.isValid() || !codec) {
        value += QString::fromLatin1(text);
        return;
    }

    QByteArray bytes;
    if (!Tarnel::decodeAll(*codec, text, bytes)) {
        QUELM_TOKENIZER_WARNING << codec->name() << "codec lies about its maxDecodedSizeFor()"
                                << "\nresult may be truncated";
    }
    value += decoder.decode(bytes);
}

namespace {

// Bytes written as %XX in an extended value: every byte that cannot stand in
// a token (the tspecials, space, controls and 8-bit bytes), "." and "%".
// Controls are escaped so that no value can break the header line.
bool needsPercentEncoding(uchar c)
{
    return !HeaderParsing::tokenChars.contains(c) || c == '.' || c == '%';
}

char16_t unit(char c)
{
    return uchar(c);
}
char16_t unit(QChar c)
{
    return c.unicode();
}

template<typename Text, typename Char>
void quoteSpecialsImpl(Text &text, bool force, Char quote, Char backslash)
{
    bool needsQuotes = force;
    qsizetype escapes = 0;
    for (const auto c : std::as_const(text)) {
        needsQuotes = needsQuotes || HeaderParsing::addressSpecials.contains(unit(c));
        if (c == quote || c == backslash)
            ++escapes;
    }
    if (escapes) {
        Text escaped;
        escaped.reserve(text.size() + escapes + 2);
        for (const auto c : std::as_const(text)) {
            if (c == quote || c == backslash)
                escaped += backslash;
            escaped += c;
        }
        text = escaped;
    }
    if (needsQuotes) {
        text.prepend(quote);
        text.append(quote);
    }
}

} // namespace

QByteArray encodeRFC2231String(QStringView value, const QByteArray &charset)
{
    if (value.isEmpty())
        return QByteArray();

    // Text the charset cannot carry, or a charset nobody can convert or
    // name, would not read back: such values go out in UTF-8, labelled so.
    QByteArray bytes;
    QByteArray label = charset;
    // The label must also read back as the charset name: a token without
    // "'", "*" or "%".
    const bool nameable
        = !charset.isEmpty() && std::none_of(charset.cbegin(), charset.cend(), [](char c) {
              return needsPercentEncoding(uchar(c)) || c == '\'' || c == '*';
          });
    bool encoded = false;
    QStringEncoder encoder(charset.constData());
    if (nameable && encoder.isValid()) {
        bytes = encoder.encode(value);
        // Stateful charsets may hold back the end of the text; only bytes
        // that decode to the value itself will do.
        QStringDecoder check(charset.constData());
        encoded = !encoder.hasError() && QString(check.decode(bytes)) == value;
    }
    if (!encoded) {
        bytes = value.toUtf8();
        label = QByteArrayLiteral("UTF-8");
    }
    // Always labelled, even when the bytes happen to be plain ASCII:
    // unlabelled bytes would read back as Latin-1. A NUL goes out as %00
    // like every control character.
    QByteArray result;
    result.reserve(label.size() + 2 + 3 * bytes.size());
    result += label;
    result += "''";
    for (const char ch : std::as_const(bytes)) {
        const uchar c = uchar(ch);
        if (needsPercentEncoding(c)) {
            result += '%';
            result += Tarnel::hexDigits[c >> 4];
            result += Tarnel::hexDigits[c & 0xF];
        } else {
            result += ch;
        }
    }
    return result;
}

namespace {

// A parameter on a line of its own (after the folding blank, with the ";")
// stays within the recommended 78 characters.
constexpr qsizetype MaxParameterLength = 76;

// Where an extended value may be cut: not inside a "%XX" escape and, for
// UTF-8, not inside a character.
bool isSectionStart(const QByteArray &encoded, qsizetype i, bool utf8)
{
    if (encoded.at(i) != '%')
        return i == 0 || (encoded.at(i - 1) != '%' && (i < 2 || encoded.at(i - 2) != '%'));
    if (!utf8 || i + 2 >= encoded.size())
        return true;
    const char hi = encoded.at(i + 1);
    // A continuation byte is 0x80-0xBF: "%8", "%9", "%A" or "%B".
    return !(hi == '8' || hi == '9' || hi == 'A' || hi == 'B');
}

} // namespace

std::set<QByteArrayView, ParameterNameLess> namesWrittenWhole(const ParameterMap &map)
{
    std::set<QByteArrayView, ParameterNameLess> names;
    QByteArray sectionKey;
    for (const auto &entry : map) {
        const QByteArray &name = entry.first;
        const RawEntry e = splitAttribute(name, nullptr);
        if (!e.section.isEmpty())
            names.insert(e.base);
        // The first section's attribute must read back as a section of this
        // very name.
        sectionKey = name;
        sectionKey += "*0";
        const RawEntry first = splitAttribute(sectionKey, nullptr);
        if (first.section != "0" || first.base != QByteArrayView(name))
            names.insert(name);
    }
    return names;
}

void appendParameter(QByteArray &out, QByteArrayView name, QStringView value, bool extended,
                     const QByteArray &charset, bool whole)
{
    QByteArray single;
    if (extended) {
        single = encodeRFC2231String(value, charset);
    } else {
        single = value.toLatin1();
        quoteSpecials(single, true);
    }
    // An empty value has no sections to write.
    if (whole || value.isEmpty() || name.size() + 2 + single.size() <= MaxParameterLength) {
        out += name;
        out += extended ? "*=" : "=";
        out += single;
        return;
    }

    qsizetype section = 0;
    const auto beginSection = [&] {
        if (section > 0)
            out += "; ";
        out += name;
        out += '*';
        out += QByteArray::number(section++);
        out += extended ? "*=" : "=";
    };
    if (extended) {
        // The charset label stays in the first section.
        const bool utf8 = single.startsWith("UTF-8''");
        const qsizetype labelEnd = single.indexOf("''") + 2;
        qsizetype pos = 0;
        while (pos < single.size()) {
            beginSection();
            const qsizetype room = qMax<qsizetype>(
                3, MaxParameterLength - name.size() - 5 - QByteArray::number(section).size());
            const qsizetype minCut = pos == 0 ? labelEnd + 1 : pos + 1;
            qsizetype cut = qMin(single.size(), qMax(minCut, pos + room));
            while (cut < single.size() && cut > minCut && !isSectionStart(single, cut, utf8))
                --cut;
            // No place to cut within the room (a section would have to end
            // inside an escape): take the whole escape.
            if (cut < single.size() && !isSectionStart(single, cut, utf8)) {
                cut = minCut;
                while (cut < single.size() && !isSectionStart(single, cut, utf8))
                    ++cut;
            }
            out += QByteArrayView(single).sliced(pos, cut - pos);
            pos = cut;
        }
        return;
    }
    // Quoted sections, cut between characters (never between a backslash
    // and the character it escapes).
    qsizetype pos = 0;
    while (pos < value.size()) {
        beginSection();
        const qsizetype room = qMax<qsizetype>(
            1, MaxParameterLength - name.size() - 6 - QByteArray::number(section).size());
        QByteArray piece;
        while (pos < value.size()) {
            const char c = char(value.at(pos).unicode());
            const qsizetype n = c == '"' || c == '\\' ? 2 : 1;
            if (!piece.isEmpty() && piece.size() + n > room)
                break;
            if (n == 2)
                piece += '\\';
            piece += c;
            ++pos;
        }
        out += '"';
        out += piece;
        out += '"';
    }
}

void quoteSpecials(QByteArray &text, bool force)
{
    quoteSpecialsImpl(text, force, '"', '\\');
}

void quoteSpecials(QString &text, bool force)
{
    quoteSpecialsImpl(text, force, QChar(u'"'), QChar(u'\\'));
}

} // namespace Quelm
