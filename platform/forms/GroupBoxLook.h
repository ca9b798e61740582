#pragma once
// A group box as the class library draws it: its caption set into the frame's top line, not
// above the frame as Qt's own styles put it.
#include <QGroupBox>

namespace vel {

inline void EmbedGroupTitle(QGroupBox *Box)
{
    Box->setStyleSheet(
        QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0.5em; }"
                       "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
                       " left: 6px; padding: 0 2px; }"));
}

} // namespace vel
