#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace devserver {

/// Rupees are kept to the paisa.
inline double roundMoney(double rupees) {
    return std::round(rupees * 100.0) / 100.0 + 0.0; // + 0.0 turns -0 into 0
}

/// Quantities are kept to three decimals (grams, millilitres).
inline double roundQty(double quantity) {
    return std::round(quantity * 1000.0) / 1000.0 + 0.0;
}

/// "12" for whole numbers, "2.5" otherwise: for messages.
inline std::string qtyText(double quantity) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", quantity);
    std::string text = buf;
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text.pop_back();
    return text;
}

/// "₹1,250.50" is the client's business; messages from here say "₹1250.50".
inline std::string moneyText(double rupees) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "\u20b9%.2f", rupees);
    return buf;
}

} // namespace devserver
