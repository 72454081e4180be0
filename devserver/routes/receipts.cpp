/*
 * Renders a sale as an 80 mm till-roll PDF and serves it on a signed-in GET route. The route looks
 * up the sale and the shop settings. receiptPdf then feeds them, top to bottom, through Roll,
 * which moves a vertical cursor down by one line per call and sets the page height only when the
 * document is taken. Helpers turn paise into Indian-grouped rupees and ISO UTC times into a
 * 12-hour local text. Every JSON field read falls back to an empty text or 0 when it is missing or
 * of the wrong type.
 */
#include "devserver/BusinessDay.h"
#include "devserver/JsonReply.h"
#include "devserver/Pdf.h"
#include "devserver/Router.h"
#include "devserver/Settings.h"
#include "devserver/routes/Amounts.h"
#include "devserver/routes/Routes.h"
#include "devserver/routes/Sales.h"

#include <httplib.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace devserver {

namespace {

constexpr double kPaperWidth = pdf::mm(80);
constexpr double kMargin = pdf::mm(4);
constexpr double kLineSpacing = 1.3; // baseline to baseline, in type sizes

/// "1,23,456.50": rupees with two decimals in Indian digit grouping (the last three digits, then
/// pairs).
std::string amountText(double rupees) {
    // The sign is handled apart: digits and cents come from the absolute value, and "-" is
    // prefixed at the end.
    const long long paise = paiseOf(rupees);
    const std::string digits = std::to_string(std::llabs(paise) / 100);
    std::string grouped;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t left = n - i; // digits from here to the end
        // A comma goes before a digit when the digits left from it are 3, or 3 plus an even count.
        // For 123456.5 the digits are "123456" (n = 6): i = 1 has 5 left and gets a comma, i = 3
        // has 3 left and gets one. The result is "1,23,456.50".
        if (i > 0 && (left == 3 || (left > 3 && (left - 3) % 2 == 0)))
            grouped += ',';
        grouped += digits[i];
    }
    char cents[8];
    std::snprintf(cents, sizeof cents, ".%02lld", std::llabs(paise) % 100);
    return (paise < 0 ? "-" : "") + grouped + cents;
}

/// "05 Apr 2026, 02:32 PM" in Indian time, from an ISO 8601 UTC text; the text itself when it
/// cannot be read.
std::string localTimeText(const std::string &iso) {
    // An unreadable timestamp is printed as it came rather than failing the receipt.
    const auto unix = unixFromIso(iso);
    if (!unix)
        return iso;
    static constexpr std::array<const char *, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::chrono::year_month_day ymd(businessday::dayOf(*unix));
    const int minute = businessday::minuteOfDay(*unix);
    // The hour is turned to 12-hour form, with 0 shown as 12 AM and 12 as 12 PM. Minute 872 gives
    // hour 14, printed "02:32 PM".
    const int hour = minute / 60;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02u %s %04d, %02d:%02d %s", static_cast<unsigned>(ymd.day()),
                  kMonths[static_cast<unsigned>(ymd.month()) - 1], static_cast<int>(ymd.year()),
                  hour % 12 == 0 ? 12 : hour % 12, minute % 60, hour < 12 ? "AM" : "PM");
    return buf;
}

