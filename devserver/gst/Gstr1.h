#pragma once

#include "devserver/BusinessDay.h"
#include "devserver/gst/Gstin.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace devserver {
class Db;
}

/// The outward-supplies return (GSTR-1) of a tax period, read from the stored bills and returns
/// exactly as they were decided when recorded: the place of supply, the tax heads and every
/// amount in whole paise come from the documents, never worked out again. The portal JSON, the
/// offline tool's CSVs and the screen's figures are all written from this one model
/// (gst/PortalFiles.h), so they cannot disagree.
///
/// Where each rupee goes:
/// - Taxed lines (rate above 0) of a bill to a registered buyer (a valid GSTIN on the bill): b2b,
///   invoice by invoice; of an inter-state bill to an unregistered buyer above the B2C Large
///   limit in force on its date: b2cl; of any other bill: b2cs, summed by place and rate.
/// - Lines at 0 %: the nil table, by inter/intra-state and registered/unregistered buyer (the
///   catalogue knows no exempt or non-GST goods, so all are nil-rated).
/// - A return is a credit note dated on its day: its taxed part goes to cdnr when the bill was
///   B2B, to cdnur when it was B2C Large, and is taken off the bill's b2cs row otherwise (Table 7
///   is net of credit notes); its 0 % part is taken off the nil table.
/// - HSN summary (Table 12): every line and every return line, net, by HSN, unit (UQC) and rate,
///   apart for registered (hsn_b2b) and unregistered (hsn_b2c) buyers.
/// - Documents issued (Table 13): the invoice and credit-note series of the period.
namespace devserver::gst {

/// A rate in hundredths of a percent: 1800 for 18 %, 25 for 0.25 %.
using Rate = std::int64_t;

/// Amounts in whole paise.
struct Amounts {
    std::int64_t taxable = 0;
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t igst = 0;

    /// Checked: throws AmountTooLarge (routes/Amounts.h) past 64 bits.
    std::int64_t tax() const;
    Amounts &operator+=(const Amounts &o);
    Amounts &operator-=(const Amounts &o);
};

/// A month, or a quarter for a shop filing quarterly (QRMP); `fp` is the return period as the
/// portal writes it, MMYYYY of the period's last month.
struct TaxPeriod {
    businessday::Day from;
    businessday::Day to;
    std::string fp;
    std::string label; // "November 2026", "Oct–Dec 2026"
};

/// The whole tax periods that the days `from` to `to` touch, in order.
std::vector<TaxPeriod> taxPeriods(businessday::Day from, businessday::Day to, bool quarterly);
/// The period a return-period text names ("112026"); nullopt for any other text, or for a month
/// that ends no quarter when the shop files quarterly.
std::optional<TaxPeriod> taxPeriodOf(const std::string &fp, bool quarterly);

/// An invoice or a credit note as the return lists it.
struct Document {
    std::int64_t id = 0; // the sale's or the return's
    std::string number;
    std::string date; // YYYY-MM-DD
    std::string partyName;
    std::optional<std::string> gstin; // a registered buyer's
    std::optional<State> place;
    bool interState = false;
    std::int64_t value = 0; // the invoice's value, or the note's
    /// Taxed amounts by rate (rates above 0 only).
    std::map<Rate, Amounts> rates;
    /// Everything on it, at every rate.
    Amounts all;
    /// A credit note's original invoice.
    std::string invoiceNumber;
    std::string invoiceDate;
};

struct B2csRow {
    std::optional<State> place;
    Rate rate = 0;
    bool interState = false;
    Amounts amounts; // net of credit notes
};

/// One row of the nil table: "INTRB2B" (inter-state to registered), "INTRAB2B", "INTRB2C",
/// "INTRAB2C". Net of credit notes.
struct NilRow {
    const char *supplyType;
    const char *description; // as the offline tool's sheet names the row
    std::int64_t nilRated = 0;
    std::int64_t exempt = 0;
    std::int64_t nonGst = 0;
};

struct HsnRow {
    std::string hsn;
    std::string description;
    std::string uqc;
    Rate rate = 0;
    std::int64_t milliQuantity = 0; // thousandths of the unit, net of returns
    Amounts amounts;
};

/// A run of serial numbers of one form (one prefix and year) issued in the period.
struct DocumentSeries {
    std::string from;
    std::string to;
    std::int64_t total = 0;     // serials from the first to the last
    std::int64_t cancelled = 0; // of those, the ones never issued
};

struct Gstr1 {
    std::string gstin; // the shop's
    businessday::Period days;
    std::vector<Document> b2b;
    std::vector<Document> b2cl;
    /// The bills summed into b2cs, for the screen's list.
    std::vector<Document> b2cInvoices;
    std::vector<B2csRow> b2cs;
    std::vector<Document> cdnr;
    std::vector<Document> cdnur;
    /// The credit notes taken off b2cs and nil, for the screen's list.
    std::vector<Document> b2cNotes;
    std::array<NilRow, 4> nil;
    std::vector<HsnRow> hsnB2b;
    std::vector<HsnRow> hsnB2c;
    std::vector<DocumentSeries> invoices;
    std::vector<DocumentSeries> creditNotes;
    /// What keeps the files from being accepted (no GSTIN for the shop, goods without HSN code),
    /// in words for the shop.
    std::vector<std::string> problems;

    /// Every bill of the period, all rates, and every credit note: the figures the tax summary
    /// gives for the same days.
    Amounts invoiced;
    Amounts credited;
    std::int64_t invoiceCount = 0;
    std::int64_t creditNoteCount = 0;
};

/// The B2C Large limit for a bill dated `day` (YYYY-MM-DD), in paise: ₹2.5 lakh before 1 August
/// 2024, ₹1 lakh from then. A bill above it is B2C Large when inter-state.
std::int64_t b2cLargeLimit(const std::string &day);

/// The return of the bills and returns dated in `days`.
Gstr1 buildGstr1(Db &db, std::int64_t tenantId, const businessday::Period &days);

/// The GST unit code (UQC) of a catalogue unit: "pcs" PCS, "kg" KGS, "litre" LTR, "box" BOX,
/// "pack" PAC, and the other common ones; OTH for a unit GST has no code for.
std::string uqcOf(const std::string &unit);
/// "PCS-PIECES": the code with its name, as the offline tool's sheets write it.
std::string uqcLabel(const std::string &uqc);

} // namespace devserver::gst
