#pragma once

#include <string>
#include <string_view>

namespace devserver::assistant {

/// What a question asks, read by rules from its words (English or Hinglish). "change" is any
/// request to alter data; "unknown" is everything the assistant does not answer.
enum class Intent {
    TodaySales,
    BestSellers,
    Reorder,
    RunningOut,
    DeadStock,
    Profit,
    Dues,
    SalesTrend,
    Hiring,
    Overview,
    Change,
    Unknown,
};

Intent intentOf(std::string_view question);
/// Whether the question is worded in Hinglish, so the answer is too.
bool isHinglish(std::string_view question);
/// "today_sales", "best_sellers", ... as the answers name them.
std::string nameOf(Intent intent);

} // namespace devserver::assistant
