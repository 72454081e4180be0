#pragma once

namespace devserver {

class Accounts;
class Db;

/// Seeds the selling side of the demo tenants: customers, suppliers, about a month of sales
/// (paid at the counter, on credit and part-paid), older unpaid bills so that every aging range
/// has rows, and purchases unpaid and part-paid. Sells only products of the tenant's catalogue
/// as it stands, so it runs after the catalogue is seeded, and only for a tenant that has no
/// customers, suppliers or sales yet. A fixed seed makes every run the same, relative to today.
void seedDemoSelling(Db &db, Accounts &accounts);

/// Seeds a few returns on each demo tenant's recent bills, dated a day or a few after their sale,
/// of every condition and with a few statuses, so that the returns history has rows. Only for a
/// tenant that has sales but no returns yet, so a database seeded before returns existed gets
/// them too.
void seedDemoReturns(Db &db, Accounts &accounts);

} // namespace devserver
