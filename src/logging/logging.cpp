/*
 * Defines the library's logging category; debug output is off by default.
 */
#include "logging_p.h"

Q_LOGGING_CATEGORY(QUELM_LOG, "quelm.mime", QtInfoMsg)
