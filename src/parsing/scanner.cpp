// The lexical layer of header field parsing: white space and comments, atoms,
// tokens, quoted strings (and the comment parts and domain literals that share
// their reader), phrases and dot-atoms.

#include "charclasses_p.h"
#include "encodedwords_p.h"
#include "headertext_p.h"
#include "logging_p.h"
#include "scanner_p.h"

#include <QLatin1StringView>

namespace Quelm {
namespace HeaderParsing {

namespace {

inline bool isWhiteSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

inline bool isBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

void warnPrematureEnd()
{
    QUELM_TOKENIZER_WARNING << "Premature end of GenericQuotedString";
}

void warn8BitInString(char ch)
{
    QUELM_TOKENIZER_WARNING << "8Bit character '" << ch << "'";
}

} // namespace

bool parseAtom(const char *&cursor, const char *end, QByteArrayView &result, bool allow8Bit)
{
    const char *start = cursor;
    while (cursor != end) {
        const uchar ch = uchar(*cursor);
        if (ch >= 0x80) {
            if (!allow8Bit)
                break;
            QUELM_TOKENIZER_WARNING << "8Bit character '" << int(qint8(ch)) << "'";
        } else if (!atomChars.contains(ch)) {
            break;
        }
        ++cursor;
    }
    result = QByteArrayView(start, cursor - start);
    return cursor != start;
}

bool parseToken(const char *&cursor, const char *end, QByteArrayView &result, bool allowSlash)
{
    const CharClass &chars = allowSlash ? tokenCharsWithSlash : tokenChars;
    const char *start = cursor;
    while (cursor != end && chars.contains(uchar(*cursor)))
        ++cursor;
    result = QByteArrayView(start, cursor - start);
    return cursor != start;
}

void eatCFWS(const char *&cursor, const char *end, bool isCRLF)
{
    QString unused; // stays empty: comments are skipped without keeping text
    while (cursor != end) {
        const char ch = *cursor;
        if (isWhiteSpace(ch)) {
            ++cursor;
        } else if (ch == '(') {
            const char *open = cursor;
            ++cursor;
            if (!parseComment(cursor, end, unused, isCRLF, false)) {
                cursor = open;
                return;
            }
        } else {
            return;
        }
    }
}

namespace {

// A line break inside a quoted string, comment or domain literal, its CR or
// LF (ch) already read: a folding one leaves its blank, any other is kept
// with a warning. False when the text ends inside it.
bool readLineBreak(char ch, const char *&cursor, const char *end, QString *out, bool isCRLF)
{
    const auto append = [out](auto text) {
        if (out)
            out->append(text);
    };
    if (cursor == end) {
        warnPrematureEnd();
        return false;
    }
    if (ch == '\n') {
        if (!isCRLF && isBlank(*cursor)) {
            append(QLatin1Char(*cursor));
            ++cursor;
        } else {
            QUELM_TOKENIZER_WARNING << "Lonely LF character";
            append(QLatin1Char('\n'));
        }
        return true;
    }
    if (*cursor != '\n') {
        QUELM_TOKENIZER_WARNING << "Lonely CR character";
        append(QLatin1Char('\r'));
        return true;
    }
    ++cursor;
    if (cursor == end) {
        warnPrematureEnd();
        return false;
    }
    if (isBlank(*cursor)) {
        append(QLatin1Char(*cursor));
        ++cursor;
    } else {
        QUELM_TOKENIZER_WARNING << "Non-folding CRLF";
        append(QLatin1StringView("\r\n"));
    }
    return true;
}

// The reader behind quoted strings, comment parts and domain literals. With a
// null out the text is only walked over, not collected, so skipping comments
// allocates nothing.
bool readDelimited(const char *&cursor, const char *end, QString *out, bool isCRLF, char openChar,
                   char closeChar)
{
    const auto append = [out](auto text) {
        if (out)
            out->append(text);
    };
    while (cursor != end) {
        // Ordinary bytes are appended as one run.
        const char *run = cursor;
        for (; cursor != end; ++cursor) {
            const char ch = *cursor;
            if (ch == openChar || ch == closeChar || ch == '\\' || ch == '\r' || ch == '\n'
                || ch == '=')
                break;
            if (uchar(ch) >= 0x80)
                warn8BitInString(ch);
        }
        if (out && cursor != run)
            appendHeaderText(*out, QByteArrayView(run, cursor - run));
        if (cursor == end)
            return false;

        const char ch = *cursor++;
        if (ch == closeChar || ch == openChar)
            return true;

        switch (ch) {
        case '\\':
            if (cursor == end) {
                warnPrematureEnd();
                return false;
            }
            if (uchar(*cursor) >= 0x80)
                warn8BitInString(*cursor);
            append(QLatin1Char(*cursor));
            ++cursor;
            break;
        case '\r':
        case '\n':
            if (!readLineBreak(ch, cursor, end, out, isCRLF))
                return false;
            break;
        case '=':
            if (cursor == end)
                return false;
            if (*cursor == '?') {
                const char *question = cursor;
                QString word;
                if (parseEncodedWord(cursor, end, word)) {
                    if (out)
                        out->append(word);
                    // Two encoded words separated by a single space join up.
                    if (end - cursor >= 3 && cursor[0] == ' ' && cursor[1] == '='
                        && cursor[2] == '?')
                        ++cursor;
                    break;
                }
                cursor = question;
            }
            append(QLatin1Char('='));
            break;
        }
    }
    return false;
}

} // namespace

bool parseGenericQuotedString(const char *&cursor, const char *end, QString &result, bool isCRLF,
                              char openChar, char closeChar)
{
    return readDelimited(cursor, end, &result, isCRLF, openChar, closeChar);
}

bool parseComment(const char *&cursor, const char *end, QString &result, bool isCRLF, bool keepText)
{
    // Nesting is counted, not recursed into, so any depth costs one pass.
    const char *const start = cursor;
    const char *afterLastClose = nullptr;
    qsizetype depth = 1;
    QString pending;
    QString part;
    while (depth > 0) {
        part.clear();
        if (!readDelimited(cursor, end, keepText ? &part : nullptr, isCRLF, '(', ')')) {
            cursor = afterLastClose ? afterLastClose : start;
            return false;
        }
        if (cursor[-1] == '(') {
            if (keepText) {
                pending.append(part);
                pending.append(QLatin1Char('('));
            }
            ++depth;
        } else {
            if (keepText) {
                result.append(pending);
                result.append(part);
                if (depth >= 2)
                    result.append(QLatin1Char(')'));
                pending.clear();
            }
            afterLastClose = cursor;
            --depth;
        }
    }
    return true;
}

namespace {

// The words of a phrase as they are read into result: every word after the
// first is preceded by one space, except that adjacent encoded words join.
struct PhraseWords
{
    QString &result;
    bool hasWord = false;
    bool lastWasEncodedWord = false;

