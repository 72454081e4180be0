#include "OfflineQueued.h"

namespace tavel::offline {

OfflineQueued::OfflineQueued(QString recordId)
    : m_recordId(std::move(recordId)) {}

} // namespace tavel::offline
