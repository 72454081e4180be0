#include "devserver/routes/Idempotency.h"

#include "devserver/Db.h"
#include "devserver/JsonReply.h"
#include "devserver/Router.h"

#include <httplib.h>
#include <sodium.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <tuple>

namespace devserver::idempotency {

namespace {

constexpr std::size_t kMaxKeyLength = 100;

/// Lets one request per (database, tenant, key) through at a time; the others wait their turn.
class KeyLocks {
public:
    using Id = std::tuple<const Db *, std::int64_t, std::string>;

    class Guard {
    public:
        Guard(KeyLocks &locks, Id id)
            : m_locks(locks)
            , m_id(std::move(id)) {
            m_locks.acquire(m_id);
        }
        ~Guard() { m_locks.release(m_id); }
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;

    private:
        KeyLocks &m_locks;
        Id m_id;
    };

private:
    void acquire(const Id &id) {
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [&] { return !m_busy.contains(id); });
        m_busy.emplace(id, true);
    }
    void release(const Id &id) {
        {
            std::lock_guard lock(m_mutex);
            m_busy.erase(id);
        }
        m_released.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_released;
    std::map<Id, bool> m_busy;
};

KeyLocks &keyLocks() {
    static KeyLocks locks;
    return locks;
}

/// BLAKE2b-256 of the body's canonical text (object keys sorted, no spaces), in hex.
std::string requestHash(const nlohmann::json &body) {
    const std::string text = body.dump();
    unsigned char hash[32];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char *>(text.data()),
                       text.size(), nullptr, 0);
    char hex[sizeof hash * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}

struct Outcome {
    Answer answer;
    bool replayed = false;
};

} // namespace

std::string keyOf(const nlohmann::json &body) {
    const auto it = body.find("idempotency_key");
    if (it == body.end() || it->is_null())
        throw HttpError::badRequest("idempotency_key is required", "IDEMPOTENCY_KEY_MISSING");
    if (!it->is_string() || it->get_ref<const std::string &>().empty() ||
        it->get_ref<const std::string &>().size() > kMaxKeyLength)
        throw HttpError::badRequest("idempotency_key must be a text of 1 to 100 characters",
                                    "IDEMPOTENCY_KEY_INVALID");
    return it->get<std::string>();
}

void answerOnce(Call &call, const nlohmann::json &body,
                const std::function<Answer(const std::string &key)> &apply) {
    const std::string key = keyOf(body);
    const std::int64_t tenantId = call.tenantId();
    const std::string operation = call.req.method + " " + call.req.path;
    const std::string hash = requestHash(body);

    KeyLocks::Guard guard(keyLocks(), {&call.db, tenantId, key});
    const Outcome outcome = call.db.transaction([&]() -> Outcome {
        const auto stored = call.db.queryOne(
            "SELECT operation, request_hash, status, response FROM idempotency_keys "
            "WHERE tenant_id = ? AND idempotency_key = ?",
            {tenantId, key});
        if (stored) {
            if (stored->text("operation") != operation || stored->text("request_hash") != hash)
                throw HttpError(422, "IDEMPOTENCY_KEY_REUSED",
                                "This idempotency_key was already used for a different request");
            return {{static_cast<int>(stored->integer("status")),
                     nlohmann::json::parse(stored->text("response"))},
                    true};
        }
        Answer answer = apply(key);
        call.db.execute("INSERT INTO idempotency_keys (tenant_id, idempotency_key, operation, "
                        "request_hash, status, response, created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                        {tenantId, key, operation, hash, std::int64_t{answer.status},
                         answer.body.dump(), isoNow()});
        return {std::move(answer), false};
    });
    if (outcome.replayed)
        call.res.set_header("Idempotent-Replayed", "true");
    call.reply(outcome.answer.body, outcome.answer.status);
}

} // namespace devserver::idempotency
