// Reads the input as the value of each MIME header, writes it back and reads
// that again: the written form must carry the same MIME type, encoding and
// parameters (names and decoded values).
#include "mimeheaders_p.h"

#include <QLoggingCategory>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

namespace {

using namespace Quelm;
using namespace Quelm::Headers;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Reaches the parameter map of a parsed header (through the protected
// member, without casting the object to a class it is not).
struct Probe : Generics::Parametrized
{
    static const ParameterMap &of(const Generics::Parametrized &h)
    {
        BasePrivate *const Base::*member = &Probe::d_ptr;
        return static_cast<const Generics::ParametrizedPrivate *>(h.*member)->parameters;
    }
};

template<typename T> void roundTrip(QByteArrayView value)
{
    T header;
    header.from7BitString(value);
    const QByteArray written = header.as7BitString(false);
    T reread;
    reread.from7BitString(written);
    if constexpr (std::is_base_of_v<Generics::Parametrized, T>)
        check(Probe::of(reread) == Probe::of(header));
    if constexpr (std::is_same_v<T, ContentType>)
        check(reread.mimeType() == header.mimeType());
    if constexpr (std::is_same_v<T, ContentDisposition>)
        check(reread.disposition() == header.disposition());
    if constexpr (std::is_same_v<T, ContentTransferEncoding>) {
        check(reread.encoding() == header.encoding() && reread.token() == header.token());
        check(reread.as7BitString(false) == written);
    }
}

void runAll(QByteArrayView value)
{
    roundTrip<Generics::Parametrized>(value);
    roundTrip<ContentType>(value);
    roundTrip<ContentDisposition>(value);
    roundTrip<ContentTransferEncoding>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("quelm.mime.debug=false"));
        return true;
    }();
    Q_UNUSED(quiet);

    // A block of exactly the input's size, so reading past it is caught.
    const std::unique_ptr<char[]> copy(new char[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), data, size);
    const QByteArrayView value(copy.get(), qsizetype(size));

    // The whole input, and each line's text after its first colon, so that
    // whole messages used as inputs try their own header values.
    runAll(value);
    for (qsizetype start = 0; start < value.size();) {
        qsizetype end = value.indexOf('\n', start);
        if (end < 0)
            end = value.size();
        const QByteArrayView line = value.sliced(start, end - start);
        const qsizetype colon = line.indexOf(':');
        if (colon >= 0)
            runAll(line.sliced(colon + 1));
        start = end + 1;
    }
    return 0;
}
