#pragma once

#include "devserver/BusinessDay.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace devserver {

class Db;

/// Money received against sales and paid against purchases, and what is still owed.
namespace payments {

/// cash, upi, card, bank_transfer, cheque, other.
bool isPaymentMode(std::string_view mode);

struct NewPayment {
    std::string referenceType; // "sale" or "purchase"
    std::int64_t referenceId = 0;
    std::int64_t amountPaise = 0;
    std::string mode = "cash";
    std::optional<std::string> referenceNumber;
    std::optional<std::string> notes;
    std::string paymentDate; // YYYY-MM-DD; today when empty
};

/// Reads the body of POST /api/v1/payments; HttpError 400 naming the bad field.
NewPayment readPayment(const nlohmann::json &body);

/// Applies a payment in one transaction (joining the caller's) and answers the payment record
/// with the document's state after it (`payment_status`, `amount_paid`, `balance_due`).
/// HttpError 400 for an unknown document (or another tenant's), a document already paid, or an
/// amount above its balance due.
nlohmann::json recordPayment(Db &db, std::int64_t tenantId, std::optional<std::int64_t> userId,
                             const NewPayment &payment);

/// The open sales with their ages on `today`, and the aging summary:
/// {"data":[receivable rows], "aging":{"0-30","31-60","61-90","90+"}, "total_outstanding"}.
nlohmann::json receivables(Db &db, std::int64_t tenantId, businessday::Day today);
/// The same for open purchases (payable rows).
nlohmann::json payables(Db &db, std::int64_t tenantId, businessday::Day today);

} // namespace payments
} // namespace devserver
