#pragma once

#include <QList>

class QWidget;

// Keeps each child of a form at its designed distances to the form edges it is anchored to, as
// the form is resized. A child names its anchors in a dynamic "anchors" property ("left",
// "top", "right", "bottom", comma-separated); a child anchored to neither side of a direction
// keeps its place in it. Anchored to both sides it stretches; to the far side only, it keeps
// its far edge, also when its own size changes.
class AnchorLayout
{
public:
    // Records the distances of every child of `form` at the form's current size, which must be
    // the designed one.
    explicit AnchorLayout(QWidget *form);

    // Places the children for the form's current size.
    void apply();
    // Gives `child` the size it asks for (sizeHint) and places it again, keeping the edges it
    // is anchored to.
    void fitToContents(QWidget *child);

private:
    struct Anchored
    {
        QWidget *widget = nullptr;
        bool left = false, top = false, right = false, bottom = false;
        int leftGap = 0, topGap = 0, rightGap = 0, bottomGap = 0;
    };
    void place(const Anchored &item) const;

    QWidget *m_form;
    QList<Anchored> m_items;
};
