#pragma once
// The component palette and the alignment palette as a designer uses them: the palette
// offers the registered pages in their order with each class's icon (a drawn default when
// its package gives none) and places the chosen class; the alignment palette's commands
// align and space the designer's selection.
#include "platform/designer/FormDesigner.h"
#include <QImage>

namespace vel {

// A package's icon for a class on the palette (and for its non-visual components on a form).
void RegisterPaletteIcon(TClass Class, const QImage &Icon);
void UnregisterPaletteIcon(TClass Class);
// The registered icon, else the nearest ancestor's, else the class's picture from our set
// (or its nearest ancestor's), else a drawn default naming the class.
QImage PaletteIcon(TClass Class);
bool HasOwnPaletteIcon(TClass Class);

class TComponentPalette : public QObject {
    Q_OBJECT
public:
    QStringList Pages() const;
    QList<TClass> Classes(const QString &Page) const;
    // The class a click on the form places; none selects (the arrow).
    TClass Selected() const { return FSelected; }
    void SetSelected(TClass Class);
    // Class names are looked up on the pages (EDesignError when no page has it).
    void SelectByName(const QString &ClassName);
    // Stays selected after placing (Shift+click on the palette).
    bool Sticky() const { return FSticky; }
    void SetSticky(bool Value) { FSticky = Value; }
    // Places the selected class on Designer's form at Point (root client coordinates);
    // nullptr when nothing is selected. The choice goes back to the arrow unless sticky.
    TComponent *PlaceSelected(TFormDesigner *Designer, const QPoint &Point, const QSize &Size = {});

signals:
    void SelectedChanged();

private:
    TClass FSelected = nullptr;
    bool FSticky = false;
};

// The commands of the alignment palette, by name: "AlignLefts", "AlignCenters",
// "AlignRights", "SpaceEquallyH", "CenterH", "AlignTops", "AlignMiddles", "AlignBottoms",
// "SpaceEquallyV", "CenterV".
QStringList AlignmentCommands();
void ExecuteAlignment(TFormDesigner *Designer, const QString &Command);

} // namespace vel
