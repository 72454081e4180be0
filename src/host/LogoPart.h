#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace tavel::host {

/// One still layer of the logo mark, painted from the mark's 100 × 100 drawing scaled to the
/// item's size. The mark is stacked from these layers so that each can move on its own (rings
/// turn, blades bob, the core pulses) while the drawing stays vector-sharp at any size.
class LogoPart : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Part part READ part WRITE setPart NOTIFY partChanged)
public:
    enum Part {
        OuterRing,
        InnerRing,
        TopBlade,
        RightBlade,
        BottomBlade,
        LeftBlade,
        Aura,
        Core,
        CentreLight,
    };
    Q_ENUM(Part)

    explicit LogoPart(QQuickItem *parent = nullptr);

    Part part() const { return m_part; }
    void setPart(Part part);

    void paint(QPainter *painter) override;

signals:
    void partChanged();

private:
    Part m_part = OuterRing;
};

} // namespace tavel::host
