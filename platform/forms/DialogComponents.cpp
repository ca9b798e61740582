// TOpenDialog and TSaveDialog over the dialog service.
#include "platform/forms/DialogComponents.h"
#include <QFileInfo>

namespace vel {

VEL_PUBLISHED(TOpenDialog)
{
    p.Property("DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt);
    p.Property("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName);
    p.Property("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter);
    p.Property("FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex).Default(1);
    p.Property("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir);
    // These defaults repeat the initial values of the fields in the header, so change both
    // together.
    p.Property("Options", &TOpenDialog::Options, &TOpenDialog::SetOptions)
        .Default(TOpenOptions{ofHideReadOnly, ofEnableSizing});
    p.Property("Title", &TOpenDialog::Title, &TOpenDialog::SetTitle);
    p.Event<TNotifyEvent>("OnClose", &TOpenDialog::OnClose);
    p.Event<TNotifyEvent>("OnShow", &TOpenDialog::OnShow);
}

VEL_PUBLISHED(TSaveDialog) {}

bool TOpenDialog::Execute()
{
    return DoExecute(false);
}

bool TSaveDialog::Execute()
{
    return DoExecute(true);
}

bool TOpenDialog::DoExecute(bool Save)
{
    TNotifyEvent::Call(OnShow, this);
    // The prompt edits a copy, so a cancelled or refused choice leaves FFileName alone.
    QString name = FFileName;
    const bool chosen = PromptForFileName(name, FFilter, FDefaultExt, FTitle, FInitialDir, Save);
    // Fires on cancel too, and before the checks below, so a handler still reads the earlier
    // FileName.
    TNotifyEvent::Call(OnClose, this);
    if (!chosen)
        return false;
    if (!Save && FOptions.Contains(ofFileMustExist) && !QFileInfo::exists(name)) {
        MessageDlg(QStringLiteral("%1\nФайл не найден.").arg(name), mtWarning, {mbOK});
        return false;
    }
    // Only an explicit Yes goes on. With FileName a.txt, choosing an existing b.txt and answering
    // No returns false and keeps a.txt; the prompt is not shown again.
    if (Save && FOptions.Contains(ofOverwritePrompt) && QFileInfo::exists(name) &&
        MessageDlg(QStringLiteral("%1 уже существует.\nЗаменить?").arg(name), mtWarning, {mbYes, mbNo}) != mrYes)
        return false;
    FFileName = name;
    return true;
}

} // namespace vel
