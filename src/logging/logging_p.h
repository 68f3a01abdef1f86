#ifndef QUELM_LOGGING_P_H
#define QUELM_LOGGING_P_H

#include <QLoggingCategory>

// The library's logging category "quelm.mime": debug for oddities in parsed
// input (each beginning "Tokenizer Warning:"), warning for failed calls.
Q_DECLARE_LOGGING_CATEGORY(QUELM_LOG)

#define QUELM_TOKENIZER_WARNING qCDebug(QUELM_LOG) << "Tokenizer Warning:"

#endif // QUELM_LOGGING_P_H
