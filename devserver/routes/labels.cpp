#include "devserver/Barcode.h"
#include "devserver/Db.h"
#include "devserver/JsonReply.h"
#include "devserver/Pdf.h"
#include "devserver/Router.h"
#include "devserver/routes/Amounts.h"
#include "devserver/routes/Routes.h"

#include <httplib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace devserver {

namespace {

/// More labels than this in one request is a mistake (a quantity typed with extra zeros), not a
/// print run.
constexpr std::int64_t kMaxLabels = 1000;

/// A sheet of labels on A4: its grid and the sizes of what a label holds.
struct Sheet {
    int columns;
    int rows;
    double labelWidth;
    double labelHeight;
    double nameSize;
    double barHeight;
    double digitSize; // the code written under the bars
};

constexpr double kA4Width = pdf::mm(210);
constexpr double kA4Height = pdf::mm(297);
constexpr double kPadding = pdf::mm(3);

// Bars are laid on the grid of a 300 dpi printer, a whole number of its dots each, so that no
// bar comes out a dot wider than its neighbours. Four dots are 0.34 mm, the nominal EAN module;
// three are the narrowest a shop's scanner reads from a label without trouble.
constexpr double kDot = 72.0 / 300.0;
constexpr int kWidestDots = 4;
constexpr int kNarrowestDots = 3;
// Clear space the standards ask for either side of the bars, in modules.
constexpr int kEanQuietLeft = 11;
constexpr int kEanQuietRight = 7;
constexpr int kCode128Quiet = 10;
// EAN guard bars reach this many modules below the others, between the digits.
constexpr int kGuardExtension = 5;

const Sheet kSmall{3, 8, pdf::mm(63.5), pdf::mm(33.9), 7.5, pdf::mm(12), 8};
const Sheet kLarge{2, 5, pdf::mm(99.1), pdf::mm(57), 10, pdf::mm(24), 10};

struct Label {
    std::string name;
    std::string sku;
    std::string code;    // the text under the bars
    std::string modules; // empty when neither the barcode nor the SKU can be drawn
    bool ean = false;
    std::string price;
};

std::string priceText(const Row &row) {
    const char *column = !row.isNull("selling_price_paise") ? "selling_price_paise"
                         : !row.isNull("mrp_paise")         ? "mrp_paise"
                                                            : nullptr;
    if (!column)
        return {};
    return "\u20B9 " + paiseText(row.integer(column));
}

Label labelOf(const Row &row) {
    Label label;
    label.name = row.text("name");
    label.sku = row.text("sku");
    label.price = priceText(row);
    const std::string barcode = row.optText("barcode").value_or("");
    if (auto ean = barcode::ean13(barcode)) {
        label.modules = std::move(*ean);
        label.ean = true;
        label.code = barcode;
    } else if (auto bars = barcode::code128(barcode)) {
        label.modules = std::move(*bars);
        label.code = barcode;
    } else if (auto sku = barcode::code128(label.sku)) {
        label.modules = std::move(*sku);
        label.code = label.sku;
    }
    return label;
}

/// The first line of `text` that fits `width`, with "..." when the rest was cut.
std::string oneLine(const std::string &text, double size, pdf::Face face, double width) {
    const auto lines = pdf::wrap(text, size, face, width);
    if (lines.size() <= 1)
        return lines.empty() ? std::string() : lines.front();
    const auto shorter = pdf::wrap(text, size, face, width - pdf::textWidth("...", size, face));
    return shorter.front() + "...";
}

double onDotGrid(double x) {
    return std::round(x / kDot) * kDot;
}

/// The module width for `modules` bars with their quiet zones across `width`: the widest whole
/// number of printer dots that fits, down to the narrowest a scanner reads well; a code too long
/// for that is drawn narrower still rather than cut.
double moduleFor(std::size_t modules, int quiet, double width) {
    const double fitting = width / double(modules + std::size_t(quiet));
    const int dots = std::min(kWidestDots, int(std::floor(fitting / kDot)));
    return dots >= kNarrowestDots ? dots * kDot : fitting;
}

/// Draws `modules` from `x` down to `bottom`, the modules in `longer` (EAN guards) further down
/// to `guardBottom`.
void drawBars(pdf::Page &page, double x, double top, double bottom, double module,
              const std::string &modules, const std::string &longer = {},
              double guardBottom = 0) {
    std::size_t i = 0;
    while (i < modules.size()) {
        std::size_t run = 0;
        const bool guard = !longer.empty() && longer[i] == '1';
        while (i + run < modules.size() && modules[i + run] == modules[i] &&
               (longer.empty() || (longer[i + run] == '1') == guard))
            ++run;
        if (modules[i] == '1')
            page.box(x + module * double(i), top, module * double(run),
                     (guard ? guardBottom : bottom) - top);
        i += run;
    }
}

void drawLabel(pdf::Page &page, const Sheet &sheet, double left, double top, const Label &l) {
    const double usable = sheet.labelWidth - 2 * kPadding;
    double y = top + kPadding + sheet.nameSize;
    page.text(left + kPadding, y, oneLine(l.name, sheet.nameSize, pdf::Face::Bold, usable),
              sheet.nameSize, pdf::Face::Bold);
    y += pdf::mm(1.5);
    if (!l.modules.empty()) {
        // The quiet zones may run into the label's padding, which is blank; the bars are centred
        // with their quiet zones, which for EAN-13 are wider on the left.
        const int quietLeft = l.ean ? kEanQuietLeft : kCode128Quiet;
        const int quietRight = l.ean ? kEanQuietRight : kCode128Quiet;
        const double module =
            moduleFor(l.modules.size(), quietLeft + quietRight, sheet.labelWidth - pdf::mm(2));
        const double symbolWidth = module * double(l.modules.size() + std::size_t(quietLeft) +
                                                   std::size_t(quietRight));
        const double x =
            onDotGrid(left + (sheet.labelWidth - symbolWidth) / 2 + module * quietLeft);
        const double barsBottom = y + sheet.barHeight;
        if (l.ean) {
            // The usual EAN face: guards reaching down between the digits, the first digit in
            // the left quiet zone, six digits under each half.
            const std::string guards = "111" + std::string(42, '0') + "11111" +
                                       std::string(42, '0') + "111";
            drawBars(page, x, y, barsBottom, module, l.modules, guards,
                     barsBottom + kGuardExtension * module);
            const double baseline = barsBottom + sheet.digitSize * 0.85;
            page.text(x - module, baseline, l.code.substr(0, 1), sheet.digitSize,
                      pdf::Face::Regular, pdf::Align::Right);
            page.text(x + module * 24, baseline, l.code.substr(1, 6), sheet.digitSize,
                      pdf::Face::Regular, pdf::Align::Centre);
            page.text(x + module * 71, baseline, l.code.substr(7, 6), sheet.digitSize,
                      pdf::Face::Regular, pdf::Align::Centre);
        } else {
            drawBars(page, x, y, barsBottom, module, l.modules);
            page.text(left + sheet.labelWidth / 2, barsBottom + sheet.digitSize, l.code,
                      sheet.digitSize, pdf::Face::Regular, pdf::Align::Centre);
        }
    }
    const double bottom = top + sheet.labelHeight - kPadding;
    const double priceWidth = l.price.empty() ? 0 : pdf::textWidth(l.price, 9, pdf::Face::Bold);
    page.text(left + kPadding, bottom,
              oneLine(l.sku, 7, pdf::Face::Regular, usable - priceWidth - 4), 7);
    if (!l.price.empty())
        page.text(left + sheet.labelWidth - kPadding, bottom, l.price, 9, pdf::Face::Bold,
                  pdf::Align::Right);
}

std::string labelSheet(const std::vector<Label> &labels, const Sheet &sheet) {
    const double marginX = (kA4Width - sheet.columns * sheet.labelWidth) / 2;
    const double marginY = (kA4Height - sheet.rows * sheet.labelHeight) / 2;
    const std::size_t perPage = std::size_t(sheet.columns * sheet.rows);
    std::vector<pdf::Page> pages;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        if (i % perPage == 0)
            pages.emplace_back(kA4Width, kA4Height);
        const std::size_t slot = i % perPage;
        const double left = marginX + double(slot % std::size_t(sheet.columns)) * sheet.labelWidth;
        const double top = marginY + double(slot / std::size_t(sheet.columns)) * sheet.labelHeight;
        drawLabel(pages.back(), sheet, left, top, labels[i]);
    }
    return pdf::document(pages, "Barcode labels");
}

