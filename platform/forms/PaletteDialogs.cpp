// The palette's further dialog components (picture files, font, colour, print, printer set-up,
// find, replace) over the dialog service.
#include "platform/forms/PaletteDialogs.h"
#include "platform/forms/Colors.h"
#include <QApplication>
#include <QColorDialog>
#include <QCheckBox>
#include <QDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/Events.h"

namespace vel {

// Publishes the dialog components' properties and events, then runs their Execute methods in one
// of two ways. PersonAnswers chooses on each call: a Qt window for a person at a desktop, or
// InputQuery, which asks for a plain text value. The font, colour, print and printer set-up
// dialogs block, and store a value only once it is accepted, so a cancelled or unusable answer
// leaves the component as it was. The find and replace window does not block: Execute returns with
// it open, and results arrive later through OnFind and OnReplace.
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
    // The same set FOptions starts with in the class, so the two belong together.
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
// Labels and pattern lists alternate between bars, and semicolons separate patterns: "JPEG
// (*.jpg)" is a label, "*.jpg;*.jpeg" its two patterns.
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

// The component owns this one TFont for life. SetFont assigns into it, so the pointer Font()
// returns stays the same until the destructor.
TFontDialog::TFontDialog(TComponent *AOwner) : TComponent(AOwner), FFont(new TFont) {}
TFontDialog::~TFontDialog() { delete FFont; }

namespace {
// On a desktop with nothing scripted for it, a person answers in Qt's own dialog.
bool PersonAnswers()
{
    const TDialogService &service = TDialogService::Instance();
    // A single queued answer is enough to send Execute to InputQuery, even on a desktop.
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
        // Qt gives -1 for a font sized in pixels; the old size is then kept.
        if (chosen.pointSize() > 0)
            FFont->SetSize(chosen.pointSize());
        // Built up from an empty set, so a style the person switched off is also cleared in FFont.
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
    // A name of blanks counts as a cancel; otherwise outer blanks are dropped, so " Arial " is
    // stored as "Arial".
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
    // The question starts with the colour's name if it has one, else its decimal number. Both
    // forms are understood below.
    QString text = ColorToIdent(FColor).value_or(QString::number(FColor));
    if (!InputQuery(QStringLiteral("Цвет"), QStringLiteral("Цвет:"), text))
        return false;
    if (const std::optional<TColor> named = IdentToColor(text.trimmed())) {
        FColor = *named;
        return true;
    }
    bool ok = false;
    // Base 0 lets the prefix pick the base: "255" and "0xFF" both give 255, while "010" is octal
    // and gives 8. Text that is no number, or is too large for an int, clears ok, and FColor stays
    // unchanged.
    const TColor color = text.trimmed().toInt(&ok, 0);
    if (ok)
        FColor = color;
    return ok;
}

bool TPrintDialog::Execute()
{
    if (PersonAnswers()) {
        // Lives only for this call and carries the copy count into the dialog and back; nothing is
        // printed here.
        QPrinter printer;
        printer.setCopyCount(FCopies);
        QPrintDialog dialog(&printer, QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // Keeps the count at 1 or more, the same rule as SetCopies.
        FCopies = qMax(1, printer.copyCount());
        return true;
    }
    QString copies = QString::number(FCopies);
    if (!InputQuery(QStringLiteral("Печать"), QStringLiteral("Число копий:"), copies))
        return false;
    bool ok = false;
    const int n = copies.trimmed().toInt(&ok);
    // "two" fails to parse, and "0" and "-3" parse but are below 1; all of them leave FCopies
    // alone.
    if (!ok || n < 1)
        return false;
    FCopies = n;
    return true;
}

bool TPrinterSetupDialog::Execute()
{
    if (PersonAnswers()) {
        QPrinter printer;
        // With no name stored, QPrinter stays on the system's default printer.
        if (!FPrinterName.isEmpty())
            printer.setPrinterName(FPrinterName);
        QPageSetupDialog dialog(&printer, QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted)
            return false;
        FPrinterName = printer.printerName();
        return true;
    }
    QString name = FPrinterName;
    if (!InputQuery(QStringLiteral("Настройка печати"), QStringLiteral("Принтер:"), name))
        return false;
    // Unlike the font name, an empty answer is accepted: it clears the stored name.
    FPrinterName = name.trimmed();
    return true;
}

// The button handlers hold this component's pointer, so the window must go with it. If the
// window's Qt parent has already deleted it, the QPointer is null and the delete does nothing.
TFindDialog::~TFindDialog() { delete FWindow.data(); }

void TFindDialog::CloseDialog()
{
    // Closing only hides the window, as it is not set to delete on close; ShowWindow can bring the
    // same one back.
    if (FWindow)
        FWindow->close();
}

void TFindDialog::ShowWindow(bool Replace)
{
    if (!FWindow) {
        // The active window becomes the parent. If that is destroyed, this window goes too,
        // FWindow turns null and the next call builds a new one.
        auto *window = new QDialog(QApplication::activeWindow(), Qt::Tool);
        window->setWindowTitle(Replace ? QStringLiteral("Заменить") : QStringLiteral("Найти"));
        auto *rows = new QFormLayout;
        auto *find = new QLineEdit(FFindText, window);
        // The lookup at the end of this method finds the edit by this name, so both must change
        // together.
        find->setObjectName(QStringLiteral("FindText"));
        rows->addRow(QStringLiteral("&Образец:"), find);
        QLineEdit *replace = nullptr;
        if (Replace) {
            // The cast holds because only TReplaceDialog::Execute passes true for Replace.
            replace = new QLineEdit(static_cast<TReplaceDialog *>(this)->FReplaceText, window);
            replace->setObjectName(QStringLiteral("ReplaceText"));
            rows->addRow(QStringLiteral("&Заменить на:"), replace);
        }
        auto *matchCase = new QCheckBox(QStringLiteral("С учётом &регистра"), window);
        auto *wholeWord = new QCheckBox(QStringLiteral("&Только слово целиком"), window);
        matchCase->setChecked(FOptions.Contains(frMatchCase));
        wholeWord->setChecked(FOptions.Contains(frWholeWord));
        // Hidden or disabled boxes are still read when a button is pressed, so an option preset by
        // the program survives.
        matchCase->setVisible(!FOptions.Contains(frHideMatchCase));
        wholeWord->setVisible(!FOptions.Contains(frHideWholeWord));
        matchCase->setEnabled(!FOptions.Contains(frDisableMatchCase));
        wholeWord->setEnabled(!FOptions.Contains(frDisableWholeWord));
        auto *up = new QRadioButton(QStringLiteral("&Вверх"), window);
        auto *down = new QRadioButton(QStringLiteral("Вн&из"), window);
        (FOptions.Contains(frDown) ? down : up)->setChecked(true);
        for (QRadioButton *r : {up, down}) {
            r->setVisible(!Replace && !FOptions.Contains(frHideUpDown));
            r->setEnabled(!FOptions.Contains(frDisableUpDown));
        }
        auto *options = new QVBoxLayout;
        options->addWidget(matchCase);
        options->addWidget(wholeWord);
        auto *direction = new QHBoxLayout;
        direction->addWidget(up);
        direction->addWidget(down);
        options->addLayout(direction);
        auto *left = new QVBoxLayout;
        left->addLayout(rows);
        left->addLayout(options);
        auto *buttons = new QVBoxLayout;
        auto *body = new QHBoxLayout(window);
        body->addLayout(left);
        body->addLayout(buttons);
        // What the window shows goes into the component before its event is raised.
        const auto take = [this, find, replace, matchCase, wholeWord, down](TFindOption Action) {
            FFindText = find->text();
            if (replace)
                static_cast<TReplaceDialog *>(this)->FReplaceText = replace->text();
            // Clears the action of the previous press, so only the current one remains: "find
            // next" after "replace all" leaves frFindNext without frReplaceAll.
            for (TFindOption o : {frFindNext, frReplace, frReplaceAll})
                FOptions.Exclude(o);
            const auto set = [this](TFindOption o, bool on) { on ? FOptions.Include(o) : FOptions.Exclude(o); };
            set(frMatchCase, matchCase->isChecked());
            set(frWholeWord, wholeWord->isChecked());
            set(frDown, down->isChecked());
            FOptions.Include(Action);
        };
        const auto button = [&](const QString &Caption, const std::function<void()> &Click) {
            auto *b = new QPushButton(Caption, window);
            // The window is the connection's context, so the handler is dropped when the window is
            // destroyed.
            QObject::connect(b, &QPushButton::clicked, window, Click);
            buttons->addWidget(b);
            return b;
        };
        // take is captured by copy because the click comes after ShowWindow has returned; a
        // reference to it would dangle.
        button(QStringLiteral("Найти &далее"), [this, take] {
            take(frFindNext);
            TNotifyEvent::Call(OnFind, this);
        })->setDefault(true);
        if (Replace) {
            button(QStringLiteral("&Заменить"), [this, take] {
                take(frReplace);
                TNotifyEvent::Call(static_cast<TReplaceDialog *>(this)->OnReplace, this);
            });
            button(QStringLiteral("Заменить &все"), [this, take] {
                take(frReplaceAll);
                TNotifyEvent::Call(static_cast<TReplaceDialog *>(this)->OnReplace, this);
            });
        }
        button(QStringLiteral("Отмена"), [window] { window->close(); });
        buttons->addStretch();
        FWindow = window;
    }
    // Needed for a window shown again: its edit may hold older text than FFindText.
    FWindow->findChild<QLineEdit *>(QStringLiteral("FindText"))->setText(FFindText);
    FWindow->show();
    FWindow->raise();
    FWindow->activateWindow();
}

bool TFindDialog::Execute()
{
    if (PersonAnswers()) {
        // True here means the window is up, not that a search was made.
        ShowWindow(false);
        return true;
    }
    QString text = FFindText;
    if (!InputQuery(QStringLiteral("Найти"), QStringLiteral("Образец:"), text))
        return false;
    FFindText = text;
    // On this path OnFind runs once, before Execute returns.
    TNotifyEvent::Call(OnFind, this);
    return true;
}

bool TReplaceDialog::Execute()
{
    if (PersonAnswers()) {
        ShowWindow(true);
        return true;
    }
    QString text = FFindText, replacement = FReplaceText;
    // Answers go to local copies first. Cancelling the first question skips the second, and
    // cancelling either leaves both stored texts unchanged.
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
