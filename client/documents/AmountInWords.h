#pragma once

#include <QString>

namespace tavel::documents {

/// The amount in words as an Indian invoice writes it, by lakh and crore:
/// 1180 → "Rupees One Thousand One Hundred Eighty Only",
/// 288.5 → "Rupees Two Hundred Eighty Eight and Fifty Paise Only",
/// 12500000 → "Rupees One Crore Twenty Five Lakh Only".
///
/// The amount is first rounded to whole paise (half away from zero), so a total computed at the
/// counter such as 1180.995 reads "Rupees One Thousand One Hundred Eighty One Only" and never
/// "… and One Hundred Paise". Exactly zero gives "Zero"; an amount below one rupee names zero
/// rupees ("Rupees Zero and Fifty Paise Only"). Crores above 999 are spelt out in full
/// ("One Thousand Crore"). A negative amount is written as its size; a non-finite one as "Zero".
QString amountInWords(double amount);

/// Words for a whole number by the Indian system ("One Lakh Five Thousand"); 0 gives "Zero".
QString numberInWords(qint64 number);

} // namespace tavel::documents