void labelsFromProducts(Call &call) {
    const nlohmann::json body = call.body();
    const auto items = body.find("items");
    if (items == body.end() || !items->is_array() || items->empty())
        throw HttpError::badRequest("items must list at least one product");
    const Sheet *sheet = &kSmall;
    if (const auto size = body.find("size"); size != body.end() && !size->is_null()) {
        if (*size == "large")
            sheet = &kLarge;
        else if (*size != "small")
            throw HttpError::badRequest("size must be small or large");
    }

    std::vector<Label> labels;
    std::int64_t total = 0;
    for (const nlohmann::json &item : *items) {
        if (!item.is_object())
            throw HttpError::badRequest("Each item must be an object");
        const auto productId = idFrom(item.value("product_id", nlohmann::json()));
        const auto row =
            productId
                ? call.db.queryOne("SELECT name, sku, barcode, selling_price_paise, mrp_paise FROM "
                                   "products WHERE tenant_id = ? AND id = ?",
                                   {call.tenantId(), *productId})
                : std::nullopt;
        if (!row)
            throw HttpError::badRequest("Product not found");
        const auto quantity = numberFrom(item.value("quantity", nlohmann::json(1)));
        if (!quantity || *quantity < 1 || *quantity != std::floor(*quantity))
            throw HttpError::badRequest("quantity must be a whole number of at least 1");
        total += *quantity > double(kMaxLabels) ? kMaxLabels + 1 : std::int64_t(*quantity);
        if (total > kMaxLabels)
            throw HttpError::badRequest("At most " + std::to_string(kMaxLabels) +
                                        " labels can be printed at once");
        const Label label = labelOf(*row);
        labels.insert(labels.end(), std::size_t(*quantity), label);
    }

    call.res.status = 200;
    call.res.set_header("Content-Disposition", "inline; filename=\"labels.pdf\"");
    call.res.set_content(labelSheet(labels, *sheet), "application/pdf");
}

} // namespace

void registerLabelRoutes(Router &router) {
    router.post("/api/v1/barcodes/from-products", Access::signedIn(), labelsFromProducts);
}

} // namespace devserver
