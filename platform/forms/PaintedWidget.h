#pragma once
// A widget its model control paints (panels, bevels, images, status bars).
#include <QPainter>
#include <QWidget>

namespace vel {

template <typename C> class TPaintedWidget : public QWidget {
public:
    TPaintedWidget(const C *control, QWidget *parent) : QWidget(parent), FControl(control) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        FControl->Paint(painter);
    }

private:
    const C *FControl;
};

} // namespace vel
