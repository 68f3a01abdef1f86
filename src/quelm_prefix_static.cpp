// The static copy has no library file whose prefix could hold data.
#include "quelm_prefix_p.h"

namespace Quelm {

QString libraryDataDir()
{
    return {};
}

} // namespace Quelm
