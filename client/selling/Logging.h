#pragma once

#include <QLoggingCategory>

namespace tavel::selling {

/// The selling area's log: "tavel.selling".
Q_DECLARE_LOGGING_CATEGORY(lcSelling)

} // namespace tavel::selling
