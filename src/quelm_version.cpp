#include "quelm_version.h"

namespace Quelm {

// Compiled into the library, so a program learns the version it runs with,
// not the one its headers had.
const char *version() noexcept
{
    return QUELM_VERSION_STRING;
}

} // namespace Quelm
