/*
 * Defines lcDocuments, the logging category that the documents code logs under as
 * "tavel.documents".
 */
#include "Logging.h"

namespace tavel::documents {
Q_LOGGING_CATEGORY(lcDocuments, "tavel.documents")
}
