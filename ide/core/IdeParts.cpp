// The other parts the main window calls on (options, help, new dialogs, editor, browser, debugger)
// and recording stand-ins of them for tests.
#include "ide/core/IdeParts.h"
#include "platform/forms/Dialogs.h"
#include "project/model/ItemFactory.h"
#include "project/model/RootItem.h"
#include <QObject>
#include <QVariant>

namespace vel {

void TIdeParts::Complete()
{
    // A slot that is already filled is kept, so real parts must be put in before this call, and a
    // second call changes nothing.
    if (!Options)
        Options = std::make_unique<TPlainOptions>();
    if (!NewDialogs)
        NewDialogs = std::make_unique<TServiceNewDialogs>();
    if (!Editor)
        Editor = std::make_unique<TRecordingEditor>();
    if (!Browser)
        Browser = std::make_unique<TRecordingBrowser>();
    if (!Desktop)
        Desktop = std::make_unique<TRecordingDesktop>();
    if (!Debugger)
        Debugger = std::make_unique<TRecordingDebugger>();
}

// Callers in this unit pass a QObject on their own stack and read it right after the call, so the
// answer has to be in it when Ask returns. Any result but mrOk counts as cancelled.
bool AskIdeDialog(const QString &Caption, QObject *Fields)
{
    TDialogRequest request;
    request.Kind = TDialogRequest::dkForm;
    request.Caption = Caption;
    request.Form = Fields;
    return TDialogService::Instance().Ask(request).Result == mrOk;
}

// An editor that does not override this, such as TRecordingEditor, still sends the request through
// the dialog service; the answer is dropped.
void IIdeEditor::PrintSetup()
{
    AskIdeDialog(QStringLiteral("Настройка печати"));
}

// ---------------------------------------------------------------- new dialogs

namespace {

// A property that was never set gives an invalid QVariant and so an empty string, which the blank
// checks of the callers then turn down.
QString Text(const QObject &Fields, const char *Name) { return Fields.property(Name).toString(); }

} // namespace

// The answer names the class by its caption. Cancelling and a caption that matches no offered
// class both give nullptr, and of two equal captions the first in the manager's order wins.
TItemFactory *TServiceNewDialogs::ChooseItemClass(TRootItem *CurrentProject)
{
    QObject fields;
    if (!AskIdeDialog(QStringLiteral("Создать элемент"), &fields))
        return nullptr;
    const QString caption = Text(fields, "ItemClass");
    // The classes the chooser offers: code or visual ones, only projects while none is open.
    for (int i = 0; i < ProjectItemManager->GetFactoryCount(); ++i) {
        TItemFactory *f = ProjectItemManager->GetFactory(i);
        const bool offered = (f->Contents.Contains(icCode) || f->Contents.Contains(icVisual)) &&
                             (CurrentProject || f->GetIsRoot());
        if (offered && f->Caption == caption)
            return f;
    }
    return nullptr;
}

bool TServiceNewDialogs::NewProject(TItemFactory *, TNewProjectFields &Fields)
{
    QObject fields;
    // The caller's values go in first, so a field the answer leaves alone comes back unchanged.
    fields.setProperty("Caption", Fields.Caption);
    fields.setProperty("Name", Fields.Name);
    fields.setProperty("FileName", Fields.FileName);
    fields.setProperty("Language", Fields.Language);
    if (!AskIdeDialog(QStringLiteral("Новое приложение"), &fields))
        return false;
    Fields.Caption = Text(fields, "Caption");
    Fields.Name = Text(fields, "Name");
    Fields.FileName = Text(fields, "FileName");
    Fields.Language = Text(fields, "Language");
    // OK is offered only with all four filled in.
    return !Fields.Caption.isEmpty() && !Fields.Name.isEmpty() && !Fields.FileName.isEmpty() &&
           !Fields.Language.isEmpty();
}

bool TServiceNewDialogs::NewItem(TItemFactory *, TNewItemFields &Fields)
{
    QObject fields;
    fields.setProperty("Name", Fields.Name);
    fields.setProperty("Caption", Fields.Caption);
    fields.setProperty("Folder", Fields.Folder ? Fields.Folder->GetPath() : QString());
    if (!AskIdeDialog(QStringLiteral("Новый элемент"), &fields))
        return false;
    Fields.Name = Text(fields, "Name");
    Fields.Caption = Text(fields, "Caption");
    const QString folder = Text(fields, "Folder");
    // The folder comes back as a path and is looked up only if it differs. The root is compared by
    // itself, and a path that finds nothing keeps the caller's folder.
    if (Fields.Folder && folder != Fields.Folder->GetPath()) {
        TProjectItem *root = Fields.Folder->GetRoot();
        TProjectItem *chosen = folder == root->GetPath() ? root : root->GetItem(folder, false);
        if (chosen)
            Fields.Folder = chosen;
    }
    return !Fields.Name.isEmpty() && !Fields.Caption.isEmpty() && Fields.Folder;
}

// ---------------------------------------------------------------- editor

void TRecordingEditor::OpenEditor(TProjectItem *Item)
{
    if (!Tabs.contains(Item))
        Tabs << Item;
    Active = Item;
}

void TRecordingEditor::CloseEditor(TProjectItem *Item)
{
    Tabs.removeAll(Item);
    // With tabs A, B, C and A active, closing A makes C active; closing B leaves A active.
    if (Active == Item)
        Active = Tabs.isEmpty() ? nullptr : Tabs.last();
    ErrorLines.erase(std::remove_if(ErrorLines.begin(), ErrorLines.end(),
                                    [Item](const TErrorLine &e) { return e.Item == Item; }),
                     ErrorLines.end());
}

void TRecordingEditor::CommitText(TProjectItem *Item) { Calls << QStringLiteral("CommitText ") + Item->Name(); }

void TRecordingEditor::Activate(TProjectItem *Item)
{
    if (Tabs.contains(Item))
        Active = Item;
    Calls << QStringLiteral("Activate");
}

void TRecordingEditor::RefreshTab(TProjectItem *Item) { Calls << QStringLiteral("RefreshTab ") + Item->Name(); }

void TRecordingEditor::MoveEntry(TProjectItem *Old, TProjectItem *New)
{
    const int at = Tabs.indexOf(Old);
    if (at < 0)
        return;
    // The entry is replaced in place, so the order of the tabs stays.
    Tabs[at] = New;
    if (Active == Old)
        Active = New;
}

void TRecordingEditor::ShowErrorLine(TProjectItem *Item, int Line, int Column)
{
    OpenEditor(Item);
    ErrorLines << TErrorLine{Item, Line, Column};
}

void TRecordingEditor::Print(TProjectItem *Item) { Calls << QStringLiteral("Print ") + Item->Name(); }

// ---------------------------------------------------------------- browser

void TRecordingBrowser::AddProject(TRootItem *Project)
{
    if (!Tree.contains(Project))
        Tree << Project;
}

void TRecordingBrowser::RemoveProject(TRootItem *Project)
{
    Tree.removeAll(Project);
    if (Selected == Project)
        Selected = nullptr;
    // A folder of the closed project must not be given out by CurrentFolder any more.
    if (Folder && Folder->GetRoot() == Project)
        Folder = nullptr;
}

TProjectItem *TRecordingBrowser::CurrentFolder() const
{
    if (Folder)
        return Folder;
    return Tree.isEmpty() ? nullptr : Tree.last();
}

// ---------------------------------------------------------------- debugger

void TRecordingDebugger::SetConnected(bool Value)
{
    // Thrown before anything is changed, so a failed connect leaves both the state and Calls as
    // they were.
    if (Value && FailConnect)
        throw std::runtime_error("no debug manager");
    FConnected = Value;
    Calls << (Value ? QStringLiteral("Connect") : QStringLiteral("Disconnect"));
}

void TRecordingDebugger::DetachProjectDebugging(TProjectItem *Item)
{
    Calls << QStringLiteral("Detach ") + Item->Name();
    // From here on DebugNodeCount gives 0 for the item.
    if (Debugged == Item)
        Debugged = nullptr;
}

void TRecordingDebugger::LogMark(const QString &Text, TProjectItem *, int Line, int Column)
{
    Lines << QStringLiteral("%1 [%2:%3]").arg(Text).arg(Line).arg(Column);
}

} // namespace vel
