#pragma once

namespace devserver {

class Accounts;
class Db;

/// Seeds the demo tenants and accounts of DemoAccounts.h with filled business settings. Does
/// nothing for a tenant that is already there, so starting again with --demo is harmless.
void seedDemo(Db &db, Accounts &accounts);

} // namespace devserver
