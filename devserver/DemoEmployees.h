#pragma once

namespace devserver {

class Accounts;
class Db;

/// Gives the demo shop's team a sign-in history: the admin and the manager signed in a few days
/// ago, the staff member never. Only where no member has signed in yet.
void seedDemoTeam(Db &db, Accounts &accounts);

/// Seeds each demo tenant's staff register: employees paid by the month, the year, the week, the
/// day and the hour, one on leave and one terminated, and salary payments for the last month or
/// weeks. Only for a tenant with no employees yet. Dates are relative to today.
void seedDemoEmployees(Db &db, Accounts &accounts);

} // namespace devserver
