#include "FileDownload.h"

#include "core/ApiClient.h"

namespace tavel::documents {

QCoro::Task<QString> downloadFile(core::ApiClient *api, FileRequest request, FileSaver saver) {
    core::RawAnswer answer;
    if (request.body) {
        // The POST form has no query argument of its own; the query rides on the path.
        answer =
            co_await api->postBytes(request.path + core::buildQuery(request.params), request.body);
    } else {
        answer = co_await api->getBytes(request.path, request.params);
    }
    co_return saver.save(answer.bytes, request.fileName);
}

} // namespace tavel::documents
