/*
 * Defines the lumbra logging category that Log.h declares.
 */
#include "base/Log.h"

Q_LOGGING_CATEGORY(lumbraLog, "lumbra")
