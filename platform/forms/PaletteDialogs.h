#pragma once
// The dialog components of the form designer's "Dialogs" page that the forms had not
// needed: picture files, font, colour, print, printer set-up, find and replace. Each
// asks through the dialog service (tests answer it; headless it is cancelled or takes
// its default), so scripts that call Execute behave the same everywhere; on a desktop
// with no answer queued the font and colour dialogs are Qt's own.
#include "platform/forms/DialogComponents.h"
#include "platform/forms/Graphics.h"
#include <QPointer>

class QDialog;

namespace vel {

class TOpenPictureDialog : public TOpenDialog {
    VEL_CLASS(TOpenPictureDialog, TOpenDialog)
public:
    explicit TOpenPictureDialog(TComponent *AOwner);
};

class TSavePictureDialog : public TSaveDialog {
    VEL_CLASS(TSavePictureDialog, TSaveDialog)
public:
    explicit TSavePictureDialog(TComponent *AOwner);
};

// The font's name is what is asked.
class TFontDialog : public TComponent {
    VEL_CLASS(TFontDialog, TComponent)
public:
    explicit TFontDialog(TComponent *AOwner);
    ~TFontDialog() override;
    TFont *Font() const { return FFont; }
    void SetFont(TFont *v) { FFont->Assign(v); }
    bool Execute();

private:
    TFont *FFont;
};

// The colour as a number or a name ("clRed").
class TColorDialog : public TComponent {
    VEL_CLASS(TColorDialog, TComponent)
public:
    explicit TColorDialog(TComponent *AOwner) : TComponent(AOwner) {}
    TColor Color() const { return FColor; }
    void SetColor(TColor v) { FColor = v; }
    bool Execute();

private:
    TColor FColor = clBlack;
};

class TPrintDialog : public TComponent {
    VEL_CLASS(TPrintDialog, TComponent)
public:
    explicit TPrintDialog(TComponent *AOwner) : TComponent(AOwner) {}
    int Copies() const { return FCopies; }
    void SetCopies(int v) { FCopies = qMax(1, v); }
    bool Execute();

private:
    int FCopies = 1;
};

class TPrinterSetupDialog : public TComponent {
    VEL_CLASS(TPrinterSetupDialog, TComponent)
public:
    explicit TPrinterSetupDialog(TComponent *AOwner) : TComponent(AOwner) {}
    QString PrinterName() const { return FPrinterName; }
    void SetPrinterName(const QString &v) { FPrinterName = v; }
    bool Execute();

private:
    QString FPrinterName;
};

VEL_ENUM(TFindOption, frDown, frFindNext, frHideMatchCase, frHideWholeWord, frHideUpDown, frMatchCase,
         frDisableMatchCase, frDisableUpDown, frDisableWholeWord, frReplace, frReplaceAll, frWholeWord, frShowHelp)
VEL_SET(TFindOptions, TFindOption)

class TFindDialog : public TComponent {
    VEL_CLASS(TFindDialog, TComponent)
public:
    explicit TFindDialog(TComponent *AOwner) : TComponent(AOwner) {}
    ~TFindDialog() override;
    QString FindText() const { return FFindText; }
    void SetFindText(const QString &v) { FFindText = v; }
    TFindOptions Options() const { return FOptions; }
    void SetOptions(TFindOptions v) { FOptions = v; }
    // On a desktop: shows the find window and returns at once; each "Найти далее" raises
    // OnFind with frFindNext. Without one: asks for the text; on OK raises OnFind.
    virtual bool Execute();
    // Closes the window (when shown).
    void CloseDialog();
    TMethod OnFind;

protected:
    // The find (or, with Replace, the replace) window, made once and shown again.
    void ShowWindow(bool Replace);

    QString FFindText;
    TFindOptions FOptions{frDown};
    QPointer<QDialog> FWindow;
};

class TReplaceDialog : public TFindDialog {
    VEL_CLASS(TReplaceDialog, TFindDialog)
public:
    explicit TReplaceDialog(TComponent *AOwner) : TFindDialog(AOwner) {}
    QString ReplaceText() const { return FReplaceText; }
    void SetReplaceText(const QString &v) { FReplaceText = v; }
    // On a desktop: the replace window ("Заменить" and "Заменить все" raise OnReplace with
    // frReplace or frReplaceAll). Without one: asks for the text and its replacement; on
    // OK raises OnReplace.
    bool Execute() override;
    TMethod OnReplace;

private:
    friend class TFindDialog;
    QString FReplaceText;
};

void RegisterPaletteDialogClasses();

} // namespace vel
