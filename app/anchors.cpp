/*
 * Pairs the form's widgets with the rows of the design table once, at construction, and later
 * recomputes their geometry from the form's current size on request.
 */
#include "app/anchors.h"

#include "window/design.h"

#include <QWidget>

AnchorLayout::AnchorLayout(QWidget *form) : m_form(form)
{
    for (const design::Control &control : design::controls) {
        // A control with no direct child of that name is skipped, so a widget added later is not
        // picked up.
        if (auto *widget = form->findChild<QWidget *>(QString::fromLatin1(control.name),
                                                      Qt::FindDirectChildrenOnly))
            m_items.append({ widget, &control });
    }
}

void AnchorLayout::place(const Anchored &item) const
{
    // Qt's geometry is in device-independent pixels: the design's own 96 per inch.
    const Rect r = design::anchoredPlace(*item.control, m_form->width(), m_form->height(),
                                         design::pixelsPerInch, item.widget->width(),
                                         item.widget->height());
    item.widget->setGeometry(r.left, r.top, r.width, r.height);
}

void AnchorLayout::apply()
{
    for (const Anchored &item : std::as_const(m_items))
        place(item);
}

void AnchorLayout::fitToContents(QWidget *child)
{
    // The resize comes first because place() reads the widget's current width and height.
    child->resize(child->sizeHint());
    for (const Anchored &item : std::as_const(m_items)) {
        if (item.widget == child)
            place(item);
    }
}
