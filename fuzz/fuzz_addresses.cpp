// Reads each line of the input (with its folded continuations) as an address
// list and as a single mailbox, then writes what was read: no cursor may
// leave its range, and no wire form may contain a raw line break.
#include "addressheaders.h"
#include "addressparsing.h"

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

void checkWireForm(const QByteArray &bytes)
{
    check(!bytes.contains('\n') && !bytes.contains('\r'));
}

// One field's worth of bytes, in a block of exactly its size.
void readField(const char *data, size_t size, bool isCRLF)
{
    using namespace Quelm;
    const std::unique_ptr<char[]> copy(new char[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), data, size);
    const char *const begin = copy.get();
    const char *const end = begin + size;

    QList<Types::Address> list;
    const char *cursor = begin;
    const bool ok = HeaderParsing::parseAddressList(cursor, end, list, isCRLF);
    check(cursor >= begin && cursor <= end);
    check(!ok || cursor == end);

    Types::Mailbox mailbox;
    cursor = begin;
    HeaderParsing::parseMailbox(cursor, end, mailbox, isCRLF);
    check(cursor >= begin && cursor <= end);
    checkWireForm(mailbox.as7BitString("utf-8"));

    Headers::To to;
    to.setAddressList(list);
    const QByteArray written = to.as7BitString(false);
    checkWireForm(written);
    Headers::To back;
    back.from7BitString(written);
    (void)back.asUnicodeString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QLoggingCategory::setFilterRules(QStringLiteral("quelm.mime.debug=false"));
    const char *const text = reinterpret_cast<const char *>(data);
    const bool isCRLF = size && (data[0] & 1);
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        const bool folded = i + 1 < size && (text[i + 1] == ' ' || text[i + 1] == '\t');
        if (text[i] == '\n' && !folded) {
            readField(text + start, i - start, isCRLF);
            start = i + 1;
        }
    }
    readField(text + start, size - start, isCRLF);
    return 0;
}
