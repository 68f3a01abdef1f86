#ifndef QUELM_FUZZING_H
#define QUELM_FUZZING_H

#include <QByteArrayView>

// The work of each fuzz target, shared by the libFuzzer and replay builds.
namespace QuelmFuzz {

// Every header class (and a generic one): read the bytes, write them in both
// forms, read the wire form back; plus the exported address parsers and the
// mailbox readers.
void headers(QByteArrayView data);
// Every lexical scanner function over each field of the input.
void scanner(QByteArrayView data);

// Content-Type, Content-Disposition, Content-Transfer-Encoding and a bare
// parameter list: what each writes must read back as the same values.
void mimeHeaders(QByteArrayView data);

// Each field of the input as an address list and as a mailbox, then written:
// no cursor leaves its range, no wire form holds a raw line break.
void addresses(QByteArrayView data);

// The input as a whole message: parsed, every leaf decoded, assembled (the
// heads must read back field for field), written and parsed again; the round
// trip must keep the tree (types, dispositions, file names, decoded leaves)
// and a second writing must equal the first byte for byte; and parsed
// frozen, where an input with a blank line must be written back byte for byte.
void message(QByteArrayView data);

} // namespace QuelmFuzz

#endif // QUELM_FUZZING_H
