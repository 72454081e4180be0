/*
 * Declares lcDocuments so any documents source can log through qCWarning and the related macros.
 */
#pragma once

#include <QLoggingCategory>

namespace tavel::documents {
Q_DECLARE_LOGGING_CATEGORY(lcDocuments)
}
