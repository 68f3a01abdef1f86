/*
 * Builds compact JSON by appending to one byte buffer, m_out. Keys, values and opening brackets
 * first go through separate(), which writes a comma unless m_first says that nothing precedes them
 * at this level. Opening brackets and key() set m_first and closing brackets clear it, so one flag
 * serves nesting of any depth. Nothing checks that begin and end calls pair up or that a member's
 * value has a key; the caller keeps that order.
 */
#include "json.h"

namespace QuelmTool {

void JsonWriter::separate()
{
    if (!m_first)
        m_out += ',';
    m_first = false;
}

JsonWriter &JsonWriter::beginObject()
{
    separate();
    m_out += '{';
    m_first = true;
    return *this;
}

JsonWriter &JsonWriter::endObject()
{
    m_out += '}';
    // The closed object is itself an item of what encloses it, so whatever follows needs a comma.
    m_first = false;
    return *this;
}

JsonWriter &JsonWriter::beginArray()
{
    separate();
    m_out += '[';
    m_first = true;
    return *this;
}

JsonWriter &JsonWriter::endArray()
{
    m_out += ']';
    m_first = false;
    return *this;
}

JsonWriter &JsonWriter::key(const char *name)
{
    separate();
    appendString(m_out, QString::fromLatin1(name));
    m_out += ':';
    m_first = true; // the value follows without a comma
    return *this;
}

JsonWriter &JsonWriter::value(QStringView s)
{
    separate();
    appendString(m_out, s);
    return *this;
}

JsonWriter &JsonWriter::value(qint64 n)
{
    separate();
    m_out += QByteArray::number(n);
    return *this;
}

JsonWriter &JsonWriter::value(bool b)
{
    separate();
    m_out += b ? "true" : "false";
    return *this;
}

JsonWriter &JsonWriter::null()
{
    separate();
    m_out += "null";
    return *this;
}

void JsonWriter::appendString(QByteArray &out, QStringView s)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    // Runs are converted whole, and only at escaped characters are they cut, so toUtf8() sees both
    // halves of a surrogate pair together.
    qsizetype plain = 0; // start of the run that needs no escape
    auto flush = [&](qsizetype end) {
        if (end > plain)
            out += s.sliced(plain, end - plain).toUtf8();
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s[i].unicode();
        const char *escape = nullptr;
        switch (u) {
        case '"':
            escape = "\\\"";
            break;
        case '\\':
            escape = "\\\\";
            break;
        case '\n':
            escape = "\\n";
            break;
        case '\r':
            escape = "\\r";
            break;
        case '\t':
            escape = "\\t";
            break;
        default:
            break;
        }
        const bool control = u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0x2028 || u == 0x2029
            || (u > 0xa0 && s[i].category() == QChar::Other_Format);
        if (!escape && !control)
            continue;
        flush(i);
        if (escape) {
            out += escape;
        } else {
            const char code[] = {
                '\\',        'u', hex[(u >> 12) & 0xf], hex[(u >> 8) & 0xf], hex[(u >> 4) & 0xf],
                hex[u & 0xf]
            };
            out.append(code, sizeof code);
        }
        plain = i + 1;
    }
    flush(s.size());
    out += '"';
}

} // namespace QuelmTool
