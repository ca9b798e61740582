// TComponentPalette and the alignment commands: registered pages and icons, and the chosen class
// placed.
#include "platform/designer/ComponentPalette.h"
#include "platform/designer/DesignRegistry.h"
#include <QHash>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace vel {

namespace {

QHash<TClass, QImage> &Icons()
{
    // Built on first use, so a registration made during static initialisation already finds the
    // map.
    static QHash<TClass, QImage> icons;
    return icons;
}

// A framed tile with the class's initials ("TDataSource" -> "DS").
QImage DefaultIcon(TClass Class)
{
    QString letters;
    const QString name = Class->ClassName().mid(Class->ClassName().startsWith(QLatin1Char('T')) ? 1 : 0);
    for (QChar c : name)
        if (c.isUpper() && letters.size() < 2)
            letters += c;
    // A name without capitals would leave the tile blank, so its first two characters stand in:
    // "Tbutton" gives "bu".
    if (letters.isEmpty())
        letters = name.left(2);
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(QColor(0xF0, 0xF0, 0xF0));
    QPainter p(&image);
    p.setPen(QColor(0x60, 0x60, 0x60));
    // A one-pixel outline reaches one pixel past the given width and height, so 23 puts the frame
    // on the last row and column of the 24-pixel image.
    p.drawRect(0, 0, 23, 23);
    QFont font = p.font();
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0x20, 0x40, 0x90));
    p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, letters);
    return image;
}

// The class's own picture from the set in the source tree (":/palette/<class>.svg").
QImage DrawnIcon(TClass Class)
{
    // Null images are kept too, so a class without a picture costs one file check and not one per
    // call.
    static QHash<TClass, QImage> drawn;
    if (const auto it = drawn.constFind(Class); it != drawn.cend())
        return *it;
    QImage image;
    const QString file = QStringLiteral(":/palette/%1.svg").arg(Class->ClassName());
    if (QFile::exists(file)) {
        QSvgRenderer svg(file);
        // A file that does not parse leaves the image null, and PaletteIcon then goes on to the
        // ancestor's picture.
        if (svg.isValid()) {
            image = QImage(24, 24, QImage::Format_ARGB32_Premultiplied);
            // A new QImage has undefined pixels, so it must be cleared before the picture is drawn
            // over it.
            image.fill(Qt::transparent);
            QPainter p(&image);
            svg.render(&p);
        }
    }
    drawn.insert(Class, image);
    return image;
}

} // namespace

void RegisterPaletteIcon(TClass Class, const QImage &Icon) { Icons().insert(Class, Icon); }

void UnregisterPaletteIcon(TClass Class) { Icons().remove(Class); }

bool HasOwnPaletteIcon(TClass Class) { return Icons().contains(Class); }

QImage PaletteIcon(TClass Class)
{
    // Two full walks up the ancestors, not one: an icon registered for a distant ancestor wins
    // over a drawn picture of the class itself.
    for (TClass c = Class; c; c = c->ClassParent())
        if (const auto it = Icons().constFind(c); it != Icons().cend())
            return *it;
    for (TClass c = Class; c; c = c->ClassParent())
        if (const QImage own = DrawnIcon(c); !own.isNull())
            return own;
    return DefaultIcon(Class);
}

QStringList TComponentPalette::Pages() const { return PalettePages(); }

QList<TClass> TComponentPalette::Classes(const QString &Page) const { return PaletteComponents(Page); }

void TComponentPalette::SetSelected(TClass Class)
{
    // Choosing the same class again emits nothing, so a slot that sets the selection back does not
    // loop.
    if (Class == FSelected)
        return;
    FSelected = Class;
    emit SelectedChanged();
}

void TComponentPalette::SelectByName(const QString &ClassName)
{
    // Pages are searched in palette order without regard to case, and the selection stays as it
    // was when the name is not found.
    for (const QString &page : Pages())
        for (TClass c : Classes(page))
            if (SameText(c->ClassName(), ClassName)) {
                SetSelected(c);
                return;
            }
    throw EDesignError(QStringLiteral("No palette page has %1").arg(ClassName));
}

TComponent *TComponentPalette::PlaceSelected(TFormDesigner *Designer, const QPoint &Point, const QSize &Size)
{
    if (!FSelected)
        return nullptr;
    // The choice is dropped only after placing, so an exception from PlaceComponent leaves the
    // class selected.
    TComponent *made = Designer->PlaceComponent(FSelected, Point, Size);
    if (!FSticky)
        SetSelected(nullptr);
    return made;
}

QStringList AlignmentCommands()
{
    // The order is part of the contract with ExecuteAlignment: five horizontal commands, then five
    // vertical ones, each half in the order of its modes array.
    return {QStringLiteral("AlignLefts"),    QStringLiteral("AlignCenters"),  QStringLiteral("AlignRights"),
            QStringLiteral("SpaceEquallyH"), QStringLiteral("CenterH"),       QStringLiteral("AlignTops"),
            QStringLiteral("AlignMiddles"),  QStringLiteral("AlignBottoms"),  QStringLiteral("SpaceEquallyV"),
            QStringLiteral("CenterV")};
}

void ExecuteAlignment(TFormDesigner *Designer, const QString &Command)
{
    static const TAlignMode modes[] = {amLeftTops, amCenters, amRightBottoms, amSpaceEqually, amCenterInParent};
    // The name must match exactly, case included.
    const int index = int(AlignmentCommands().indexOf(Command));
    if (index < 0)
        throw EDesignError(QStringLiteral("No alignment command %1").arg(Command));
    // The other axis gets amNone and so its own mode stays out of the call. "AlignMiddles" has
    // index 6, so it becomes modes[1], amCenters, on the vertical axis.
    if (index < 5)
        Designer->AlignSelection(modes[index], amNone);
    else
        Designer->AlignSelection(amNone, modes[index - 5]);
}

} // namespace vel
