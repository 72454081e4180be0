#pragma once

namespace devserver {

class Router;
class FaultTable;

// One registration function per area; each adds its paths to the router.
void registerSystemRoutes(Router &router);
void registerAuthRoutes(Router &router);
void registerTenantRoutes(Router &router);
/// Stock adjustments (the other stock-changing posts follow the same idempotency rules).
void registerStockRoutes(Router &router);
/// The catalogue: list, create, stock history, look-up by barcode.
void registerProductRoutes(Router &router);
/// Sheets of barcode labels for products, as a PDF file.
void registerLabelRoutes(Router &router);
/// Customers (read), sales, payments with receivables and payables.
void registerCustomerRoutes(Router &router);
void registerSaleRoutes(Router &router);
/// The sales list of a date range, and a sale found by its invoice number for a return.
void registerSaleHistoryRoutes(Router &router);
/// A sale's receipt as a PDF file.
void registerReceiptRoutes(Router &router);
/// Returns against past sales: taking goods back, and the list of returns.
void registerReturnRoutes(Router &router);
/// The reports' figures of a period.
void registerReportRoutes(Router &router);
/// The report kinds' summaries, the accounting statements and the accounts' exports.
void registerReportFigureRoutes(Router &router);
/// The outward-supplies GST return of a period.
void registerGstr1Routes(Router &router);
/// The dashboards' analyses: profit, inventory health, reorder suggestions, demand trend.
void registerIntelligenceRoutes(Router &router);
/// The business assistant: questions answered by rules over the same figures, and its history.
void registerAssistantRoutes(Router &router);
void registerPaymentRoutes(Router &router);
/// Sending a sale's invoice to its customer on WhatsApp.
void registerWhatsappRoutes(Router &router);
/// Suppliers and purchases: recording goods bought, and the purchase history.
void registerPurchaseRoutes(Router &router);
/// The statement of account of a customer or supplier, and their opening balances.
void registerPartyLedgerRoutes(Router &router);
/// Team members: the accounts of a business, their roles and whether they may sign in.
void registerTeamRoutes(Router &router);
/// The staff register and salary payments.
void registerEmployeeRoutes(Router &router);
/// Integrations with outside systems and their API keys.
void registerIntegrationRoutes(Router &router);
/// Bank accounts, statement import and reconciliation against payments.
void registerBankRoutes(Router &router);
/// Warehouses, their stock and the transfers between them.
void registerWarehouseRoutes(Router &router);
/// Batches of a product with their expiry dates.
void registerBatchRoutes(Router &router);
/// Only for a server started in fault mode.
void registerFaultRoutes(Router &router, FaultTable &faults);

} // namespace devserver
