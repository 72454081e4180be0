#pragma once

namespace devserver {

class Accounts;
class Db;

/// Seeds each demo tenant's bank accounts with statements built from its own recent non-cash
/// payments (and the charges and transfers a real statement has), imported the way a user
/// imports a file, and a few integrations with figures. Only for a tenant with no bank account
/// and no integration yet; runs after the selling side is seeded.
void seedDemoBank(Db &db, Accounts &accounts);

} // namespace devserver
