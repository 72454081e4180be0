// The bank statement reader of the local back end (devserver/BankStatement.h): a statement file
// as a bank exports it, and its cells on their own.
//
// Checks beyond "no crash": a statement either reads or is refused with StatementError; every
// line taken has a real date, amounts of at most one direction that are not negative, and the
// file's lines in order; an amount cell's paise are never negative; a date read is one that
// exists.

#include "FuzzSupport.h"
#include "devserver/BankStatement.h"

#include <string>
#include <string_view>
#include <algorithm>
#include <chrono>

using namespace devserver;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);

    try {
        const bank::Statement statement = bank::readStatement(text);
        int previous = 0;
        for (const bank::StatementLine &line : statement.lines) {
            TAVEL_FUZZ_CHECK(line.line > previous);
            previous = line.line;
            TAVEL_FUZZ_CHECK(bank::parseDate(line.date).has_value());
            TAVEL_FUZZ_CHECK(line.credit >= 0 && line.debit >= 0);
            TAVEL_FUZZ_CHECK(line.credit == 0 || line.debit == 0);
        }
        TAVEL_FUZZ_CHECK(statement.skipped >= 0);
        for (const int unreadable : statement.unreadable)
            TAVEL_FUZZ_CHECK(unreadable >= 1);
    } catch (const bank::StatementError &) {
    }

    // The cells alone, on the first line of the input.
    const std::string_view cell = text.substr(0, std::min<std::size_t>(text.find('\n'), 200));
    if (const auto amount = bank::parseAmount(cell))
        TAVEL_FUZZ_CHECK(amount->paise >= 0);
    bank::parseBalance(cell);
    if (const auto day = bank::parseDate(cell))
        TAVEL_FUZZ_CHECK(std::chrono::year_month_day(*day).ok());
    return 0;
}
