/*
 * Defines the logging category that the header declares, so its single instance lives here.
 */
#include "Logging.h"

namespace tavel::selling {

Q_LOGGING_CATEGORY(lcSelling, "tavel.selling")

} // namespace tavel::selling