// A missing key or a non-string value gives an empty text, so absent fields print as blank.
std::string textOf(const nlohmann::json &object, const char *key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A missing or non-numeric value gives 0.0, so an absent amount prints as "0.00".
double numberOf(const nlohmann::json &object, const char *key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : 0.0;
}

/// Runs down a till roll line by line.
class Roll {
public:
    // The page starts with zero height; document() sets the real height once every line is laid
    // out.
    Roll()
        : m_page(kPaperWidth, 0) {}

    /// Text across the usable width, broken into as many lines as it needs.
    void centred(const std::string &text, double size, pdf::Face face = pdf::Face::Regular) {
        // Each wrapped line first moves the cursor down by size × kLineSpacing and then draws at
        // it, so m_y is always the last baseline. Size 8 moves it 10.4.
        for (const std::string &line : pdf::wrap(text, size, face, usable())) {
            advance(size);
            m_page.text(kPaperWidth / 2, m_y, line, size, face, pdf::Align::Centre);
        }
    }
    void left(const std::string &text, double size, pdf::Face face = pdf::Face::Regular) {
        for (const std::string &line : pdf::wrap(text, size, face, usable())) {
            advance(size);
            m_page.text(kMargin, m_y, line, size, face);
        }
    }
    /// A label on the left and a figure on the right edge, on one line.
    void pair(const std::string &label, const std::string &figure, double size,
              pdf::Face face = pdf::Face::Regular) {
        advance(size);
        // The label may use the width left after the figure and a gap of 4. Only the first wrapped
        // label line is drawn, so a longer label shows only that line.
        const double room = usable() - pdf::textWidth(figure, size, face) - 4;
        const auto lines = pdf::wrap(label, size, face, room);
        if (!lines.empty())
            m_page.text(kMargin, m_y, lines.front(), size, face);
        m_page.text(kPaperWidth - kMargin, m_y, figure, size, face, pdf::Align::Right);
    }
    void rule() {
        // The rule sits 4 below the last baseline, and 1 more is added so the next line clears it.
        m_y += 4;
        m_page.rule(kMargin, m_y, kPaperWidth - kMargin, m_y, 0.4);
        m_y += 1;
    }
    void gap(double points) { m_y += points; }

    std::string document(const std::string &title) {
        // The height is the cursor plus the bottom margin and 6 more. Anything drawn after this
        // call would fall outside the page.
        m_page.setHeight(m_y + kMargin + 6);
        return m_page.document(title);
    }

private:
    static double usable() { return kPaperWidth - 2 * kMargin; }
    void advance(double size) { m_y += size * kLineSpacing; }

    pdf::Page m_page;
    // The cursor starts at the top margin and only ever grows.
    double m_y = kMargin;
};

/// The 80 mm receipt of a sale: the shop, the bill's number, date and buyer, its lines, its
/// totals and what was paid, and the shop's footer.
std::string receiptPdf(const nlohmann::json &sale, const nlohmann::json &shop,
                       const std::string &tenantName) {
    Roll roll;
    const std::string business = textOf(shop, "business_name");
    // The tenant's name stands in when the settings hold no business name.
    roll.centred(business.empty() ? tenantName : business, 11, pdf::Face::Bold);
    roll.gap(1);
    roll.centred(textOf(shop, "address_street"), 7.5);
    std::string place = textOf(shop, "address_city");
    // Place parts are joined only when present: city and state with ", ", then the pincode with "
    // - ". A pincode alone is printed without a separator.
    if (const std::string state = textOf(shop, "address_state"); !state.empty())
        place += (place.empty() ? "" : ", ") + state;
    if (const std::string pin = textOf(shop, "address_pincode"); !pin.empty())
        place += (place.empty() ? "" : " - ") + pin;
    roll.centred(place, 7.5);
    if (const std::string phone = textOf(shop, "phone"); !phone.empty())
        roll.centred("Phone: " + phone, 7.5);
    if (const std::string gstin = textOf(shop, "gstin"); !gstin.empty())
        roll.centred("GSTIN: " + gstin, 7.5);
    roll.gap(3);
    const std::string title = textOf(shop, "invoice_title");
    roll.centred(title.empty() ? "TAX INVOICE" : title, 9, pdf::Face::Bold);
    roll.rule();

    roll.left("Invoice: " + textOf(sale, "invoice_number"), 8, pdf::Face::Bold);
    roll.left("Date: " + localTimeText(textOf(sale, "created_at")), 8);
    // The buyer comes from the nested customer object first, then from the sale's own
    // customer_name. Phone and GSTIN are read only from the object.
    const nlohmann::json customer = sale.value("customer", nlohmann::json::object());
    std::string buyer = textOf(customer, "name");
    if (buyer.empty())
        buyer = textOf(sale, "customer_name");
    if (!buyer.empty()) {
        const std::string phone = textOf(customer, "phone");
        roll.left("Customer: " + buyer + (phone.empty() ? "" : " (" + phone + ")"), 8);
    }
    if (const std::string gstin = textOf(customer, "gstin"); !gstin.empty())
        roll.left("Customer GSTIN: " + gstin, 8);
    roll.rule();

    roll.pair("Item", "Amount", 7.5, pdf::Face::Bold);
    double units = 0;
    for (const nlohmann::json &item : sale.value("items", nlohmann::json::array())) {
        roll.gap(1.5);
        roll.left(textOf(item, "product_name"), 8);
        // Each item's second line shows quantity × unit price and the GST rate, with the line
        // subtotal on the right.
        roll.pair(qtyText(numberOf(item, "quantity")) + " x " +
                      amountText(numberOf(item, "unit_price")) + "   GST " +
                      qtyText(numberOf(item, "gst_rate")) + "%",
                  amountText(numberOf(item, "subtotal")), 7.5);
        units += numberOf(item, "quantity");
    }
    roll.rule();

    roll.pair("Subtotal", amountText(numberOf(sale, "subtotal")), 8);
    // Only a gst_type of exactly "inter" shows IGST; any other value, including a missing one,
    // shows CGST and SGST.
    if (textOf(sale, "gst_type") == "inter") {
        roll.pair("IGST", amountText(numberOf(sale, "igst")), 8);
    } else {
        roll.pair("CGST", amountText(numberOf(sale, "cgst")), 8);
        roll.pair("SGST", amountText(numberOf(sale, "sgst")), 8);
    }
    if (const double discount = numberOf(sale, "discount"); discount > 0)
        roll.pair("Discount", "-" + amountText(discount), 8);
    roll.rule();
    roll.pair("TOTAL", "Rs. " + amountText(numberOf(sale, "total")), 10, pdf::Face::Bold);
    // The item count is the number of entries, while units is the sum of quantities. Lines of 3
    // and 1.5 give "Items 2" and units 4.5.
    roll.left("Items " + std::to_string(sale.value("items", nlohmann::json::array()).size()) +
                  ", units " + qtyText(units),
              7.5);
    if (const double paid = numberOf(sale, "amount_paid"); paid > 0)
        roll.pair("Paid (" + textOf(sale, "payment_method") + ")", amountText(paid), 8);
    if (const double due = numberOf(sale, "balance_due"); due > 0)
        roll.pair("Balance due", amountText(due), 8, pdf::Face::Bold);

    if (const std::string footer = textOf(shop, "invoice_footer_text"); !footer.empty()) {
        roll.rule();
        std::size_t at = 0;
        while (at <= footer.size()) {
            // When no newline is left, find gives npos and min clamps it to the end. Because the
            // loop runs while at <= size, "A\nB" prints "A" and "B", and "A\n" prints "A" and an
            // empty last line.
            const std::size_t end = std::min(footer.find('\n', at), footer.size());
            roll.centred(footer.substr(at, end - at), 7);
            at = end + 1;
        }
    }
    return roll.document("Receipt " + textOf(sale, "invoice_number"));
}

} // namespace

