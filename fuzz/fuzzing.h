#ifndef QUELM_FUZZING_H
#define QUELM_FUZZING_H

#include <QByteArrayView>

// The work of each fuzz target, shared by the libFuzzer and replay builds.
namespace QuelmFuzz {

// Every header class (and a generic one): read the bytes, write them in both
// forms, read the wire form back; plus the exported address parsers.
void headers(QByteArrayView data);
// Every lexical scanner function over each field of the input.
void scanner(QByteArrayView data);

// Content-Type, Content-Disposition, Content-Transfer-Encoding and a bare
// parameter list: what each writes must read back as the same values.
void mimeHeaders(QByteArrayView data);

} // namespace QuelmFuzz

#endif // QUELM_FUZZING_H
