#pragma once

#include "ReceiptDialogController.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavel::documents {

/// Shows the receipt dialog's document at its real layout size (one layout pixel to one item
/// pixel), painted by the same code that prints it and writes its PDF. Its implicit size is the
/// document's; without a document it is empty.
class DocumentPreview : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tavel::documents::ReceiptDialogController *controller READ controller WRITE
                   setController NOTIFY controllerChanged)
public:
    explicit DocumentPreview(QQuickItem *parent = nullptr);

    ReceiptDialogController *controller() const { return m_controller; }
    void setController(ReceiptDialogController *controller);

    void paint(QPainter *painter) override;

signals:
    void controllerChanged();

private:
    void documentChanged();

    QPointer<ReceiptDialogController> m_controller;
    QMetaObject::Connection m_connection;
};

} // namespace tavel::documents
