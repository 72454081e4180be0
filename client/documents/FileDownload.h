#pragma once

#include "FileSaver.h"
#include "core/QueryParams.h"

#include <QCoroTask>
#include <QJsonValue>

#include <optional>

namespace tavel::core {
class ApiClient;
}

namespace tavel::documents {

/// A file the back end makes (a receipt PDF, barcode labels, an XML export) and the name to save
/// it under.
struct FileRequest {
    /// A GET request, or a POST when `body` is set.
    QString path;
    core::QueryParams params;
    std::optional<QJsonValue> body;
    QString fileName;
};

/// Fetches a file from the back end and saves it under the request's name.
///
/// The call is an ordinary API call in the raw-bytes form, with the same address, token and
/// errors: a refusal throws core::ApiError with the back end's message, a 401 signs the user out,
/// no connection throws the connection error. The file is then written by `saver` (failures throw
/// core::ClientError). Returns the path of the saved file.
///
/// `api` must outlive the call.
QCoro::Task<QString> downloadFile(core::ApiClient *api, FileRequest request, FileSaver saver);

} // namespace tavel::documents
