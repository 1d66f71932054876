#pragma once

#include <QList>

class QWidget;
namespace design {
struct Control;
}

// Keeps each designed control of a form where the design's anchors put it as the form is
// resized: design::anchoredPlace, which places the Win32 window's controls too. A control is
// found by its design name; anchored to both sides of a direction it stretches, to the far side
// only it keeps its far edge, also when its own size changes.
class AnchorLayout
{
public:
    // The controls of the design table among the children of `form`.
    explicit AnchorLayout(QWidget *form);

    // Places the controls for the form's current size.
    void apply();
    // Gives `child` the size it asks for (sizeHint) and places it again, keeping the edges it
    // is anchored to.
    void fitToContents(QWidget *child);

private:
    struct Anchored
    {
        QWidget *widget = nullptr;
        const design::Control *control = nullptr;
    };
    void place(const Anchored &item) const;

    QWidget *m_form;
    QList<Anchored> m_items;
};
