#ifndef QUELM_PREFIX_P_H
#define QUELM_PREFIX_P_H

#include <QString>

namespace Quelm {

// The data directory (share/) of the prefix the loaded shared library lies
// in, found from the library's own file, so that an installation moved or
// installed under another prefix finds its data. Empty in the static copy
// for tests, which has no library file of its own.
QString libraryDataDir();

} // namespace Quelm

#endif // QUELM_PREFIX_P_H
