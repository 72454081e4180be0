/*
 * Paints the receipt dialog controller's current document in a Quick item, one layout pixel per
 * item pixel. setController keeps a single connection to the chosen controller's change signal;
 * each change resets the implicit size to the layout width and content height and schedules a
 * repaint, which calls Document::paint over the item's rect.
 */
#include "DocumentPreview.h"

#include <QPainter>

namespace tavel::documents {

DocumentPreview::DocumentPreview(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setFillColor(Qt::white);
}

void DocumentPreview::setController(ReceiptDialogController *controller) {
    if (m_controller == controller)
        return;
    // Dropping the old connection keeps a previous controller's changes from resizing or
    // repainting this item.
    disconnect(m_connection);
    m_controller = controller;
    if (controller)
        m_connection = connect(controller, &ReceiptDialogController::documentChanged, this,
                               &DocumentPreview::documentChanged);
    emit controllerChanged();
    // Called directly so size and picture follow the new controller without waiting for its next
    // signal.
    documentChanged();
}

void DocumentPreview::documentChanged() {
    const auto document = m_controller ? m_controller->document() : nullptr;
    setImplicitSize(document ? document->layoutWidth() : 0,
                    document ? document->contentHeight(document->layoutWidth()) : 0);
    update();
}

void DocumentPreview::paint(QPainter *painter) {
    const auto document = m_controller ? m_controller->document() : nullptr;
    if (!document)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    document->paint(*painter, document->layoutWidth(), QRectF(0, 0, width(), height()));
}

} // namespace tavel::documents
