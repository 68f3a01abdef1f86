/*
 * Passes each fuzzer input, uncopied, to the MIME header round-trip checks.
 */
#include "fuzzing.h"
extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    QuelmFuzz::mimeHeaders(QByteArrayView(data, qsizetype(size)));
    return 0;
}