void registerReceiptRoutes(Router &router) {
    // The back end's own 80 mm receipt of a sale, as a PDF file.
    router.get(R"(/api/v1/receipts/([^/]+)/pdf)", Access::signedIn(), [](Call &call) {
        // A path segment that gives no id and an id with no sale for this tenant both end in the
        // same 404.
        const auto saleId = idFrom(nlohmann::json(call.pathParam(1)));
        const auto sale =
            saleId ? sales::saleRecord(call.db, call.tenantId(), *saleId) : std::nullopt;
        if (!sale)
            throw HttpError::notFound("Sale not found");
        const std::string bytes =
            receiptPdf(*sale, settings::load(call.db, call.tenantId()), call.session().tenantName);
        // The invoice prefix is the tenant's own text: only safe characters reach the header.
        std::string fileName = "receipt_" + textOf(*sale, "invoice_number") + ".pdf";
        // For example, an invoice number "INV/01 A" gives "receipt_INV-01-A.pdf".
        for (char &c : fileName)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '-')
                c = '-';
        call.res.status = 200;
        // "inline" asks the browser to show the PDF rather than save it.
        call.res.set_header("Content-Disposition", "inline; filename=\"" + fileName + "\"");
        call.res.set_content(bytes, "application/pdf");
    });
}

} // namespace devserver
