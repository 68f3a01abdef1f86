/*
 * Makes QUELM_EXPORT export symbols when QUELM_BUILDING_LIBRARY is defined, otherwise import them.
 */
#ifndef QUELM_GLOBAL_H
#define QUELM_GLOBAL_H

#include <QtCore/qglobal.h>

#if defined(QUELM_BUILDING_LIBRARY)
#define QUELM_EXPORT Q_DECL_EXPORT
#else
#define QUELM_EXPORT Q_DECL_IMPORT
#endif

#endif // QUELM_GLOBAL_H
