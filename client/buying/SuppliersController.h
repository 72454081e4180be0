#pragma once

#include "SupplierRecord.h"
#include "core/RowModel.h"
#include "core/Session.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace tavel::buying {

class BuyingService;

/// The suppliers screen: the tenant's suppliers searched in memory, and the dialog that adds one
/// or edits one.
///
/// The view calls load() when it opens, sets `searchText` as it is typed, calls openAdd() on
/// "Add Supplier", openEdit(row) on a row's pencil, sets the six fields as they are typed and
/// calls save() on the dialog's button and closeDialog() on Cancel, Escape or a click outside.
/// Toasts arrive through notify().
///
/// A save succeeds only when the back end answers with the saved supplier: a not-found answer
/// (no record) is a failure, told as one, and the dialog keeps its entries. Fields emptied in
/// an edit are sent as null, so that the back end clears them.
class SuppliersController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        tavel::core::Session *session READ session WRITE setSession NOTIFY sessionChanged REQUIRED)
    /// The suppliers that pass the search (a RowModel). Columns: id, name, ledgerPath (the
    /// supplier's ledger screen), gstin, contact, address, status, statusTone.
    Q_PROPERTY(QObject *suppliers READ suppliersObject CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    /// "{active} active of {total} total", over the whole list whatever the search.
    Q_PROPERTY(QString counts READ counts NOTIFY countsChanged)
    Q_PROPERTY(QString emptyMessage READ emptyMessage CONSTANT)

    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogTitle READ dialogTitle NOTIFY dialogChanged)
    Q_PROPERTY(QString submitText READ submitText NOTIFY dialogChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY formChanged)
    Q_PROPERTY(QString gstin READ gstin WRITE setGstin NOTIFY formChanged)
    Q_PROPERTY(QString contactName READ contactName WRITE setContactName NOTIFY formChanged)
    Q_PROPERTY(QString contactPhone READ contactPhone WRITE setContactPhone NOTIFY formChanged)
    Q_PROPERTY(QString contactEmail READ contactEmail WRITE setContactEmail NOTIFY formChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY formChanged)

public:
    explicit SuppliersController(QObject *parent = nullptr);
    ~SuppliersController() override;

    core::Session *session() const { return m_session; }
    void setSession(core::Session *session);

    core::RowModel<SupplierRecord> *suppliers() { return &m_suppliers; }
    QObject *suppliersObject() { return &m_suppliers; }
    bool loading() const { return m_suppliers.loading(); }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    QString counts() const;
    QString emptyMessage() const { return m_suppliers.emptyMessage(); }

    bool dialogOpen() const { return m_dialogOpen; }
    bool editing() const { return m_editing.has_value(); }
    QString dialogTitle() const;
    QString submitText() const;
    bool saving() const { return m_saving; }
    const SupplierForm &form() const { return m_form; }
    QString name() const { return m_form.name; }
    void setName(const QString &v) { setField(m_form.name, v); }
    QString gstin() const { return m_form.gstin; }
    void setGstin(const QString &v) { setField(m_form.gstin, v); }
    QString contactName() const { return m_form.contactName; }
    void setContactName(const QString &v) { setField(m_form.contactName, v); }
    QString contactPhone() const { return m_form.contactPhone; }
    void setContactPhone(const QString &v) { setField(m_form.contactPhone, v); }
    QString contactEmail() const { return m_form.contactEmail; }
    void setContactEmail(const QString &v) { setField(m_form.contactEmail, v); }
    QString address() const { return m_form.address; }
    void setAddress(const QString &v) { setField(m_form.address, v); }

    Q_INVOKABLE void load();
    Q_INVOKABLE void openAdd();
    Q_INVOKABLE void openEdit(int row);
    Q_INVOKABLE void closeDialog();
    Q_INVOKABLE void save();

signals:
    void sessionChanged();
    void loadingChanged();
    void searchTextChanged();
    void countsChanged();
    void dialogChanged();
    void savingChanged();
    void formChanged();
    /// A toast to show: kind is "success", "error", "warning" or "info".
    void notify(const QString &message, const QString &kind);

private:
    void setField(QString &field, const QString &value);
    void showRows();
    void setSaving(bool saving);

    QPointer<core::Session> m_session;
    core::RowModel<SupplierRecord> m_suppliers;
    QList<SupplierRecord> m_all;
    QString m_searchText;
    bool m_dialogOpen = false;
    /// The supplier being edited; none while adding.
    std::optional<SupplierRecord> m_editing;
    SupplierForm m_form;
    bool m_saving = false;
};

} // namespace tavel::buying
