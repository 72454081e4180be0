#include "devserver/Schema.h"

#include "devserver/Db.h"

namespace devserver {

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
    gst_rate       REAL NOT NULL DEFAULT 0,
    cost_price     REAL,
    selling_price  REAL,
    mrp            REAL,
    current_stock  REAL NOT NULL DEFAULT 0,
    is_active      INTEGER NOT NULL DEFAULT 1,
    created_at     TEXT NOT NULL,
    updated_at     TEXT NOT NULL,
    UNIQUE (tenant_id, sku)
);
CREATE INDEX IF NOT EXISTS products_barcode ON products(tenant_id, barcode);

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
}

} // namespace devserver
