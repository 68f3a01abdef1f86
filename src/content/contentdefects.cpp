// What parsing tolerated, reported on request.

#include "content.h"
#include "content_p.h"

#include "encodedwords_p.h"
#include "headerbase.h"
#include "headerblock_p.h"

#include <algorithm>
#include <memory>

namespace Quelm {

// Works out a node's defects on request instead of keeping a finished list. defects() joins the
// state flags parsing left, a fresh walk over the head that tries to read its fields again, and
// the body defects recorded while parsing. It covers this node alone and does not descend into
// sub-contents. kindName() gives a fixed text for a kind, and an empty array for a value outside
// the enumeration.
QByteArray ContentDefect::kindName(Kind kind)
{
    switch (kind) {
    case MissingBlankLine:
        return QByteArrayLiteral("missing-blank-line");
    case MissingHead:
        return QByteArrayLiteral("missing-head");
    case HeaderWithoutColon:
        return QByteArrayLiteral("header-without-colon");
    case BoundaryNeverClosed:
        return QByteArrayLiteral("boundary-never-closed");
    case BadEncodedWord:
        return QByteArrayLiteral("bad-encoded-word");
    case UnparsableField:
        return QByteArrayLiteral("unparsable-field");
    case NestingLimitReached:
        return QByteArrayLiteral("nesting-limit-reached");
    case OutOfMemory:
        return QByteArrayLiteral("out-of-memory");
    }
    return QByteArray();
}

namespace {

// Whether an "=?" in value starts no encoded word that reads.
bool hasBadEncodedWord(QByteArrayView value)
{
    const char *const end = value.data() + value.size();
    for (qsizetype at = value.indexOf("=?"); at >= 0; at = value.indexOf("=?", at + 2)) {
        const char *cursor = value.data() + at + 1;
        QString decoded;
        if (!HeaderParsing::parseEncodedWord(cursor, end, decoded))
            return true;
        // The loop adds 2 before searching again, so this resumes exactly at the cursor: a word
        // ending at 13 sets at to 11, and the next search starts at 13.
        at = cursor - value.data() - 2;
    }
    return false;
}

} // namespace

QList<ContentDefect> Content::defects() const
{
    const ContentPrivate *d = ContentPrivate::get(this);
    QList<ContentDefect> result;
    // Reported alone: parse() drops the headers and contents when memory runs out, so there is
    // nothing left to examine.
    if (d->setContentOutOfMemory || d->parseOutOfMemory) {
        result.append({ ContentDefect::OutOfMemory, d->entityOffset, {} });
        return result;
    }
    if (d->headSplit == HeadSplit::NoHead)
        result.append({ ContentDefect::MissingHead, d->entityOffset, {} });

    // One walk over the head's lines; a head read with CR LF had one more
    // byte per line before each offset.
    const QByteArray head = d->lfHead();
    const char *const data = head.constData();
    const qsizetype size = head.size();
    qsizetype line = 0; // lines before lineStart
    // Starts at -1 so that a colonless line at position 0 already counts as outside a field.
    qsizetype insideUntil = -1; // the lines of the last field's value end here
    FieldSpan span;
    bool haveField = nextField(size, data, 0, span);
    for (qsizetype lineStart = 0; lineStart < size; ++line) {
        const qsizetype lf = head.indexOf('\n', lineStart);
        const qsizetype lineEnd = lf < 0 ? size : lf;
        // With CR LF, "A: 1\nB: 2" has its second line at 5 here but at 6 in the input; line is 1
        // there.
        const qsizetype offset = d->entityOffset + lineStart + (d->headCrlf ? line : 0);
        if (haveField && span.begin == lineStart) {
            QByteArray cleaned;
            const QByteArrayView name = fieldName(data, span, cleaned);
            const QByteArrayView raw(data + span.valueBegin, span.valueEnd - span.valueBegin);
            const QByteArray value
                = span.folded ? unfoldValue(raw.data(), raw.size()) : raw.toByteArray();
            if (hasBadEncodedWord(value))
                result.append({ ContentDefect::BadEncodedWord, offset, name.toByteArray() });
            std::unique_ptr<Headers::Base> h(name.isEmpty() ? nullptr
                                                            : Headers::createHeader(name));
            // Null for a nameless field, one the factory does not know or an unstructured one;
            // none of these is test-parsed.
            if (auto *structured = dynamic_cast<Headers::Generics::Structured *>(h.get())) {
                const char *cursor = value.constData();
                if (!structured->parse(cursor, cursor + value.size(), false))
                    result.append({ ContentDefect::UnparsableField, offset, name.toByteArray() });
            }
            // Saved before nextField() overwrites span; folded lines start below this position and
            // so are not reported.
            insideUntil = span.valueEnd;
            haveField = span.valueEnd + 1 < size && nextField(size, data, span.valueEnd + 1, span);
        } else if (lineStart > insideUntil && lineEnd > lineStart) {
            // Not a field's line, nor one of its continuation lines: the walk
            // skips it.
            result.append({ ContentDefect::HeaderWithoutColon, offset, {} });
        }
        lineStart = lineEnd + 1;
    }

    if (d->headSplit == HeadSplit::NoBlankLine)
        result.append({ ContentDefect::MissingBlankLine, d->entityOffset + d->bodyOffset, {} });
    // Recorded by the last parse, such as an unclosed boundary; parseNode() clears them before
    // reading again.
    result += d->rare().bodyDefects;
    return result;
}

} // namespace Quelm
