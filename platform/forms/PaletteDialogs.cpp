#include "platform/forms/PaletteDialogs.h"
#include "platform/forms/Colors.h"
#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/Events.h"

namespace vel {

VEL_PUBLISHED(TOpenPictureDialog) {}
VEL_PUBLISHED(TSavePictureDialog) {}
VEL_PUBLISHED(TFontDialog) { p.Property("Font", &TFontDialog::Font, &TFontDialog::SetFont); }
VEL_PUBLISHED(TColorDialog)
{
    p.Property("Color", &TColorDialog::Color, &TColorDialog::SetColor).Type(TypeInfoColor()).Default(clBlack);
}
VEL_PUBLISHED(TPrintDialog) { p.Property("Copies", &TPrintDialog::Copies, &TPrintDialog::SetCopies).Default(1); }
VEL_PUBLISHED(TPrinterSetupDialog) {}
VEL_PUBLISHED(TFindDialog)
{
    p.Property("FindText", &TFindDialog::FindText, &TFindDialog::SetFindText);
    p.Property("Options", &TFindDialog::Options, &TFindDialog::SetOptions).Default(TFindOptions{frDown});
    p.Event<TNotifyEvent>("OnFind", &TFindDialog::OnFind);
}
VEL_PUBLISHED(TReplaceDialog)
{
    p.Property("ReplaceText", &TReplaceDialog::ReplaceText, &TReplaceDialog::SetReplaceText);
    p.Event<TNotifyEvent>("OnReplace", &TReplaceDialog::OnReplace);
}

void RegisterPaletteDialogClasses()
{
    RegisterClasses<TOpenPictureDialog, TSavePictureDialog, TFontDialog, TColorDialog, TPrintDialog,
                    TPrinterSetupDialog, TFindDialog, TReplaceDialog>();
}

namespace {
const QString kPictures = QStringLiteral("All pictures|*.jpg;*.jpeg;*.png;*.bmp;*.gif|JPEG (*.jpg)|*.jpg;*.jpeg|"
                                         "PNG (*.png)|*.png|Bitmaps (*.bmp)|*.bmp");
} // namespace

TOpenPictureDialog::TOpenPictureDialog(TComponent *AOwner) : TOpenDialog(AOwner)
{
    SetFilter(kPictures);
}

TSavePictureDialog::TSavePictureDialog(TComponent *AOwner) : TSaveDialog(AOwner)
{
    SetFilter(kPictures);
}

TFontDialog::TFontDialog(TComponent *AOwner) : TComponent(AOwner), FFont(new TFont) {}
TFontDialog::~TFontDialog() { delete FFont; }

namespace {
// On a desktop with nothing scripted for it, a person answers in Qt's own dialog.
bool PersonAnswers()
{
    const TDialogService &service = TDialogService::Instance();
    return service.Interactive() && service.PendingAnswers() == 0;
}
} // namespace

bool TFontDialog::Execute()
{
    if (PersonAnswers()) {
        QFontDialog dialog(FFont->ToQFont(), QApplication::activeWindow());
        dialog.setOption(QFontDialog::DontUseNativeDialog);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        const QFont chosen = dialog.selectedFont();
        FFont->SetName(chosen.family());
        if (chosen.pointSize() > 0)
            FFont->SetSize(chosen.pointSize());
        TFontStyles style;
        if (chosen.bold())
            style.Include(fsBold);
        if (chosen.italic())
            style.Include(fsItalic);
        if (chosen.underline())
            style.Include(fsUnderline);
        if (chosen.strikeOut())
            style.Include(fsStrikeOut);
        FFont->SetStyle(style);
        return true;
    }
    QString name = FFont->Name();
    if (!InputQuery(QStringLiteral("Шрифт"), QStringLiteral("Шрифт:"), name) || name.trimmed().isEmpty())
        return false;
    FFont->SetName(name.trimmed());
    return true;
}

bool TColorDialog::Execute()
{
    if (PersonAnswers()) {
        QColorDialog dialog(ColorToQColor(FColor), QApplication::activeWindow());
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        FColor = QColorToColor(dialog.selectedColor());
        return true;
    }
    QString text = ColorToIdent(FColor).value_or(QString::number(FColor));
    if (!InputQuery(QStringLiteral("Цвет"), QStringLiteral("Цвет:"), text))
        return false;
    if (const std::optional<TColor> named = IdentToColor(text.trimmed())) {
        FColor = *named;
        return true;
    }
    bool ok = false;
    const TColor color = text.trimmed().toInt(&ok, 0);
    if (ok)
        FColor = color;
    return ok;
}

bool TPrintDialog::Execute()
{
    QString copies = QString::number(FCopies);
    if (!InputQuery(QStringLiteral("Печать"), QStringLiteral("Число копий:"), copies))
        return false;
    bool ok = false;
    const int n = copies.trimmed().toInt(&ok);
    if (!ok || n < 1)
        return false;
    FCopies = n;
    return true;
}

bool TPrinterSetupDialog::Execute()
{
    QString name = FPrinterName;
    if (!InputQuery(QStringLiteral("Настройка печати"), QStringLiteral("Принтер:"), name))
        return false;
    FPrinterName = name.trimmed();
    return true;
}

bool TFindDialog::Execute()
{
    QString text = FFindText;
    if (!InputQuery(QStringLiteral("Найти"), QStringLiteral("Образец:"), text))
        return false;
    FFindText = text;
    TNotifyEvent::Call(OnFind, this);
    return true;
}

bool TReplaceDialog::Execute()
{
    QString text = FFindText, replacement = FReplaceText;
    if (!InputQuery(QStringLiteral("Заменить"), QStringLiteral("Образец:"), text) ||
        !InputQuery(QStringLiteral("Заменить"), QStringLiteral("Заменить на:"), replacement))
        return false;
    FFindText = text;
    FReplaceText = replacement;
    FOptions.Include(frReplace);
    TNotifyEvent::Call(OnReplace, this);
    return true;
}

} // namespace vel
