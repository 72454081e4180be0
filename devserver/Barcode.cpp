#include "devserver/Barcode.h"

#include <array>
#include <vector>

namespace devserver::barcode {

namespace {

// The L set of EAN-13; the R set is its complement and the G set the R set read backwards.
constexpr std::array<std::string_view, 10> kLeftOdd{
    "0001101", "0011001", "0010011", "0111101", "0100011",
    "0110001", "0101111", "0111011", "0110111", "0001011",
};

// Which left digits take the G set ('G') rather than the L set, by the first digit, which is
// carried by this choice alone.
// The first of the six is always L, so that a scanner reading the symbol right to left can tell
// the halves apart.
constexpr std::array<std::string_view, 10> kParity{
    "LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
    "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL",
};

// Code 128 symbols 0 to 106 as the widths of bar, space, bar, space, bar, space (the stop has
// a seventh, a final bar).
constexpr std::array<std::string_view, 107> kCode128{
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312",  "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122",  "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122",  "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123",  "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",  "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311",  "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411",  "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412",  "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",  "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211",  "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113",  "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};
constexpr int kCodeC = 99;
constexpr int kCodeB = 100;
constexpr int kStartB = 104;
constexpr int kStartC = 105;
constexpr int kStop = 106;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

/// How many digits follow one another from `at`.
std::size_t digitsFrom(std::string_view text, std::size_t at) {
    std::size_t n = 0;
    while (at + n < text.size() && isDigit(text[at + n]))
        ++n;
    return n;
}

std::string rightSet(std::string_view left) {
    std::string out(left);
    for (char &c : out)
        c = c == '1' ? '0' : '1';
    return out;
}

void appendWidths(std::string &out, std::string_view widths) {
    bool bar = true;
    for (const char w : widths) {
        out.append(std::size_t(w - '0'), bar ? '1' : '0');
        bar = !bar;
    }
}

} // namespace

bool isEan13(std::string_view code) {
    if (code.size() != 13)
        return false;
    int sum = 0;
    for (std::size_t i = 0; i < 13; ++i) {
        if (code[i] < '0' || code[i] > '9')
            return false;
        if (i < 12)
            sum += (code[i] - '0') * (i % 2 == 0 ? 1 : 3);
    }
    return (10 - sum % 10) % 10 == code[12] - '0';
}

std::optional<std::string> ean13(std::string_view code) {
    if (!isEan13(code))
        return std::nullopt;
    std::string out = "101";
    const std::string_view parity = kParity[std::size_t(code[0] - '0')];
    for (std::size_t i = 1; i <= 6; ++i) {
        const std::string_view l = kLeftOdd[std::size_t(code[i] - '0')];
        if (parity[i - 1] == 'L') {
            out += l;
        } else {
            const std::string r = rightSet(l);
            out.append(r.rbegin(), r.rend());
        }
    }
    out += "01010";
    for (std::size_t i = 7; i <= 12; ++i)
        out += rightSet(kLeftOdd[std::size_t(code[i] - '0')]);
    out += "101";
    return out;
}

std::optional<std::string> code128(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u > 126)
            return std::nullopt;
    }
    // Set C carries two digits in one symbol. Switching costs a symbol, so only a run long
    // enough to pay for it (and its way back to set B) is worth it.
    std::vector<int> symbols;
    bool setC = false;
    const std::size_t lead = digitsFrom(text, 0);
    if (lead >= 4 || (lead == 2 && text.size() == 2)) {
        symbols.push_back(kStartC);
        setC = true;
    } else {
        symbols.push_back(kStartB);
    }
    std::size_t i = 0;
    while (i < text.size()) {
        if (setC) {
            if (digitsFrom(text, i) >= 2) {
                symbols.push_back((text[i] - '0') * 10 + (text[i + 1] - '0'));
                i += 2;
            } else {
                symbols.push_back(kCodeB);
                setC = false;
            }
            continue;
        }
        const std::size_t run = digitsFrom(text, i);
        if (run >= 6 || (run >= 4 && i + run == text.size())) {
            if (run % 2 != 0) // the odd digit goes first in set B, the pairs after it
                symbols.push_back(text[i++] - 32);
            symbols.push_back(kCodeC);
            setC = true;
            continue;
        }
        symbols.push_back(text[i++] - 32);
    }
    int check = symbols.front();
    for (std::size_t position = 1; position < symbols.size(); ++position)
        check += symbols[position] * int(position);
    symbols.push_back(check % 103);
    symbols.push_back(kStop);

    std::string out;
    for (const int s : symbols)
        appendWidths(out, kCode128[std::size_t(s)]);
    return out;
}

} // namespace devserver::barcode
