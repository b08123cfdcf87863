#pragma once

#include <QLoggingCategory>

// The one category of the application's debug lines ("lumbra"); silence it with
// QT_LOGGING_RULES="lumbra.debug=false".
Q_DECLARE_LOGGING_CATEGORY(lumbraLog)
