#pragma once

namespace devserver {

class Accounts;
class Db;

/// Seeds the demo tenants and accounts of DemoAccounts.h with filled business settings. Does
/// nothing for a tenant that is already there, so starting again with --demo is harmless.
void seedDemo(Db &db, Accounts &accounts);

/// Grows the demo shop's catalogue to `count` products (demo::largeCatalogue), so the whole
/// program can be tried at a large shop's size. Does nothing when it already has that many.
void seedLargeCatalogue(Db &db, Accounts &accounts, int count);

} // namespace devserver
