#include "anchors.h"

#include <QVariant>
#include <QWidget>

using namespace Qt::StringLiterals;

AnchorLayout::AnchorLayout(QWidget *form) : m_form(form)
{
    const QList<QWidget *> children =
            form->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        const QStringList sides = child->property("anchors").toString().split(u',');
        const QRect r = child->geometry();
        Anchored item;
        item.widget = child;
        item.left = sides.contains(u"left"_s);
        item.top = sides.contains(u"top"_s);
        item.right = sides.contains(u"right"_s);
        item.bottom = sides.contains(u"bottom"_s);
        item.leftGap = r.left();
        item.topGap = r.top();
        item.rightGap = form->width() - (r.x() + r.width());
        item.bottomGap = form->height() - (r.y() + r.height());
        m_items.append(item);
    }
}

void AnchorLayout::place(const Anchored &item) const
{
    const int formWidth = m_form->width();
    const int formHeight = m_form->height();
    QRect r = item.widget->geometry();
    if (item.left && item.right) {
        r.setLeft(item.leftGap);
        r.setWidth(formWidth - item.leftGap - item.rightGap);
    } else if (item.right) {
        r.moveLeft(formWidth - item.rightGap - r.width());
    }
    if (item.top && item.bottom) {
        r.setTop(item.topGap);
        r.setHeight(formHeight - item.topGap - item.bottomGap);
    } else if (item.bottom) {
        r.moveTop(formHeight - item.bottomGap - r.height());
    }
    item.widget->setGeometry(r);
}

void AnchorLayout::apply()
{
    for (const Anchored &item : std::as_const(m_items))
        place(item);
}

void AnchorLayout::fitToContents(QWidget *child)
{
    child->resize(child->sizeHint());
    for (const Anchored &item : std::as_const(m_items)) {
        if (item.widget == child)
            place(item);
    }
}
