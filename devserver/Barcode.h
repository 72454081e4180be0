#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace devserver {

/// Linear barcodes as module strings: one character per module, '1' for a bar module and '0'
/// for a space, without the quiet zones, which the drawing leaves around them.
namespace barcode {

/// Whether `code` is thirteen digits whose last is the EAN-13 check digit of the other twelve.
bool isEan13(std::string_view code);

/// The 95 modules of a valid EAN-13 code: guard, six left digits in the L and G sets chosen by
/// the first digit, centre guard, six right digits in the R set, guard. nullopt otherwise.
std::optional<std::string> ean13(std::string_view code);

/// Code 128: printable ASCII in code set B, runs of digits long enough to gain by it in code set
/// C (two digits a symbol), the modulo-103 check symbol and the stop. nullopt for an empty text
/// or one with a character outside printable ASCII.
std::optional<std::string> code128(std::string_view text);

} // namespace barcode
} // namespace devserver
