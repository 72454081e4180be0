#pragma once

#include "EmployeeRecords.h"
#include "documents/ReportPdf.h"

namespace tavel::admin {

/// The slip of one recorded salary payment: who was paid, for which period, what the pay was
/// made of and the net pay in figures and in words.
struct Payslip {
    QString businessName;
    EmployeeRecord employee;
    SalaryPayment payment;

    documents::ReportPdf draw() const;
    /// "payslip-{code}-{period start}.pdf"
    QString fileName() const;
};

} // namespace tavel::admin
