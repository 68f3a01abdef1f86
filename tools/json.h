// A small writer of compact JSON, members in the order they are written.
#ifndef QUELM_TOOL_JSON_H
#define QUELM_TOOL_JSON_H

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace QuelmTool {

class JsonWriter
{
public:
    JsonWriter &beginObject();
    JsonWriter &endObject();
    JsonWriter &beginArray();
    JsonWriter &endArray();
    // The name of the next member of an object.
    JsonWriter &key(const char *name);
    JsonWriter &value(QStringView s);
    JsonWriter &value(const QString &s) { return value(QStringView(s)); }
    JsonWriter &value(qint64 n);
    JsonWriter &value(bool b);
    JsonWriter &null();
    // Shorthands for a member.
    template<typename T> JsonWriter &member(const char *name, const T &v)
    {
        key(name);
        return value(v);
    }

    const QByteArray &data() const { return m_out; }

    // s as a JSON string, quotes included. Control characters, DEL, the C1
    // controls, format characters (the bidirectional overrides among them)
    // and the line and paragraph separators are escaped, so the text is safe
    // on a terminal and in JavaScript as well.
    static void appendString(QByteArray &out, QStringView s);

private:
    void separate();

    QByteArray m_out;
    bool m_first = true;
};

} // namespace QuelmTool

#endif // QUELM_TOOL_JSON_H
