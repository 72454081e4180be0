#include "devserver/Schema.h"

#include "devserver/Db.h"
#include "devserver/Settings.h"
#include "devserver/gst/Supply.h"
#include "devserver/routes/Amounts.h"
#include "devserver/stock/Locations.h"

#include <string>

namespace devserver {

namespace {

bool hasColumn(Db &db, const char *table, const char *column) {
    return db
        .queryOne(std::string("SELECT 1 AS x FROM pragma_table_info('") + table +
                      "') WHERE name = ?",
                  {std::string(column)})
        .has_value();
}

/// The journal (books/Journal.h) and what documents keep of how they were settled.
void migrateBooks(Db &db) {
    db.executeScript(R"sql(
CREATE TABLE IF NOT EXISTS journal_entries (
    id           INTEGER PRIMARY KEY,
    tenant_id    INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    entry_date   TEXT NOT NULL,   -- business day in India, YYYY-MM-DD
    source_type  TEXT NOT NULL,   -- sale, sale_advance, payment, return, refund, purchase,
                                  -- purchase_advance, opening_balance, adjustment,
                                  -- stock_movement, salary
    source_id    INTEGER NOT NULL,
    description  TEXT NOT NULL,
    created_at   TEXT NOT NULL,
    UNIQUE (tenant_id, source_type, source_id)
);
CREATE INDEX IF NOT EXISTS journal_entries_date ON journal_entries(tenant_id, entry_date);

CREATE TABLE IF NOT EXISTS journal_lines (
    id            INTEGER PRIMARY KEY,
    tenant_id     INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    entry_id      INTEGER NOT NULL REFERENCES journal_entries(id) ON DELETE CASCADE,
    account_code  TEXT NOT NULL,
    party_type    TEXT CHECK (party_type IN ('customer', 'supplier')),
    party_id      INTEGER,
    debit_paise   INTEGER NOT NULL DEFAULT 0 CHECK (debit_paise >= 0),
    credit_paise  INTEGER NOT NULL DEFAULT 0 CHECK (credit_paise >= 0)
);
CREATE INDEX IF NOT EXISTS journal_lines_entry ON journal_lines(entry_id);
CREATE INDEX IF NOT EXISTS journal_lines_party
    ON journal_lines(tenant_id, party_type, party_id) WHERE party_id IS NOT NULL;
)sql");

    // A return settles first what its bill still owed (a credit note against the bill) and
    // refunds only the rest. Returns made before this were paid out in cash whole.
    if (!hasColumn(db, "sales", "credited_paise"))
        db.execute("ALTER TABLE sales ADD COLUMN credited_paise INTEGER NOT NULL DEFAULT 0");
    // What a party's advance (money it paid ahead, or a refund it kept as credit) settled of
    // a bill or a purchase.
    for (const char *table : {"sales", "purchases"})
        if (!hasColumn(db, table, "advance_paise"))
            db.execute(std::string("ALTER TABLE ") + table +
                       " ADD COLUMN advance_paise INTEGER NOT NULL DEFAULT 0");
    if (!hasColumn(db, "returns", "credited_paise")) {
        db.transaction([&] {
            db.execute("ALTER TABLE returns ADD COLUMN credited_paise INTEGER NOT NULL DEFAULT 0");
            db.execute("ALTER TABLE returns ADD COLUMN refunded_paise INTEGER NOT NULL DEFAULT 0");
            db.execute("ALTER TABLE returns ADD COLUMN refund_mode TEXT NOT NULL DEFAULT 'cash'");
            if (hasColumn(db, "returns", "refund_amount"))
                db.execute("UPDATE returns SET refunded_paise = CAST(ROUND(refund_amount * 100) "
                           "AS INTEGER)");
        });
    }

    // Payments may settle an opening balance. SQLite cannot change a CHECK in place, so a table
    // made before is copied into the new shape, every row and id kept.
    const auto payments =
        db.queryOne("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'payments'");
    if (payments && payments->text("sql").find("opening_balance") == std::string::npos) {
        db.executeScript("PRAGMA foreign_keys = OFF;");
        db.transaction([&] {
            db.executeScript(R"sql(
CREATE TABLE payments_new (
    id                INTEGER PRIMARY KEY,
    tenant_id         INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    reference_type    TEXT NOT NULL CHECK (reference_type IN ('sale', 'purchase',
                                                          'opening_balance')),
    reference_id      INTEGER NOT NULL,
    amount            REAL NOT NULL CHECK (amount > 0),
    payment_mode      TEXT NOT NULL,
    reference_number  TEXT,
    notes             TEXT,
    payment_date      TEXT NOT NULL,
    created_by        INTEGER REFERENCES users(id) ON DELETE SET NULL,
    created_at        TEXT NOT NULL
);
INSERT INTO payments_new (id, tenant_id, reference_type, reference_id, amount, payment_mode,
    reference_number, notes, payment_date, created_by, created_at)
    SELECT id, tenant_id, reference_type, reference_id, amount, payment_mode, reference_number,
           notes, payment_date, created_by, created_at FROM payments;
DROP TABLE payments;
ALTER TABLE payments_new RENAME TO payments;
CREATE INDEX IF NOT EXISTS payments_reference
    ON payments(tenant_id, reference_type, reference_id);
)sql");
            // Purchases recorded as paid used to get no payment row, so the supplier's account
            // kept them owed: give each the payment it was said to have had.
            db.execute(
                "INSERT INTO payments (tenant_id, reference_type, reference_id, amount, "
                "payment_mode, notes, payment_date, created_at) "
                "SELECT u.tenant_id, 'purchase', u.id, ROUND(u.amount_paid - COALESCE((SELECT "
                "SUM(p.amount) FROM payments p WHERE p.tenant_id = u.tenant_id AND "
                "p.reference_type = 'purchase' AND p.reference_id = u.id), 0), 2), 'cash', "
                "'Paid at purchase', u.purchase_date, u.created_at FROM purchases u "
                "WHERE u.is_opening_balance = 0 AND ROUND(u.amount_paid - COALESCE((SELECT "
                "SUM(p.amount) FROM payments p WHERE p.tenant_id = u.tenant_id AND "
                "p.reference_type = 'purchase' AND p.reference_id = u.id), 0), 2) > 0");
        });
        db.executeScript("PRAGMA foreign_keys = ON;");
    }
}

/// Stored stock per warehouse (stock/Locations.h): where each stock-changing event happened, and
/// which batches a document drew from.
void migrateStockLocations(Db &db) {
    db.executeScript(R"sql(
CREATE TABLE IF NOT EXISTS batch_draws (
    id                 INTEGER PRIMARY KEY,
    tenant_id          INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    source_type        TEXT NOT NULL CHECK (source_type IN ('sale_item', 'adjustment')),
    source_id          INTEGER NOT NULL,
    batch_id           INTEGER NOT NULL REFERENCES batches(id) ON DELETE CASCADE,
    quantity           REAL NOT NULL CHECK (quantity > 0),
    returned_quantity  REAL NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS batch_draws_source ON batch_draws(tenant_id, source_type, source_id);
)sql");
    if (!hasColumn(db, "purchase_items", "batch_number"))
        db.execute("ALTER TABLE purchase_items ADD COLUMN batch_number TEXT");
    if (hasColumn(db, "stock_movements", "warehouse_id"))
        return;
    // MAIN's stock used to be derived from the total; from here on every warehouse's is stored.
    db.transaction([&] {
        // Plain ids: warehouses are never deleted.
        db.execute("ALTER TABLE stock_movements ADD COLUMN warehouse_id INTEGER");
        for (const char *table : {"sales", "purchases", "stock_adjustments"})
            if (!hasColumn(db, table, "warehouse_id"))
                db.execute(std::string("ALTER TABLE ") + table +
                           " ADD COLUMN warehouse_id INTEGER");
        stock::storeMainStock(db);
    });
}

/// What the GST return files read, decided when each document was recorded: where a bill was
/// supplied, and the tax heads of returns and purchases. Documents made before these were kept
/// get them from what was decided then: a bill's `gst_type` (an inter-state bill was made so by
/// its buyer's GSTIN), the halves of a return's GST, a purchase's supplier against the shop.
void migrateGst(Db &db) {
    if (!hasColumn(db, "tenant_settings", "gst_return_frequency"))
        db.execute("ALTER TABLE tenant_settings ADD COLUMN gst_return_frequency TEXT NOT NULL "
                   "DEFAULT 'monthly'");
    const bool sales = !hasColumn(db, "sales", "place_of_supply");
    const bool returns = !hasColumn(db, "returns", "cgst_paise");
    const bool purchases = !hasColumn(db, "purchases", "gst_type");
    if (!sales && !returns && !purchases)
        return;
    // The GST of a return or a purchase line, in paise whichever way the database kept it.
    const auto paiseColumn = [&](const char *table, const char *alias, const char *column) {
        const std::string qualified = std::string(alias) + "." + column;
        return hasColumn(db, table, column) ? "CAST(ROUND(" + qualified + " * 100) AS INTEGER)"
                                            : qualified + "_paise";
    };
    const std::string returnGst = paiseColumn("returns", "r", "gst_amount");
    const std::string lineGst = paiseColumn("purchase_items", "i", "gst_amount");
    db.transaction([&] {
        if (sales) {
            db.execute("ALTER TABLE sales ADD COLUMN place_of_supply TEXT");
            db.execute("UPDATE sales SET place_of_supply = substr(customer_gstin, 1, 2) "
                       "WHERE gst_type = 'inter'");
        }
        if (returns)
            for (const char *column : {"cgst_paise", "sgst_paise", "igst_paise"})
                db.execute(std::string("ALTER TABLE returns ADD COLUMN ") + column +
                           " INTEGER NOT NULL DEFAULT 0");
        if (purchases) {
            db.execute("ALTER TABLE purchases ADD COLUMN gst_type TEXT NOT NULL DEFAULT 'intra'");
            for (const char *column : {"cgst_paise", "sgst_paise", "igst_paise"})
                db.execute(std::string("ALTER TABLE purchase_items ADD COLUMN ") + column +
                           " INTEGER NOT NULL DEFAULT 0");
        }
        for (const Row &t : db.query("SELECT id FROM tenants")) {
            const std::int64_t tenant = t.integer("id");
            const auto shop = gst::shopState(settings::load(db, tenant));
            if (sales && shop)
                db.execute("UPDATE sales SET place_of_supply = ? WHERE tenant_id = ? AND "
                           "gst_type = 'intra'",
                           {std::string(shop->code), tenant});
            if (returns)
                for (const Row &r :
                     db.query("SELECT r.id, " + returnGst +
                                  " AS gst_paise, s.gst_type FROM returns r JOIN "
                                  "sales s ON s.id = r.sale_id WHERE r.tenant_id = ?",
                              {tenant})) {
                    const gst::TaxSplit split =
                        gst::splitTax(r.integer("gst_paise"), r.text("gst_type") == "inter");
                    db.execute("UPDATE returns SET cgst_paise = ?, sgst_paise = ?, igst_paise = ? "
                               "WHERE id = ?",
                               {split.cgst, split.sgst, split.igst, r.integer("id")});
                }
            if (purchases)
                for (const Row &p : db.query(
                         "SELECT p.id, p.is_opening_balance, u.gstin, u.address_state FROM "
                         "purchases p LEFT JOIN suppliers u ON u.id = p.supplier_id "
                         "WHERE p.tenant_id = ?",
                         {tenant})) {
                    const bool inter =
                        p.integer("is_opening_balance") == 0 &&
                        gst::purchaseSupply(shop, p.optText("gstin"),
                                            gst::stateOf(p.optText("address_state").value_or("")))
                            .interState;
                    db.execute("UPDATE purchases SET gst_type = ? WHERE id = ?",
                               {std::string(inter ? "inter" : "intra"), p.integer("id")});
                    for (const Row &i : db.query("SELECT i.id, " + lineGst +
                                                     " AS gst_paise FROM purchase_items i WHERE "
                                                     "i.purchase_id = ?",
                                                 {p.integer("id")})) {
                        const gst::TaxSplit split = gst::splitTax(i.integer("gst_paise"), inter);
                        db.execute("UPDATE purchase_items SET cgst_paise = ?, sgst_paise = ?, "
                                   "igst_paise = ? WHERE id = ?",
                                   {split.cgst, split.sgst, split.igst, i.integer("id")});
                    }
                }
        }
    });
}

/// Money columns as they were kept before: rupees in REAL columns. Each becomes `<name>_paise`,
/// an INTEGER of whole paise.
struct RupeeColumn {
    const char *table;
    const char *column;
    bool notNull;
};
constexpr RupeeColumn kRupeeColumns[] = {
    {"payments", "amount", true},
    {"party_opening_balances", "balance", true},
    {"sales", "subtotal", true},
    {"sales", "gst_total", true},
    {"sales", "cgst", true},
    {"sales", "sgst", true},
    {"sales", "igst", true},
    {"sales", "discount", true},
    {"sales", "total", true},
    {"sales", "amount_paid", true},
    {"sale_items", "unit_price", true},
    {"sale_items", "subtotal", true},
    {"sale_items", "gst_amount", true},
    {"sale_items", "cgst_amount", true},
    {"sale_items", "sgst_amount", true},
    {"sale_items", "igst_amount", true},
    {"sale_items", "total", true},
    {"sale_items", "unit_cost", false},
    {"sale_items", "list_price", false},
    {"returns", "taxable_amount", true},
    {"returns", "gst_amount", true},
    {"returns", "refund_amount", true},
    {"purchases", "subtotal", true},
    {"purchases", "tax_amount", true},
    {"purchases", "discount_amount", true},
    {"purchases", "total_amount", true},
    {"purchases", "amount_paid", true},
    {"purchase_items", "unit_price", true},
    {"purchase_items", "subtotal", true},
    {"purchase_items", "gst_amount", true},
    {"purchase_items", "total", true},
    {"products", "cost_price", false},
    {"products", "selling_price", false},
    {"products", "mrp", false},
    {"batches", "cost_price", false},
    {"batches", "mrp", false},
};

/// The schema this code keeps, in `PRAGMA user_version`: 1 had payments and opening balances in
/// paise, 2 the documents (bills, returns, purchases) as well, 3 every amount there is (the
/// prices of products and batches too).
constexpr std::int64_t kSchemaVersion = 3;

/// Moves every money column still in rupees to whole paise, rounded to the paisa, in one
/// transaction that keeps every row and id. Runs once (the schema version says it ran); run
/// again, it finds no rupee column left and changes nothing.
void migrateMoneyToPaise(Db &db) {
    if (db.queryOne("PRAGMA user_version")->integer("user_version") >= kSchemaVersion)
        return;
    db.transaction([&] {
        for (const RupeeColumn &c : kRupeeColumns) {
            if (!hasColumn(db, c.table, c.column))
                continue;
            const std::string table = c.table;
            const std::string rupees = c.column;
            const std::string paise = rupees + "_paise";
            db.execute("ALTER TABLE " + table + " ADD COLUMN " + paise + " INTEGER" +
                       (c.notNull ? " NOT NULL DEFAULT 0" : ""));
            db.execute("UPDATE " + table + " SET " + paise + " = CAST(ROUND(" + rupees +
                       " * 100) AS INTEGER) WHERE " + rupees + " IS NOT NULL");
            db.execute("ALTER TABLE " + table + " DROP COLUMN " + rupees);
        }
        db.execute("PRAGMA user_version = " + std::to_string(kSchemaVersion));
    });
}

} // namespace

void migrate(Db &db) {
    db.executeScript(R"sql(
CREATE TABLE IF NOT EXISTS tenants (
    id          INTEGER PRIMARY KEY,
    name        TEXT NOT NULL,
    plan        TEXT NOT NULL DEFAULT 'standard',
    status      TEXT NOT NULL DEFAULT 'active',
    created_at  TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS users (
    id             INTEGER PRIMARY KEY,
    tenant_id      INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    email          TEXT NOT NULL UNIQUE,
    password_hash  TEXT NOT NULL,
    full_name      TEXT,
    role           TEXT NOT NULL CHECK (role IN ('owner', 'admin', 'manager', 'staff')),
    permissions    TEXT,            -- JSON array; NULL means the role's defaults
    is_active      INTEGER NOT NULL DEFAULT 1,
    created_at     TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS users_tenant ON users(tenant_id);

CREATE TABLE IF NOT EXISTS sessions (
    token_hash  TEXT PRIMARY KEY,   -- BLAKE2b of the token; the token itself is never stored
    user_id     INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    tenant_id   INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    created_at  INTEGER NOT NULL,   -- unix seconds
    expires_at  INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS sessions_expiry ON sessions(expires_at);

CREATE TABLE IF NOT EXISTS tenant_settings (
    tenant_id               INTEGER PRIMARY KEY REFERENCES tenants(id) ON DELETE CASCADE,
    business_name           TEXT,
    gstin                   TEXT,
    pan_number              TEXT,
    address_street          TEXT,
    address_city            TEXT,
    address_state           TEXT,
    address_pincode         TEXT,
    phone                   TEXT,
    email                   TEXT,
    logo_url                TEXT,
    invoice_prefix          TEXT NOT NULL DEFAULT 'INV',
    invoice_footer_text     TEXT,
    invoice_title           TEXT NOT NULL DEFAULT 'TAX INVOICE',
    default_invoice_format  TEXT NOT NULL DEFAULT 'thermal',
    show_hsn_column         INTEGER NOT NULL DEFAULT 1,
    show_discount_column    INTEGER NOT NULL DEFAULT 1,
    currency_symbol         TEXT NOT NULL DEFAULT '₹',
    default_gst_rate        TEXT NOT NULL DEFAULT '18',
    low_stock_threshold     INTEGER NOT NULL DEFAULT 10,
    allow_negative_stock    INTEGER NOT NULL DEFAULT 0,
    default_payment_method  TEXT NOT NULL DEFAULT 'cash',
    upi_id                  TEXT,
    show_upi_qr             INTEGER NOT NULL DEFAULT 0,
    updated_at              TEXT NOT NULL
);

-- The catalogue: one row per product of a tenant. Prices exclude GST; quantities may be
-- fractional (loose goods by the kilogram or litre).
CREATE TABLE IF NOT EXISTS products (
    id             INTEGER PRIMARY KEY,
    tenant_id      INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    sku            TEXT NOT NULL,
    barcode        TEXT,
    name           TEXT NOT NULL,
    description    TEXT,
    category       TEXT,
    unit           TEXT NOT NULL DEFAULT 'pcs',
    hsn_code       TEXT,
    gst_rate             REAL NOT NULL DEFAULT 0,
    cost_price_paise     INTEGER,
    selling_price_paise  INTEGER,
    mrp_paise            INTEGER,
    current_stock  REAL NOT NULL DEFAULT 0,
    is_active      INTEGER NOT NULL DEFAULT 1,
    created_at     TEXT NOT NULL,
    updated_at     TEXT NOT NULL,
    UNIQUE (tenant_id, sku)
);
CREATE INDEX IF NOT EXISTS products_barcode ON products(tenant_id, barcode);
-- Scans match barcodes without regard to case.
CREATE INDEX IF NOT EXISTS products_barcode_nocase ON products(tenant_id, barcode COLLATE NOCASE);

-- Every change of a product's stock, with the balance after it.
CREATE TABLE IF NOT EXISTS stock_movements (
    id            INTEGER PRIMARY KEY,
    tenant_id     INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    product_id    INTEGER NOT NULL REFERENCES products(id) ON DELETE CASCADE,
    event_type    TEXT NOT NULL,   -- opening, adjustment, sale, return, purchase, transfer
    reference_id  TEXT,
    delta_qty     REAL NOT NULL,
    stock_after   REAL NOT NULL,
    notes         TEXT,
    created_by    INTEGER REFERENCES users(id) ON DELETE SET NULL,
    created_at    TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS stock_movements_product ON stock_movements(tenant_id, product_id, id);

CREATE TABLE IF NOT EXISTS stock_adjustments (
    id               INTEGER PRIMARY KEY,
    tenant_id        INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    product_id       INTEGER NOT NULL REFERENCES products(id) ON DELETE CASCADE,
    quantity         REAL NOT NULL,
    reason           TEXT NOT NULL,
    notes            TEXT,
    stock_before     REAL NOT NULL,
    stock_after      REAL NOT NULL,
    idempotency_key  TEXT NOT NULL,
    created_by       INTEGER REFERENCES users(id) ON DELETE SET NULL,
    created_at       TEXT NOT NULL,
    UNIQUE (tenant_id, idempotency_key)
);

-- The stored answer of each stock-changing post, so that a repeat with the same key is
-- answered the same way and changes nothing (routes/Idempotency.h).
CREATE TABLE IF NOT EXISTS idempotency_keys (
    tenant_id        INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    idempotency_key  TEXT NOT NULL,
    operation        TEXT NOT NULL,   -- method and path, "POST /api/v1/adjustments"
    request_hash     TEXT NOT NULL,   -- BLAKE2b of the body's canonical JSON
    status           INTEGER NOT NULL,
    response         TEXT NOT NULL,
    created_at       TEXT NOT NULL,
    PRIMARY KEY (tenant_id, idempotency_key)
);
)sql");

    // The selling side: customers, suppliers, sales, purchases and the payments against them.
    // Amounts are whole paise (`_paise` columns); documents store their own totals, computed once
    // when they are made, so later changes of a product's price or rate never rewrite old bills.
    db.executeScript(R"sql(
CREATE TABLE IF NOT EXISTS customers (
    id               INTEGER PRIMARY KEY,
    tenant_id        INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    name             TEXT NOT NULL,
    phone            TEXT,
    email            TEXT,
    gstin            TEXT,            -- its first two digits name the customer's state
    age              INTEGER,
    address_street   TEXT,
    address_city     TEXT,
    address_state    TEXT,
    address_pincode  TEXT,
    is_active        INTEGER NOT NULL DEFAULT 1,
    created_at       TEXT NOT NULL,
    updated_at       TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS customers_tenant ON customers(tenant_id, name);

CREATE TABLE IF NOT EXISTS suppliers (
    id             INTEGER PRIMARY KEY,
    tenant_id      INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    name           TEXT NOT NULL,
    gstin          TEXT,
    contact_name   TEXT,
    contact_phone  TEXT,
    contact_email  TEXT,
    address        TEXT,
    address_state  TEXT,
    is_active      INTEGER NOT NULL DEFAULT 1,
    created_at     TEXT NOT NULL,
    updated_at     TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS suppliers_tenant ON suppliers(tenant_id, name);

-- One row per bill. Invoice numbers run per tenant and Indian financial year (invoice_seq
-- within financial_year); the customer fields are a copy taken at the sale, so the bill stays
-- as printed when the customer record changes.
CREATE TABLE IF NOT EXISTS sales (
    id               INTEGER PRIMARY KEY,
    tenant_id        INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    sale_number      TEXT NOT NULL,
    invoice_number   TEXT NOT NULL,
    financial_year   TEXT NOT NULL,   -- "2026-27"
    invoice_seq      INTEGER NOT NULL,
    sale_date        TEXT NOT NULL,   -- business day, YYYY-MM-DD
    customer_id      INTEGER REFERENCES customers(id) ON DELETE SET NULL,
    customer_name    TEXT,
    customer_phone   TEXT,
    customer_gstin   TEXT,
    customer_age     INTEGER,
    gst_type         TEXT NOT NULL CHECK (gst_type IN ('intra', 'inter')),
    subtotal_paise     INTEGER NOT NULL,
    gst_total_paise    INTEGER NOT NULL,
    cgst_paise         INTEGER NOT NULL,
    sgst_paise         INTEGER NOT NULL,
    igst_paise         INTEGER NOT NULL,
    discount_paise     INTEGER NOT NULL DEFAULT 0,   -- the part of the bill discount that applied
    total_paise        INTEGER NOT NULL,
    payment_method   TEXT NOT NULL,
    payment_status   TEXT NOT NULL CHECK (payment_status IN ('unpaid', 'partial', 'paid')),
    amount_paid_paise  INTEGER NOT NULL DEFAULT 0,
    idempotency_key  TEXT,
    created_by       INTEGER REFERENCES users(id) ON DELETE SET NULL,
    created_at       TEXT NOT NULL,
    UNIQUE (tenant_id, invoice_number),
    UNIQUE (tenant_id, financial_year, invoice_seq),
    UNIQUE (tenant_id, idempotency_key)
);
CREATE INDEX IF NOT EXISTS sales_date ON sales(tenant_id, sale_date);
CREATE INDEX IF NOT EXISTS sales_customer ON sales(tenant_id, customer_id);

CREATE TABLE IF NOT EXISTS sale_items (
    id            INTEGER PRIMARY KEY,
    tenant_id     INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    sale_id       INTEGER NOT NULL REFERENCES sales(id) ON DELETE CASCADE,
    product_id    INTEGER REFERENCES products(id) ON DELETE SET NULL,
    product_name  TEXT NOT NULL,
    product_sku   TEXT,
    hsn_code      TEXT,
    quantity           REAL NOT NULL,
    unit_price_paise   INTEGER NOT NULL,   -- excluding GST
    gst_rate           REAL NOT NULL,
    subtotal_paise     INTEGER NOT NULL,   -- taxable value, quantity x unit price
    gst_amount_paise   INTEGER NOT NULL,
    cgst_amount_paise  INTEGER NOT NULL,
    sgst_amount_paise  INTEGER NOT NULL,
    igst_amount_paise  INTEGER NOT NULL,
    total_paise        INTEGER NOT NULL,
    stock_after        REAL,
    unit_cost_paise    INTEGER,   -- what a unit had cost the shop when it was sold
    list_price_paise   INTEGER,   -- the product's price when a price was changed at the counter
    price_changed_by   INTEGER REFERENCES users(id) ON DELETE SET NULL
);
CREATE INDEX IF NOT EXISTS sale_items_sale ON sale_items(tenant_id, sale_id);

-- Goods bought. An opening-balance purchase records stock that was already on the shelf when
-- the product was entered, so that its input tax can be claimed; it moves no stock.
CREATE TABLE IF NOT EXISTS purchases (
    id                       INTEGER PRIMARY KEY,
    tenant_id                INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    purchase_number          TEXT NOT NULL,
    financial_year           TEXT NOT NULL,
    purchase_seq             INTEGER NOT NULL,
    purchase_date            TEXT NOT NULL,   -- YYYY-MM-DD
    supplier_id              INTEGER REFERENCES suppliers(id) ON DELETE SET NULL,
    supplier_name            TEXT,
    supplier_invoice_number  TEXT,
    subtotal_paise           INTEGER NOT NULL,
    tax_amount_paise         INTEGER NOT NULL,
    discount_amount_paise    INTEGER NOT NULL DEFAULT 0,
    total_amount_paise       INTEGER NOT NULL,
    status                   TEXT NOT NULL DEFAULT 'received',
    payment_status           TEXT NOT NULL CHECK (payment_status IN ('pending', 'partial', 'paid')),
    amount_paid_paise        INTEGER NOT NULL DEFAULT 0,
    is_opening_balance       INTEGER NOT NULL DEFAULT 0,
    notes                    TEXT,
    idempotency_key          TEXT,
    created_by               INTEGER REFERENCES users(id) ON DELETE SET NULL,
    created_at               TEXT NOT NULL,
    UNIQUE (tenant_id, purchase_number),
    UNIQUE (tenant_id, financial_year, purchase_seq),
    UNIQUE (tenant_id, idempotency_key)
);
CREATE INDEX IF NOT EXISTS purchases_date ON purchases(tenant_id, purchase_date);
CREATE INDEX IF NOT EXISTS purchases_supplier ON purchases(tenant_id, supplier_id);

CREATE TABLE IF NOT EXISTS purchase_items (
    id            INTEGER PRIMARY KEY,
    tenant_id     INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    purchase_id   INTEGER NOT NULL REFERENCES purchases(id) ON DELETE CASCADE,
    product_id    INTEGER REFERENCES products(id) ON DELETE SET NULL,
    product_name  TEXT NOT NULL,
    product_sku   TEXT,
    quantity          REAL NOT NULL,
    unit_price_paise  INTEGER NOT NULL,   -- cost excluding GST
    gst_rate          REAL NOT NULL,
    subtotal_paise    INTEGER NOT NULL,
    gst_amount_paise  INTEGER NOT NULL,
    total_paise       INTEGER NOT NULL,
    stock_before  REAL,
    stock_after   REAL,
    ledger_id     TEXT             -- the stock movement this line made, when it made one
);
CREATE INDEX IF NOT EXISTS purchase_items_purchase ON purchase_items(tenant_id, purchase_id);

-- Money received against a sale or a customer's opening balance, or paid against a purchase or
-- a supplier's opening balance.
CREATE TABLE IF NOT EXISTS payments (
    id                INTEGER PRIMARY KEY,
    tenant_id         INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    reference_type    TEXT NOT NULL CHECK (reference_type IN ('sale', 'purchase',
                                                          'opening_balance')),
    reference_id      INTEGER NOT NULL,
    amount_paise      INTEGER NOT NULL CHECK (amount_paise > 0),
    payment_mode      TEXT NOT NULL,
    reference_number  TEXT,
    notes             TEXT,
    payment_date      TEXT NOT NULL,   -- YYYY-MM-DD
    created_by        INTEGER REFERENCES users(id) ON DELETE SET NULL,
    created_at        TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS payments_reference ON payments(tenant_id, reference_type, reference_id);

-- Goods taken back against a sale, one line of it per return. Return numbers run per tenant and
-- Indian financial year like invoice numbers. The refund is the line's amount pro rata for the
-- units, kept with its taxable and GST parts so that reports can take both back off the sales.
CREATE TABLE IF NOT EXISTS returns (
    id                 INTEGER PRIMARY KEY,
    tenant_id          INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    return_number      TEXT NOT NULL,
    financial_year     TEXT NOT NULL,
    return_seq         INTEGER NOT NULL,
    return_date        TEXT NOT NULL,   -- business day, YYYY-MM-DD
    sale_id            INTEGER NOT NULL REFERENCES sales(id) ON DELETE CASCADE,
    sale_item_id       INTEGER NOT NULL REFERENCES sale_items(id) ON DELETE CASCADE,
    product_id         INTEGER REFERENCES products(id) ON DELETE SET NULL,
    product_name       TEXT NOT NULL,
    product_sku        TEXT,
    quantity_returned  REAL NOT NULL CHECK (quantity_returned > 0),
    reason             TEXT NOT NULL,
    condition          TEXT NOT NULL CHECK (condition IN ('restockable', 'damaged', 'destroyed')),
    notes              TEXT,
    taxable_amount_paise  INTEGER NOT NULL,
    gst_amount_paise      INTEGER NOT NULL,
    refund_amount_paise   INTEGER NOT NULL,   -- taxable + GST
    status             TEXT NOT NULL CHECK (status IN ('pending', 'approved', 'rejected',
                                                       'restocked', 'refunded')),
    idempotency_key    TEXT,
    created_by         INTEGER REFERENCES users(id) ON DELETE SET NULL,
    created_at         TEXT NOT NULL,
    UNIQUE (tenant_id, return_number),
    UNIQUE (tenant_id, financial_year, return_seq),
    UNIQUE (tenant_id, idempotency_key)
);
CREATE INDEX IF NOT EXISTS returns_date ON returns(tenant_id, return_date);
CREATE INDEX IF NOT EXISTS returns_sale ON returns(tenant_id, sale_id, sale_item_id);

-- What a customer or supplier owed, or was owed, when the shop started keeping its books here:
-- one per party, replaced when set again. Positive: the party owes the shop.
CREATE TABLE IF NOT EXISTS party_opening_balances (
    id          INTEGER PRIMARY KEY,
    tenant_id   INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    party_type  TEXT NOT NULL CHECK (party_type IN ('customer', 'supplier')),
    party_id       INTEGER NOT NULL,
    balance_paise  INTEGER NOT NULL,
    as_of_date  TEXT NOT NULL,   -- YYYY-MM-DD
    created_at  TEXT NOT NULL,
    updated_at  TEXT NOT NULL,
    UNIQUE (tenant_id, party_type, party_id)
);

-- The staff register and its salary payments. Amounts are whole paise.
CREATE TABLE IF NOT EXISTS employees (
    id                   INTEGER PRIMARY KEY,
    tenant_id            INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    employee_code        TEXT NOT NULL,
    full_name            TEXT NOT NULL,
    email                TEXT,
    phone                TEXT,
    department           TEXT,
    designation          TEXT,
    employment_type      TEXT NOT NULL DEFAULT 'full_time',
    hire_date            TEXT,
    salary_paise         INTEGER NOT NULL,
    salary_type          TEXT NOT NULL DEFAULT 'monthly',
    pay_frequency        TEXT NOT NULL DEFAULT 'monthly',
    hours_per_day        INTEGER,
    days_per_week        INTEGER,
    bank_name            TEXT,
    bank_account_number  TEXT,
    bank_ifsc_code       TEXT,
    status               TEXT NOT NULL DEFAULT 'active',
    termination_date     TEXT,
    created_at           TEXT NOT NULL,
    updated_at           TEXT NOT NULL,
    UNIQUE (tenant_id, employee_code)
);

CREATE TABLE IF NOT EXISTS salary_payments (
    id                INTEGER PRIMARY KEY,
    tenant_id         INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    employee_id       INTEGER NOT NULL REFERENCES employees(id) ON DELETE CASCADE,
    payment_date      TEXT NOT NULL,
    period_start      TEXT NOT NULL,
    period_end        TEXT NOT NULL,
    base_paise        INTEGER NOT NULL,
    overtime_hours    INTEGER,
    overtime_paise    INTEGER NOT NULL DEFAULT 0,
    bonus_paise       INTEGER NOT NULL DEFAULT 0,
    deductions_paise  INTEGER NOT NULL DEFAULT 0,
    net_paise         INTEGER NOT NULL,
    payment_method    TEXT NOT NULL,
    reference_number  TEXT,
    notes             TEXT,
    status            TEXT NOT NULL DEFAULT 'paid',
    created_by        INTEGER REFERENCES users(id) ON DELETE SET NULL,
    created_at        TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS salary_payments_employee
    ON salary_payments(tenant_id, employee_id, period_start);
)sql");

    // What a unit sold had cost the shop when it was sold, so that the cost of goods sold stays
    // as it was when the product's cost price changes later. Added to databases made before it
    // (in rupees then, as they kept money).
    if (!hasColumn(db, "sale_items", "unit_cost") &&
        !hasColumn(db, "sale_items", "unit_cost_paise"))
        db.execute("ALTER TABLE sale_items ADD COLUMN unit_cost REAL");
    // A price changed at the counter keeps the list price it replaced and who changed it.
    if (!hasColumn(db, "sale_items", "price_changed_by")) {
        db.execute("ALTER TABLE sale_items ADD COLUMN list_price REAL");
        db.execute("ALTER TABLE sale_items ADD COLUMN price_changed_by INTEGER "
                   "REFERENCES users(id) ON DELETE SET NULL");
    }
    // The last working day of an employee who left, for the final salary. Employees who left
    // before it was recorded take the day their record last changed.
    if (!hasColumn(db, "employees", "termination_date")) {
        db.transaction([&] {
            db.execute("ALTER TABLE employees ADD COLUMN termination_date TEXT");
            db.execute("UPDATE employees SET termination_date = SUBSTR(updated_at, 1, 10) "
                       "WHERE status IN ('terminated', 'resigned')");
        });
    }
    // Databases made before sign-ins were recorded get the column.
    if (!db.queryOne("SELECT 1 AS x FROM pragma_table_info('users') WHERE name = 'last_login_at'"))
        db.execute("ALTER TABLE users ADD COLUMN last_login_at TEXT");
    // Integrations with outside systems, and bank statements reconciled against payments.
    db.executeScript(R"sql(
-- Only a hash of an API key is kept, with its first characters for recognising it.
CREATE TABLE IF NOT EXISTS integrations (
    id                   INTEGER PRIMARY KEY,
    tenant_id            INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    name                 TEXT NOT NULL,
    source               TEXT NOT NULL,
    status               TEXT NOT NULL CHECK (status IN ('ACTIVE', 'PAUSED', 'REVOKED')),
    api_key_hash         TEXT NOT NULL UNIQUE,
    api_key_prefix       TEXT NOT NULL,
    total_requests       INTEGER NOT NULL DEFAULT 0,
    total_failures       INTEGER NOT NULL DEFAULT 0,
    rate_limit_hits      INTEGER NOT NULL DEFAULT 0,
    rate_window_start    INTEGER NOT NULL DEFAULT 0,   -- Unix minute of the counted window
    rate_window_count    INTEGER NOT NULL DEFAULT 0,
    last_request_at      TEXT,
    last_failure_reason  TEXT,
    created_by           INTEGER REFERENCES users(id) ON DELETE SET NULL,
    created_at           TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS integrations_tenant ON integrations(tenant_id, id);

CREATE TABLE IF NOT EXISTS bank_accounts (
    id          INTEGER PRIMARY KEY,
    tenant_id   INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    name        TEXT NOT NULL,
    created_at  TEXT NOT NULL,
    UNIQUE (tenant_id, name)
);

-- One statement entry. Amounts are whole paise. `fingerprint` identifies the entry within its
-- account (its fields and how many identical entries came before it in the same file), so a
-- statement imported again adds nothing.
CREATE TABLE IF NOT EXISTS bank_transactions (
    id                INTEGER PRIMARY KEY,
    tenant_id         INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    account_id        INTEGER NOT NULL REFERENCES bank_accounts(id) ON DELETE CASCADE,
    transaction_date  TEXT NOT NULL,   -- YYYY-MM-DD
    description       TEXT NOT NULL,
    reference         TEXT NOT NULL,
    credit_paise      INTEGER NOT NULL DEFAULT 0,
    debit_paise       INTEGER NOT NULL DEFAULT 0,
    balance_paise     INTEGER,
    match_status      TEXT NOT NULL CHECK (match_status IN ('unmatched', 'matched', 'manual',
                                                           'excluded')),
    payment_id        INTEGER REFERENCES payments(id) ON DELETE SET NULL,
    fingerprint       TEXT NOT NULL,
    created_at        TEXT NOT NULL,
    UNIQUE (tenant_id, account_id, fingerprint)
);
CREATE INDEX IF NOT EXISTS bank_transactions_date
    ON bank_transactions(tenant_id, account_id, transaction_date);
CREATE UNIQUE INDEX IF NOT EXISTS bank_transactions_payment
    ON bank_transactions(tenant_id, payment_id) WHERE payment_id IS NOT NULL;

-- The business assistant's answered questions, kept per user so each sees only their own.
CREATE TABLE IF NOT EXISTS assistant_conversations (
    id          INTEGER PRIMARY KEY,
    tenant_id   INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    user_id     INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    question    TEXT NOT NULL,
    answer      TEXT NOT NULL,
    intent      TEXT NOT NULL,
    confidence  TEXT NOT NULL,
    reasoning   TEXT NOT NULL,   -- JSON array of the steps
    created_at  TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS assistant_conversations_user
    ON assistant_conversations(tenant_id, user_id, id);
)sql");
    // Stock locations. Products keep the business's total stock; other warehouses than MAIN
    // keep their own rows, and MAIN holds the rest (routes/Warehouses.h).
    db.executeScript(R"sql(
CREATE TABLE IF NOT EXISTS warehouses (
    id          INTEGER PRIMARY KEY,
    tenant_id   INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    name        TEXT NOT NULL,
    code        TEXT NOT NULL,   -- upper case
    address     TEXT NOT NULL DEFAULT '',
    city        TEXT NOT NULL DEFAULT '',
    state       TEXT NOT NULL DEFAULT '',
    pincode     TEXT NOT NULL DEFAULT '',
    gstin       TEXT NOT NULL DEFAULT '',
    is_default  INTEGER NOT NULL DEFAULT 0,
    created_at  TEXT NOT NULL,
    UNIQUE (tenant_id, code)
);

CREATE TABLE IF NOT EXISTS warehouse_stock (
    tenant_id     INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    warehouse_id  INTEGER NOT NULL REFERENCES warehouses(id) ON DELETE CASCADE,
    product_id    INTEGER NOT NULL REFERENCES products(id) ON DELETE CASCADE,
    quantity      REAL NOT NULL,
    PRIMARY KEY (warehouse_id, product_id)
);
CREATE INDEX IF NOT EXISTS warehouse_stock_product ON warehouse_stock(tenant_id, product_id);

CREATE TABLE IF NOT EXISTS stock_transfers (
    id                 INTEGER PRIMARY KEY,
    tenant_id          INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    transfer_number    TEXT NOT NULL,
    from_warehouse_id  INTEGER NOT NULL REFERENCES warehouses(id),
    to_warehouse_id    INTEGER NOT NULL REFERENCES warehouses(id),
    status             TEXT NOT NULL CHECK (status IN ('draft', 'in_transit', 'received',
                                                       'cancelled')),
    notes              TEXT NOT NULL DEFAULT '',
    transfer_date      TEXT NOT NULL,   -- YYYY-MM-DD, Indian calendar
    created_by         INTEGER REFERENCES users(id) ON DELETE SET NULL,
    created_at         TEXT NOT NULL,
    dispatched_at      TEXT,
    received_at        TEXT,
    cancelled_at       TEXT,
    UNIQUE (tenant_id, transfer_number),
    CHECK (from_warehouse_id <> to_warehouse_id)
);
CREATE INDEX IF NOT EXISTS stock_transfers_status ON stock_transfers(tenant_id, status);

CREATE TABLE IF NOT EXISTS stock_transfer_items (
    id                 INTEGER PRIMARY KEY,
    tenant_id          INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    transfer_id        INTEGER NOT NULL REFERENCES stock_transfers(id) ON DELETE CASCADE,
    product_id         INTEGER NOT NULL REFERENCES products(id),
    quantity           REAL NOT NULL CHECK (quantity > 0),
    received_quantity  REAL,
    batch_number       TEXT
);
CREATE INDEX IF NOT EXISTS stock_transfer_items_transfer ON stock_transfer_items(transfer_id);

CREATE TABLE IF NOT EXISTS batches (
    id                  INTEGER PRIMARY KEY,
    tenant_id           INTEGER NOT NULL REFERENCES tenants(id) ON DELETE CASCADE,
    product_id          INTEGER NOT NULL REFERENCES products(id) ON DELETE CASCADE,
    warehouse_id        INTEGER REFERENCES warehouses(id) ON DELETE SET NULL,
    batch_number        TEXT NOT NULL,
    manufacturing_date  TEXT,   -- YYYY-MM-DD
    expiry_date         TEXT,   -- YYYY-MM-DD
    quantity            REAL,
    cost_price_paise    INTEGER,
    mrp_paise           INTEGER,
    created_at          TEXT NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS batches_number
    ON batches(tenant_id, product_id, IFNULL(warehouse_id, 0), batch_number);
CREATE INDEX IF NOT EXISTS batches_expiry ON batches(tenant_id, expiry_date);
)sql");
    migrateBooks(db);
    migrateStockLocations(db);
    migrateGst(db);

    // A bank account entered by hand carries its bank, the last four digits of its number and
    // the balance it opened with; accounts made by an import have none of these.
    for (const char *column : {"bank TEXT", "last_four TEXT", "opening_balance_paise INTEGER"}) {
        const std::string name = std::string(column).substr(0, std::string(column).find(' '));
        if (!hasColumn(db, "bank_accounts", name.c_str()))
            db.execute(std::string("ALTER TABLE bank_accounts ADD COLUMN ") + column);
    }
    // Last: the steps above bring an older database to the shape of the release before money
    // was kept in paise.
    migrateMoneyToPaise(db);
}

} // namespace devserver
