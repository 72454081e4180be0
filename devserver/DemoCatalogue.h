#pragma once

#include "devserver/routes/Stock.h"

#include <string>
#include <vector>

namespace devserver::demo {

/// EAN-13 with its check digit appended to a 12-digit stem.
std::string ean13(std::string stem);

/// The demo shop's catalogue: a few hundred goods of an Indian general store across the five GST
/// slabs, with HSN codes, EAN-13 barcodes (loose goods and a few others without one), costs,
/// prices and stock from none to a few hundred. The same on every run.
std::vector<stock::NewProduct> shopCatalogue();

/// `count` more goods for a large shop (a wholesaler, a supermarket), made from the same lines
/// with more brands' packs and variants: believable names, SKUs and EAN-13 barcodes unique from
/// `firstSerial` on, HSN codes, prices and stock. The same on every run.
std::vector<stock::NewProduct> largeCatalogue(int count, int firstSerial);

} // namespace devserver::demo
