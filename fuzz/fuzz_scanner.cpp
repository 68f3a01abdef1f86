// Walks the input with every lexical scanner function in turn, as a header
// parser would, checking that no cursor leaves its range.
#include "headerparsing_p.h"

#include <QLoggingCategory>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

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

// Each line (with its folded continuations) is walked as one field.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QLoggingCategory::setFilterRules(QStringLiteral("quelm.mime.debug=false"));
    const char *const text = reinterpret_cast<const char *>(data);
    const bool isCRLF = size && (data[0] & 1);
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        const bool folded = i + 1 < size && (text[i + 1] == ' ' || text[i + 1] == '\t');
        if (text[i] == '\n' && !folded) {
            walk(text + start, i - start, isCRLF);
            start = i + 1;
        }
    }
    walk(text + start, size - start, isCRLF);
    return 0;
}
