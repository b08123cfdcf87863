/*
 * Defines the logging category lumbraLog, named "lumbra", for filtering its messages.
 */
#include "ui/Log.h"

Q_LOGGING_CATEGORY(lumbraLog, "lumbra")
