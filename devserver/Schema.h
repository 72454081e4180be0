#pragma once

namespace devserver {

class Db;

/// Creates the tables the server needs; safe to run on a database that already has them. Every
/// business row carries `tenant_id`, and every query of a handler is scoped by it.
void migrate(Db &db);

} // namespace devserver
