#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace devserver {

class Call;

/// Applying a stock-changing post once per idempotency key.
///
/// The client may send the same operation again with the same `idempotency_key` (a replay after
/// a lost answer, a resend after a time-out). The first request is applied and its answer stored
/// under (tenant, key); every later request with that key gets the stored answer and changes
/// nothing, also while the first is still being applied: requests for one key are handled one
/// at a time, and the work and the stored answer are committed in one transaction.
namespace idempotency {

struct Answer {
    int status = 201;
    nlohmann::json body;
};

/// The body's `idempotency_key`: a non-empty text of at most 100 characters. HttpError 400
/// otherwise.
std::string keyOf(const nlohmann::json &body);

/// Answers `call` with the outcome of `apply` (given the key), run at most once per tenant and
/// key. `apply` runs inside a database transaction; an HttpError it throws rolls its work back,
/// is answered as usual and is not stored, so a corrected request may reuse the key. A key that
/// was used for a different request (another path or another body) is refused with 422
/// `IDEMPOTENCY_KEY_REUSED`. A stored answer goes out with the header
/// "Idempotent-Replayed: true".
void answerOnce(Call &call, const nlohmann::json &body,
                const std::function<Answer(const std::string &key)> &apply);

} // namespace idempotency
} // namespace devserver