    // Starts a word other than an encoded word.
    void beginWord()
    {
        if (hasWord)
            result.append(QLatin1Char(' '));
        hasWord = true;
        lastWasEncodedWord = false;
    }

    void addEncodedWord(const QString &word)
    {
        if (hasWord && !lastWasEncodedWord)
            result.append(QLatin1Char(' '));
        hasWord = true;
        result.append(word);
        lastWasEncodedWord = true;
    }
};

// An encoded word at cursor into word; the cursor stays where it was when
// there is none.
bool readEncodedWordAt(const char *&cursor, const char *end, QString &word)
{
    if (*cursor != '=')
        return false;
    const char *equals = cursor++;
    word.clear();
    if (parseEncodedWord(cursor, end, word))
        return true;
    cursor = equals;
    return false;
}

} // namespace

bool parsePhrase(const char *&cursor, const char *end, QString &result, bool isCRLF)
{
    PhraseWords words { result };
    const char *afterLastPiece = cursor;
    QString piece;

    if (cursor == end)
        return false;

    while (cursor != end) {
        const char ch = *cursor;
        bool ok = true;
        if (ch == '"') {
            ++cursor;
            piece.clear();
            if (!parseGenericQuotedString(cursor, end, piece, isCRLF, '"', '"')) {
                if (!words.hasWord)
                    return false;
                result.append(QLatin1Char(' '));
                result.append(piece);
                return true;
            }
            words.beginWord();
            result.append(piece);
            afterLastPiece = cursor;
        } else if (ch == '(') {
            ++cursor;
            piece.clear();
            ok = parseComment(cursor, end, piece, isCRLF, false);
            if (ok) {
                words.lastWasEncodedWord = false;
                afterLastPiece = cursor;
            }
        } else if (ch == '.') {
            if (!words.hasWord)
                return false;
            ++cursor;
            // The next word brings its own space, so "S. Borenstein" keeps one.
            result.append(QLatin1Char('.'));
            afterLastPiece = cursor;
        } else if (readEncodedWordAt(cursor, end, piece)) {
            words.addEncodedWord(piece);
            afterLastPiece = cursor;
        } else {
            QByteArrayView atom;
            ok = parseAtom(cursor, end, atom, true);
            if (ok) {
                words.beginWord();
                appendHeaderText(result, atom);
                afterLastPiece = cursor;
            }
        }

        if (!ok) {
            if (!words.hasWord)
                return false;
            cursor = afterLastPiece;
            return true;
        }
        while (cursor != end && isWhiteSpace(*cursor))
            ++cursor;
    }
    return words.hasWord;
}

bool parseDotAtom(const char *&cursor, const char *end, QByteArrayView &result, bool isCRLF,
                  bool allow8Bit)
{
    eatCFWS(cursor, end, isCRLF);
    const char *start = cursor;
    QByteArrayView atom;
    if (!parseAtom(cursor, end, atom, allow8Bit)) {
        result = atom;
        return false;
    }
    while (end - cursor >= 2 && cursor[0] == '.'
           && (atomChars.contains(uchar(cursor[1])) || (allow8Bit && uchar(cursor[1]) >= 0x80))) {
        ++cursor;
        parseAtom(cursor, end, atom, allow8Bit);
    }
    result = QByteArrayView(start, cursor - start);
    return true;
}

} // namespace HeaderParsing
} // namespace Quelm
