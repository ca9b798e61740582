// The standard controls: label, button, edit, memo, check and radio boxes, combo and list boxes,
// group box.
#include "platform/forms/StdCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/LinesDocument.h"
#include "platform/forms/PublishControl.h"
#include "platform/vcl/ComponentReference.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include "platform/forms/GroupBoxLook.h"
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace vel {

// ------------------------------------------------------------------ published

VEL_PUBLISHED(TLabel)
{
    // The shared names are split around the label's own properties because the order of
    // registration is the order of writing.
    PublishControl(p, "Align");
    p.Property("Alignment", &TLabel::Alignment, &TLabel::SetAlignment).Default(taLeftJustify);
    PublishControl(p, "Anchors");
    p.Property("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize).Default(true);
    PublishControl(p, "Caption Color Enabled");
    p.Property("FocusControl", &TLabel::FocusControl, &TLabel::SetFocusControl);
    PublishControl(p, "Font");
    p.Property("Layout", &TLabel::Layout, &TLabel::SetLayout).Default(tlTop);
    PublishControl(p, "ParentColor ParentFont ParentShowHint PopupMenu ShowHint");
    p.Property("Transparent", &TLabel::Transparent, &TLabel::SetTransparent).Default(false);
    PublishControl(p, "Visible");
    p.Property("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap).Default(false);
    PublishControl(p, "OnClick OnDblClick OnMouseDown OnMouseMove OnMouseUp");
}

VEL_PUBLISHED(TButton)
{
    PublishControl(p, "Action Anchors");
    p.Property("Cancel", &TButton::Cancel, &TButton::SetCancel).Default(false);
    PublishControl(p, "Caption");
    p.Property("Default", &TButton::Default, &TButton::SetDefault).Default(false);
    PublishControl(p, "Enabled Font");
    p.Property("ModalResult", &TButton::ModalResult, &TButton::SetModalResult).Default(0);
    // TabStop defaults to true here because the constructor turns it on. With the shared default
    // of false, an untouched button would differ from its default.
    PublishControl(p, "ParentFont ParentShowHint PopupMenu ShowHint TabOrder TabStop Visible OnClick OnEnter OnExit "
                      "OnKeyDown OnKeyPress OnKeyUp OnMouseDown OnMouseMove OnMouseUp",
                   {clBtnFace, true});
}

VEL_PUBLISHED(TCustomEdit) {}

VEL_PUBLISHED(TEdit)
{
    PublishControl(p, "Anchors");
    p.Property("AutoSelect", &TEdit::AutoSelect, &TEdit::SetAutoSelect).Default(true);
    p.Property("AutoSize", &TEdit::AutoSize, &TEdit::SetAutoSize).Default(true);
    p.Property("BorderStyle", &TEdit::BorderStyle, &TEdit::SetBorderStyle).Type(TypeInfoBorderStyle()).Default(bsSingle);
    p.Property("CharCase", &TEdit::CharCase, &TEdit::SetCharCase).Default(ecNormal);
    // The clWindow default matches the InitColor call in the TCustomEdit constructor.
    PublishControl(p, "Color Enabled Font", {clWindow, true});
    p.Property("MaxLength", &TEdit::MaxLength, &TEdit::SetMaxLength).Default(0);
    PublishControl(p, "ParentColor ParentFont ParentShowHint");
    p.Property("PasswordChar", &TEdit::PasswordChar, &TEdit::SetPasswordChar).Default(QChar());
    PublishControl(p, "PopupMenu");
    p.Property("ReadOnly", &TEdit::ReadOnly, &TEdit::SetReadOnly).Default(false);
    // The defaults are passed again for the sake of TabStop, as they do not carry over from the
    // earlier call.
    PublishControl(p, "ShowHint TabOrder TabStop Text Visible", {clWindow, true});
    p.Event<TNotifyEvent>("OnChange", &TEdit::OnChange);
    PublishControl(p, "OnClick OnDblClick OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMouseDown OnMouseMove "
                      "OnMouseUp");
}

VEL_PUBLISHED(TMemo)
{
    PublishControl(p, "Align");
    p.Property("Alignment", &TMemo::Alignment, &TMemo::SetAlignment).Default(taLeftJustify);
    PublishControl(p, "Anchors");
    p.Property("BorderStyle", &TMemo::BorderStyle, &TMemo::SetBorderStyle).Type(TypeInfoBorderStyle()).Default(bsSingle);
    PublishControl(p, "Color Enabled Font", {clWindow, true});
    p.Property("Lines", &TMemo::Lines, &TMemo::SetLines);
    p.Property("MaxLength", &TMemo::MaxLength, &TMemo::SetMaxLength).Default(0);
    PublishControl(p, "ParentColor ParentFont ParentShowHint PopupMenu");
    p.Property("ReadOnly", &TMemo::ReadOnly, &TMemo::SetReadOnly).Default(false);
    p.Property("ScrollBars", &TMemo::ScrollBars, &TMemo::SetScrollBars).Default(ssNone);
    PublishControl(p, "ShowHint TabOrder TabStop Visible", {clWindow, true});
    p.Property("WantReturns", &TMemo::WantReturns, &TMemo::SetWantReturns).Default(true);
    p.Property("WantTabs", &TMemo::WantTabs, &TMemo::SetWantTabs).Default(false);
    p.Property("WordWrap", &TMemo::WordWrap, &TMemo::SetWordWrap).Default(true);
    p.Event<TNotifyEvent>("OnChange", &TMemo::OnChange);
    PublishControl(p, "OnClick OnDblClick OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMouseDown OnMouseMove "
                      "OnMouseUp");
}

VEL_PUBLISHED(TButtonControl) {}

VEL_PUBLISHED(TCheckBox)
{
    PublishControl(p, "Action");
    p.Property("Alignment", &TCheckBox::Alignment, &TCheckBox::SetAlignment)
        .Type(TypeInfoLeftRight())
        .Default(taRightJustify);
    p.Property("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed).Default(false);
    PublishControl(p, "Anchors Caption");
    // Checked and State describe the same thing, so Checked is marked as not stored and State is
    // the one that gets written.
    p.Property("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked).Stored(false);
    PublishControl(p, "Color Enabled Font ParentColor ParentFont ParentShowHint PopupMenu ShowHint");
    p.Property("State", &TCheckBox::State, &TCheckBox::SetState).Default(cbUnchecked);
    PublishControl(p, "TabOrder TabStop Visible OnClick OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMouseDown "
                      "OnMouseMove OnMouseUp",
                   {clBtnFace, true});
}

VEL_PUBLISHED(TRadioButton)
{
    PublishControl(p, "Action");
    p.Property("Alignment", &TRadioButton::Alignment, &TRadioButton::SetAlignment)
        .Type(TypeInfoLeftRight())
        .Default(taRightJustify);
    PublishControl(p, "Anchors Caption");
    p.Property("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked).Default(false);
    // TabStop defaults to false, unlike the check box: a radio button becomes a tab stop when it
    // is checked, not when it is made.
    PublishControl(p, "Color Enabled Font ParentColor ParentFont ParentShowHint PopupMenu ShowHint TabOrder TabStop "
                      "Visible OnClick OnDblClick OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp OnMouseDown "
                      "OnMouseMove OnMouseUp",
                   {clBtnFace, false});
}

VEL_PUBLISHED(TCustomListControl) {}

VEL_PUBLISHED(TComboBox)
{
    p.Property("Style", &TComboBox::Style, &TComboBox::SetStyle).Default(csDropDown);
    PublishControl(p, "Anchors Color", {clWindow, true});
    p.Property("DropDownCount", &TComboBox::DropDownCount, &TComboBox::SetDropDownCount).Default(8);
    PublishControl(p, "Enabled Font");
    p.Property("ItemIndex", &TComboBox::ItemIndex, &TComboBox::SetItemIndex).Default(-1);
    p.Property("MaxLength", &TComboBox::MaxLength, &TComboBox::SetMaxLength).Default(0);
    PublishControl(p, "ParentColor ParentFont ParentShowHint PopupMenu ShowHint");
    p.Property("Sorted", &TComboBox::Sorted, &TComboBox::SetSorted).Default(false);
    PublishControl(p, "TabOrder TabStop Text Visible", {clWindow, true});
    p.Event<TNotifyEvent>("OnChange", &TComboBox::OnChange);
    PublishControl(p, "OnClick");
    p.Event<TNotifyEvent>("OnCloseUp", &TComboBox::OnCloseUp);
    PublishControl(p, "OnDblClick");
    p.Event<TNotifyEvent>("OnDropDown", &TComboBox::OnDropDown);
    PublishControl(p, "OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp");
    p.Event<TNotifyEvent>("OnSelect", &TComboBox::OnSelect);
    // Items come after ItemIndex and Text, so a stream in this order sets the index while the list
    // is still empty. SetItemIndex accepts that during loading, and Loaded checks the index once
    // the items are there.
    p.Property("Items", &TComboBox::Items, &TComboBox::SetItems);
}

VEL_PUBLISHED(TListBox)
{
    PublishControl(p, "Align Anchors");
    p.Property("BorderStyle", &TListBox::BorderStyle, &TListBox::SetBorderStyle).Type(TypeInfoBorderStyle()).Default(bsSingle);
    PublishControl(p, "Color", {clWindow, true});
    p.Property("Columns", &TListBox::Columns, &TListBox::SetColumns).Default(0);
    PublishControl(p, "Enabled Font");
    p.Property("ItemHeight", &TListBox::ItemHeight, &TListBox::SetItemHeight);
    p.Property("ItemIndex", &TListBox::ItemIndex, &TListBox::SetItemIndex).Default(-1);
    p.Property("Items", &TListBox::Items, &TListBox::SetItems);
    p.Property("MultiSelect", &TListBox::MultiSelect, &TListBox::SetMultiSelect).Default(false);
    PublishControl(p, "ParentColor ParentFont ParentShowHint PopupMenu ShowHint");
    p.Property("Sorted", &TListBox::Sorted, &TListBox::SetSorted).Default(false);
    PublishControl(p, "TabOrder TabStop Visible OnClick OnDblClick OnEnter OnExit OnKeyDown OnKeyPress OnKeyUp "
                      "OnMouseDown OnMouseMove OnMouseUp",
                   {clWindow, true});
}

VEL_PUBLISHED(TGroupBox)
{
    PublishControl(p, "Align Anchors Caption Color Enabled Font ParentColor ParentFont ParentShowHint PopupMenu "
                      "ShowHint TabOrder TabStop Visible OnClick OnDblClick OnEnter OnExit OnMouseDown OnMouseMove "
                      "OnMouseUp");
}

// ------------------------------------------------------------------ TLabel

TLabel::TLabel(TComponent *AOwner) : TGraphicControl(AOwner)
{
    SetBounds(0, 0, 65, 17);
}

void TLabel::SetText(const QString &v)
{
    TGraphicControl::SetText(v);
    // The size follows the caption. The inherited call comes first because AdjustBounds measures
    // the stored caption.
    AdjustBounds();
}

void TLabel::FontChanged()
{
    TGraphicControl::FontChanged();
    AdjustBounds();
}

void TLabel::Loaded()
{
    TGraphicControl::Loaded();
    // AdjustBounds does nothing during loading, so the size is worked out here, when caption and
    // font are both known. A label without a caption keeps the size it was loaded with.
    if (!Caption().isEmpty())
        AdjustBounds();
}

void TLabel::AdjustBounds()
{
    // A wrapped label keeps its bounds, since its text is fitted to the width and not the width to
    // the text.
    if (!FAutoSize || IsLoading() || FWordWrap)
        return;
    const QFontMetrics metrics(Font()->ToQFont());
    // An empty caption is measured as one space, so the label keeps a small width. The ampersand
    // that marks a shortcut key is not drawn and must not be counted: "&Name" is measured as
    // "Name".
    const QString text = Caption().isEmpty() ? QStringLiteral(" ") : QString(Caption()).remove(QLatin1Char('&'));
    // As wide as the shown label asks (its bounding box can pass the advance by a pixel).
    const int width = qMax(metrics.horizontalAdvance(text), metrics.boundingRect(QRect(), Qt::TextSingleLine, text).width());
    SetBounds(Left(), Top(), width, metrics.height());
}

void TLabel::SetAlignment(TAlignment v)
{
    FAlignment = v;
    RefreshPeer();
}

void TLabel::SetAutoSize(bool v)
{
    FAutoSize = v;
    AdjustBounds();
}

void TLabel::SetLayout(TTextLayout v)
{
    FLayout = v;
    RefreshPeer();
}

void TLabel::SetWordWrap(bool v)
{
    FWordWrap = v;
    RefreshPeer();
}

void TLabel::SetTransparent(bool v)
{
    FTransparent = v;
    RefreshPeer();
}

void TLabel::SetFocusControl(TWinControl *v)
{
    SetComponentReference(this, FFocusControl, v);
}

void TLabel::Notification(TComponent *AComponent, TOperation Operation)
{
    TGraphicControl::Notification(AComponent, Operation);
    // Drops the pointer when the control it names is removed, because UpdatePeer would otherwise
    // follow it to a destroyed object.
    if (Operation == opRemove && AComponent == FFocusControl)
        FFocusControl = nullptr;
}

QWidget *TLabel::CreatePeerWidget(QWidget *ParentWidget)
{
    return new QLabel(ParentWidget);
}

void TLabel::UpdatePeer()
{
    TGraphicControl::UpdatePeer();
    auto *label = static_cast<QLabel *>(FPeer.data());
    label->setText(Caption());
    label->setWordWrap(FWordWrap);
    // Values other than the two tested fall to left here and to top in the next line, which are
    // also the published defaults.
    Qt::Alignment h = FAlignment == taCenter ? Qt::AlignHCenter : FAlignment == taRightJustify ? Qt::AlignRight : Qt::AlignLeft;
    Qt::Alignment v = FLayout == tlCenter ? Qt::AlignVCenter : FLayout == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
    label->setAlignment(h | v);
    // The label paints its own background just when it is neither transparent nor takes its
    // parent's colour.
    label->setAutoFillBackground(!FTransparent && !ParentColor());
    // The buddy is the widget that gets the focus when the label's shortcut key is pressed. It can
    // be set only once the other control has a widget.
    if (FFocusControl && FFocusControl->Peer())
        label->setBuddy(FFocusControl->Peer());
}

// ------------------------------------------------------------------ TButton

TButton::TButton(TComponent *AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
}

void TButton::SetDefault(bool v)
{
    FDefault = v;
    // The flag goes straight to an existing widget. Without one it waits in FDefault until
    // UpdatePeer applies it.
    if (FPeer)
        static_cast<QPushButton *>(FPeer.data())->setDefault(v);
}

void TButton::Click()
{
    // The form gets the button's result before the inherited Click runs, so code run by that click
    // finds it set and can still replace it. A button without a form skips this step.
    if (TCustomForm *form = GetParentForm())
        form->SetModalResult(FModalResult);
    TWinControl::Click();
}

QWidget *TButton::CreatePeerWidget(QWidget *ParentWidget)
{
    auto *button = new QPushButton(ParentWidget);
    // Passing this as the context ends the connection when either object goes, so a late signal
    // cannot reach a destroyed button.
    QObject::connect(button, &QPushButton::clicked, this, [this] { FromPeer([this] { Click(); }); });
    return button;
}

void TButton::UpdatePeer()
{
    TWinControl::UpdatePeer();
    auto *button = static_cast<QPushButton *>(FPeer.data());
    button->setText(Caption());
    button->setDefault(FDefault);
    // Qt makes push buttons in a dialog auto-default, and the focused one would then take the
    // Enter key. Turning that off leaves the choice to the Default property.
    button->setAutoDefault(false);
}

// ------------------------------------------------------------------ edits

TCustomEdit::TCustomEdit(TComponent *AOwner) : TWinControl(AOwner)
{
    InitColor(clWindow);
    SetTabStop(true);
}

// ------------------------------------------------------------------ edit messages

namespace {

// Where the caret stands in the widget: its line and its place in that line.
std::pair<int, int> CaretOf(QWidget *Peer)
{
    if (auto *memo = qobject_cast<QPlainTextEdit *>(Peer))
        return {memo->textCursor().blockNumber(), memo->textCursor().positionInBlock()};
    if (auto *line = qobject_cast<QLineEdit *>(Peer))
        return {0, line->cursorPosition()};
    return {0, 0};
}

} // namespace

// Answers the edit messages that ask about undo and about line positions, and passes the others
// on. Positions count two characters for each line break, as in text with carriage return and line
// feed, although Qt's document holds one. The memo's lines are therefore split at a single line
// feed and the offsets are built up again with two.
void TCustomEdit::WndProc(TMessage &Message)
{
    auto *memo = qobject_cast<QPlainTextEdit *>(FPeer.data());
    auto *line = qobject_cast<QLineEdit *>(FPeer.data());
    // The lines the control shows (a memo's Text ends with the line break its Lines add).
    const QStringList lines =
        memo ? memo->toPlainText().split(QLatin1Char('\n')) : GetText().split(QStringLiteral("\r\n"));
    auto lineStart = [&](int Line) {
        qint64 at = 0;
        for (int i = 0; i < Line; ++i)
            at += lines[i].size() + 2;
        return at;
    };
    switch (Message.Msg) {
    case EM_CANUNDO:
        // Without a widget both halves are false and the answer is 0.
        Message.Result = (memo && memo->document()->isUndoAvailable()) || (line && line->isUndoAvailable());
        return;
    case EM_UNDO:
        if (memo)
            memo->undo();
        else if (line)
            line->undo();
        // The result says that there was a widget to pass the undo to, not that something was
        // undone.
        Message.Result = memo || line;
        return;
    case EM_LINEINDEX: {
        // A negative number asks for the line with the caret. A line past the end gives -1: with
        // two lines, 1 is the last that has a start.
        const int wanted = Message.WParam < 0 ? CaretOf(FPeer.data()).first : int(Message.WParam);
        Message.Result = wanted < lines.size() ? lineStart(wanted) : -1;
        return;
    }
    case EM_EXLINEFROMCHAR: {
        const auto [caretLine, caretColumn] = CaretOf(FPeer.data());
        // A negative position stands for the caret, which is turned into a position counted with
        // two-character breaks so that it can be compared with the line starts.
        const qint64 at = Message.LParam < 0 ? lineStart(caretLine) + caretColumn : Message.LParam;
        int n = 0;
        for (qint64 start = 0; n + 1 < lines.size(); ++n) {
            start += lines[n].size() + 2;
            if (start > at)
                break;
        }
        Message.Result = n;
        return;
    }
    default: TWinControl::WndProc(Message);
    }
}

void TCustomEdit::Change()
{
    // Values set while the form is read are not changes made by the user or the program, so no
    // event is sent for them.
    if (!IsLoading())
        TNotifyEvent::Call(OnChange, this);
}

void TCustomEdit::SetMaxLength(int v)
{
    // A negative length becomes 0, which means no limit.
    FMaxLength = qMax(0, v);
    RefreshPeer();
}

void TCustomEdit::SetReadOnly(bool v)
{
    FReadOnly = v;
    RefreshPeer();
}

void TCustomEdit::SetBorderStyle(TBorderStyle v)
{
    // Styles other than bsNone are stored as bsSingle, so the update code has two cases to tell
    // apart.
    FBorderStyle = v == bsNone ? bsNone : bsSingle;
    RefreshPeer();
}

TEdit::TEdit(TComponent *AOwner) : TCustomEdit(AOwner)
{
    SetBounds(0, 0, 121, 21);
}

QString TEdit::Cased(const QString &v) const
{
    switch (FCharCase) {
    case ecUpperCase: return v.toUpper();
    case ecLowerCase: return v.toLower();
    case ecNormal: break;
    }
    return v;
}

void TEdit::SetText(const QString &v)
{
    // The case is changed before the length is cut and the result compared, so the comparison is
    // made with the text as it would be stored. With upper case and a MaxLength of 3, "abcd"
    // becomes "ABC"; setting it again changes nothing and sends no event.
    QString text = Cased(v);
    if (MaxLength() > 0 && text.size() > MaxLength())
        text.truncate(MaxLength());
    if (text == GetText())
        return;
    TCustomEdit::SetText(text);
    Change();
}

void TEdit::SetPasswordChar(QChar v)
{
    FPasswordChar = v;
    RefreshPeer();
}

void TEdit::SetCharCase(TEditCharCase v)
{
    FCharCase = v;
    // Sends the present text through SetText, which applies the new case. OnChange follows only if
    // a letter really changed.
    SetText(GetText());
}

void TEdit::SelectAll()
{
    // Does nothing before the widget exists, and the request is not kept for later.
    if (FPeer)
        static_cast<QLineEdit *>(FPeer.data())->selectAll();
}

QWidget *TEdit::CreatePeerWidget(QWidget *ParentWidget)
{
    auto *edit = new QLineEdit(ParentWidget);
    // textEdited reports typing and not calls to setText, so correcting the text below does not
    // come back here.
    QObject::connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString &text) {
        if (UpdatingPeer())
            return;
        FromPeer([&] {
            const QString cased = Cased(text);
            {
                PeerUpdateGuard guard(this);
                // The inherited SetText stores the text without the change event that
                // TEdit::SetText would send. Change is called once, after both the control and the
                // widget hold the final text.
                TCustomEdit::SetText(cased);
            }
            // The widget is written to only when the case differs, because setText moves the caret
            // to the end and clears the undo history.
            if (cased != text)
                edit->setText(cased);
            Change();
        });
    });
    return edit;
}

void TEdit::UpdatePeer()
{
    TCustomEdit::UpdatePeer();
    auto *edit = static_cast<QLineEdit *>(FPeer.data());
    // Equal text is left alone for the sake of the caret and the undo history, as this method runs
    // for changes of colour or border too.
    if (edit->text() != GetText())
        edit->setText(GetText());
    // Setting the length again would clear the undo history.
    if (const int maxLength = MaxLength() > 0 ? MaxLength() : 32767; edit->maxLength() != maxLength)
        edit->setMaxLength(maxLength);
    edit->setReadOnly(ReadOnly());
    edit->setFrame(FBorderStyle == bsSingle);
    // What counts here is whether a password character is set. The widget's style chooses the
    // character that is shown.
    edit->setEchoMode(FPasswordChar.isNull() ? QLineEdit::Normal : QLineEdit::Password);
    QPalette palette = edit->palette();
    palette.setBrush(QPalette::Base, SolidBrush(Color()));
    SetSharedPalette(edit, palette);
}

void TControlStrings::Changed(const TStringsChange &What)
{
    TStringList::Changed(What);
    // Single changes are passed to the control at once, but not between the start and the end of
    // an update block.
    if (UpdateCount() == 0)
        FControlChanged(What);
}

void TControlStrings::SetUpdateState(bool Updating)
{
    TStringList::SetUpdateState(Updating);
    // The end of an update block is reported as one change without details, which stands for
    // whatever happened in the block. Adding a thousand lines in a block thus updates the control
    // once.
    if (!Updating)
        FControlChanged({});
}

TMemo::TMemo(TComponent *AOwner)
    : TCustomEdit(AOwner), FLines(new TControlStrings([this](const TStringsChange &What) { LinesChanged(What); }))
{
    SetBounds(0, 0, 185, 89);
}

TMemo::~TMemo()
{
    // The widget goes before the lines, because its handlers and UpdatePeer use FLines.
    DestroyPeer();
    delete FLines;
}

QString TMemo::GetText() const
{
    // The lines are the memo's only store of its text. The inherited text is not used, so the two
    // cannot drift apart.
    return FLines->Text();
}

void TMemo::SetText(const QString &v)
{
    if (v == FLines->Text())
        return;
    // No call of Change is needed here: the list reports the new text to LinesChanged, which
    // updates the widget and sends the event.
    FLines->SetText(v);
}

// Changes to the lines meet here, whether they come from the program or from typing. For typing
// the guard is already set, so the widget that supplied the text is not written to again.
// Otherwise the single change is shown in the document if possible, and the whole text is set only
// when ShowLineChange declines.
void TMemo::LinesChanged(const TStringsChange &What)
{
    if (FPeer && !UpdatingPeer()) {
        PeerUpdateGuard guard(this);
        if (!ShowLineChange(static_cast<QPlainTextEdit *>(FPeer.data())->document(), *FLines, What))
            UpdatePeer();
    }
    // Stands outside the test so that typing and a memo without a widget send the event as well.
    Change();
}

void TMemo::SetScrollBars(TScrollStyle v)
{
    FScrollBars = v;
    RefreshPeer();
}

void TMemo::SetWordWrap(bool v)
{
    FWordWrap = v;
    RefreshPeer();
}

void TMemo::SetWantTabs(bool v)
{
    FWantTabs = v;
    // The widget's setting is the reverse: when the memo wants tabs, the Tab key must not move the
    // focus.
    if (FPeer)
        static_cast<QPlainTextEdit *>(FPeer.data())->setTabChangesFocus(!v);
}

QWidget *TMemo::CreatePeerWidget(QWidget *ParentWidget)
{
    auto *edit = new QPlainTextEdit(ParentWidget);
    // Unlike a line edit's textEdited, this signal also follows changes made by the program. The
    // test of UpdatingPeer keeps the control's own writes from being read back.
    QObject::connect(edit, &QPlainTextEdit::textChanged, this, [this, edit] {
        if (UpdatingPeer())
            return;
        FromPeer([&] {
            {
                PeerUpdateGuard guard(this);
                // Setting the lines leads to LinesChanged, which sees the guard, leaves the widget
                // alone and sends the change event.
                FLines->SetText(edit->toPlainText());
            }
        });
    });
    return edit;
}

void TMemo::UpdatePeer()
{
    TCustomEdit::UpdatePeer();
    auto *edit = static_cast<QPlainTextEdit *>(FPeer.data());
    const QString text = FLines->ToStringList().join(QLatin1Char('\n'));
    // The document's length first: a copy of a long text only to see that it differs (as all
    // of it does after a Clear) would take as much memory again.
    if (edit->document()->characterCount() - 1 != text.size() || edit->toPlainText() != text)
        edit->setPlainText(text);
    edit->setReadOnly(ReadOnly());
    edit->setLineWrapMode(FWordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    edit->setTabChangesFocus(!FWantTabs);
    edit->setFrameShape(FBorderStyle == bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
    const bool h = FScrollBars == ssHorizontal || FScrollBars == ssBoth;
    const bool v = FScrollBars == ssVertical || FScrollBars == ssBoth;
    // A bar that was not asked for is switched off, so a memo with ssNone never shows one, however
    // long its text.
    edit->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    edit->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    QPalette palette = edit->palette();
    palette.setBrush(QPalette::Base, SolidBrush(Color()));
    SetSharedPalette(edit, palette);
}

// ------------------------------------------------------------------ check and radio boxes

TCheckBox::TCheckBox(TComponent *AOwner) : TButtonControl(AOwner)
{
    SetBounds(0, 0, 97, 17);
    SetTabStop(true);
}

void TCheckBox::SetState(TCheckBoxState v)
{
    if (v == FState)
        return;
    // The new state is stored before the widget is refreshed and the click is sent, so both see
    // it. Setting the state from code counts as a click too, except during loading.
    FState = v;
    RefreshPeer();
    if (!IsLoading())
        Click();
}

void TCheckBox::SetAllowGrayed(bool v)
{
    FAllowGrayed = v;
    // Grayed is no longer allowed, so the box falls back to unchecked through SetState, with the
    // click that a change of state brings.
    if (!v && FState == cbGrayed)
        SetState(cbUnchecked);
}

void TCheckBox::SetAlignment(TLeftRight v)
{
    FAlignment = v;
    // Qt puts the mark on the leading side. Reversing the direction places the text on the left
    // and the mark on its right.
    if (FPeer)
        FPeer->setLayoutDirection(v == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

QWidget *TCheckBox::CreatePeerWidget(QWidget *ParentWidget)
{
    auto *box = new QCheckBox(ParentWidget);
    // clicked reports the user's clicks but not setCheckState, so the refresh made by SetState
    // cannot start another round.
    QObject::connect(box, &QCheckBox::clicked, this, [this, box] {
        FromPeer([&] {
            const Qt::CheckState s = box->checkState();
            SetState(s == Qt::Checked ? cbChecked : s == Qt::PartiallyChecked ? cbGrayed : cbUnchecked);
        });
    });
    return box;
}

void TCheckBox::UpdatePeer()
{
    TButtonControl::UpdatePeer();
    auto *box = static_cast<QCheckBox *>(FPeer.data());
    box->setText(Caption());
    box->setTristate(FAllowGrayed);
    // Inverse of the mapping in the click handler; the two must be kept in step.
    box->setCheckState(FState == cbChecked ? Qt::Checked : FState == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
    box->setLayoutDirection(FAlignment == taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

TRadioButton::TRadioButton(TComponent *AOwner) : TButtonControl(AOwner)
{
    SetBounds(0, 0, 113, 17);
}

// Keeps one button checked among those with the same parent. If A is checked and B is set, B
// stores its state, A is set to false and B sends a click. A sends none, because the click follows
// checking and not unchecking.
void TRadioButton::SetChecked(bool v)
{
    if (v == FChecked)
        return;
    FChecked = v;
    if (v) {
        // Makes the checked button the one the Tab key can reach.
        SetTabStop(true);
        // The group is the set of radio buttons directly under the same parent, so separate groups
        // need separate parents. The inner calls pass false and do not enter this branch, which
        // ends the recursion after one level.
        if (Parent())
            for (TControl *c : Parent()->ControlList())
                if (auto *other = dynamic_cast<TRadioButton *>(c); other && other != this)
                    other->SetChecked(false);
    }
    RefreshPeer();
    if (v && !IsLoading())
        Click();
}

QWidget *TRadioButton::CreatePeerWidget(QWidget *ParentWidget)
{
    auto *button = new QRadioButton(ParentWidget);
    // The model keeps the group exclusive, across widgets Qt would not group.
    button->setAutoExclusive(false);
    // The widget's click goes through SetChecked, which also clears the other buttons of the
    // group.
    QObject::connect(button, &QRadioButton::clicked, this, [this] { FromPeer([this] { SetChecked(true); }); });
    return button;
}

void TRadioButton::UpdatePeer()
{
    TButtonControl::UpdatePeer();
    auto *button = static_cast<QRadioButton *>(FPeer.data());
    button->setText(Caption());
    button->setChecked(FChecked);
}

// ------------------------------------------------------------------ list controls

namespace {

// Where an item's index goes when one item is inserted or deleted (-1: it was deleted).
int ShiftedIndex(int Index, const TStringsChange &What)
{
    // For index 3, an insertion at 1 or at 3 gives 4 and one at 5 leaves 3; a deletion at 1 gives
    // 2, at 3 gives -1 and at 5 leaves 3. No selection stays no selection, and other kinds of
    // change leave the index as it is.
    if (Index < 0)
        return Index;
    if (What.Kind == TStringsChange::scInserted && What.Index <= Index)
        return Index + 1;
    if (What.Kind == TStringsChange::scDeleted)
        return What.Index == Index ? -1 : What.Index < Index ? Index - 1 : Index;
    return Index;
}

// One change of Items shown on a list widget that holds Shown items, through the widget's
// own insert, remove and set-text calls; false for a change of the whole list, or when the
// widget does not hold the items as they were.
template <class TInsert, class TRemove, class TSetText>
bool ShowListChange(const TStrings &Items, const TStringsChange &What, int Shown, TInsert Insert, TRemove Remove,
                    TSetText SetText)
{
    // Items already has the change when this runs, so the widget must lag behind by exactly that
    // change. With 5 items after an insertion the widget must show 4, and after a deletion 6. A
    // different count means the two were not in step, and the caller then fills the widget anew.
    switch (What.Kind) {
    case TStringsChange::scInserted:
        if (Shown != Items.Count() - 1)
            return false;
        Insert(What.Index, Items.Get(What.Index));
        return true;
    case TStringsChange::scDeleted:
        if (Shown != Items.Count() + 1)
            return false;
        Remove(What.Index);
        return true;
    case TStringsChange::scPut:
    case TStringsChange::scExchanged:
        if (Shown != Items.Count())
            return false;
        // The text is read from Items, which holds the new value. For an exchange both places are
        // written, each with the text that is there now.
        SetText(What.Index, Items.Get(What.Index));
        if (What.Kind == TStringsChange::scExchanged)
            SetText(What.Index2, Items.Get(What.Index2));
        return true;
    // The object attached to an item is not shown, so there is nothing to do as long as the counts
    // agree.
    case TStringsChange::scObject: return Shown == Items.Count();
    case TStringsChange::scReset: break;
    }
    return false;
}

} // namespace

TCustomListControl::TCustomListControl(TComponent *AOwner)
    : TWinControl(AOwner), FItems(new TControlStrings([this](const TStringsChange &What) { ItemsChanged(What); }))
{
    InitColor(clWindow);
    SetTabStop(true);
}

TCustomListControl::~TCustomListControl()
{
    // The widget is destroyed while FItems still exists, since its handlers look items up there.
    DestroyPeer();
    delete FItems;
}

void TCustomListControl::SetItemIndex(int v)
{
    // While reading, the items may come after the index.
    if (!IsLoading() && (v < -1 || v >= FItems->Count()))
        v = -1;
    // An index outside the list has become -1 by now, except during loading, when it is kept for
    // Loaded to judge.
    FItemIndex = v;
    RefreshPeer();
}

void TCustomListControl::SetSorted(bool v)
{
    FSorted = v;
    FItems->SetSorted(v);
}

void TCustomListControl::ItemsChanged(const TStringsChange &What)
{
    // The chosen item stays chosen when others come and go before it.
    if (!IsLoading())
        FItemIndex = ShiftedIndex(FItemIndex, What);
    // A change of the whole list does not shift the index. After the list is emptied or shortened,
    // an index past the end is dropped here.
    if (!IsLoading() && FItemIndex >= FItems->Count())
        FItemIndex = -1;
    if (FPeer && !UpdatingPeer()) {
        // The index is settled before the widget is touched, because ShowItemChange compares the
        // widget's current row with it. The guard keeps the signals set off by the update from
        // overwriting it.
        PeerUpdateGuard guard(this);
        if (!ShowItemChange(What))
            UpdatePeer();
    }
}

void TCustomListControl::Loaded()
{
    TWinControl::Loaded();
    // Sets the same index once more, now with the range check on. The call is virtual, so a combo
    // box also takes over the text of the chosen item.
    SetItemIndex(FItemIndex);
}

TComboBox::TComboBox(TComponent *AOwner) : TCustomListControl(AOwner)
{
    SetBounds(0, 0, 145, 21);
}

void TComboBox::Change()
{
    if (!IsLoading())
        TNotifyEvent::Call(OnChange, this);
}

void TComboBox::Select()
{
    TNotifyEvent::Call(OnSelect, this);
}

void TComboBox::SetStyle(TComboBoxStyle v)
{
    FStyle = v;
    RefreshPeer();
}

void TComboBox::SetItemIndex(int v)
{
    // The base class checks the range first, so the test below sees the final index. The text is
    // stored by the inherited SetText, since the combo's own would look the item up by its text
    // and send OnChange; with two equal items it could land on the other one. Choosing -1 leaves
    // the text as it is.
    TCustomListControl::SetItemIndex(v);
    if (!IsLoading() && FItemIndex >= 0)
        TWinControl::SetText(FItems->Get(FItemIndex));
}

void TComboBox::SetText(const QString &v)
{
    if (v == GetText())
        return;
    TWinControl::SetText(v);
    if (!IsLoading()) {
        // The index follows the text, so text that matches no item leaves nothing chosen. During
        // loading the index is left as read, because the items may not be there yet.
        FItemIndex = FItems->IndexOf(v);
        Change();
    }
}

bool TComboBox::ShowItemChange(const TStringsChange &What)
{
    auto *combo = static_cast<QComboBox *>(FPeer.data());
    if (!ShowListChange(
            *FItems, What, combo->count(), [combo](int i, const QString &s) { combo->insertItem(i, s); },
            [combo](int i) { combo->removeItem(i); }, [combo](int i, const QString &s) { combo->setItemText(i, s); }))
        return false;
    // The first item added becomes the current one and its text the edit's.
    if (combo->currentIndex() != FItemIndex)
        combo->setCurrentIndex(FItemIndex);
    // Changing the current item of an editable combo also replaces the text in its edit field.
    // Typed text that is not in the list is put back here.
    if (combo->isEditable() && combo->currentText() != GetText())
        combo->setEditText(GetText());
    return true;
}

QWidget *TComboBox::CreatePeerWidget(QWidget *ParentWidget)
{
    auto *combo = new QComboBox(ParentWidget);
    // activated reports a choice made by the user, not one set from code. Index and text are
    // stored together under the guard before the two events are sent, so both handlers find the
    // new values.
    QObject::connect(combo, &QComboBox::activated, this, [this](int index) {
        FromPeer([&] {
            {
                PeerUpdateGuard guard(this);
                FItemIndex = index;
                TWinControl::SetText(FItems->Get(index));
            }
            Select();
            Change();
        });
    });
    QObject::connect(combo, &QComboBox::editTextChanged, this, [this, combo](const QString &text) {
        // The signal also follows changes the control makes itself, and those must not be taken
        // for typing.
        if (UpdatingPeer() || !combo->isEditable())
            return;
        FromPeer([&] {
            {
                PeerUpdateGuard guard(this);
                TWinControl::SetText(text);
                // Typing the full text of an item chooses that item, and typing on drops the
                // choice again.
                FItemIndex = FItems->IndexOf(text);
            }
            Change();
        });
    });
    return combo;
}

void TComboBox::UpdatePeer()
{
    TCustomListControl::UpdatePeer();
    auto *combo = static_cast<QComboBox *>(FPeer.data());
    // These two styles let the user type. This comes first, because the edit field written to at
    // the end exists only in an editable combo.
    combo->setEditable(FStyle == csDropDown || FStyle == csSimple);
    const QStringList items = FItems->ToStringList();
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        shown << combo->itemText(i);
    // The list is refilled only if it differs, as clearing it would lose the current item for a
    // mere change of colour or style.
    if (shown != items) {
        combo->clear();
        combo->addItems(items);
    }
    combo->setMaxVisibleItems(qMax(1, FDropDownCount));
    combo->setCurrentIndex(FItemIndex);
    // Comes after setCurrentIndex, which puts the item's own text in the edit field and would
    // overwrite text that is no item.
    if (combo->isEditable())
        combo->setEditText(GetText());
}

TListBox::TListBox(TComponent *AOwner) : TCustomListControl(AOwner)
{
    SetBounds(0, 0, 121, 97);
}

void TListBox::SetMultiSelect(bool v)
{
    FMultiSelect = v;
    // FSelected is used in multiple selection only. Clearing it on the way out keeps old choices
    // from coming back when the mode is turned on again.
    if (!v)
        FSelected.clear();
    RefreshPeer();
}

bool TListBox::Selected(int Index) const
{
    if (Index < 0 || Index >= FItems->Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    // With multiple selection FItemIndex is just the current row, which need not be selected. With
    // single selection it is the selection.
    return FMultiSelect ? FSelected.contains(Index) : Index == FItemIndex;
}

void TListBox::SetSelected(int Index, bool v)
{
    if (Index < 0 || Index >= FItems->Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    if (!FMultiSelect) {
        // Unselecting an item that is not the chosen one changes nothing: with 5 chosen, clearing
        // 2 leaves 5, and clearing 5 gives -1.
        SetItemIndex(v ? Index : (FItemIndex == Index ? -1 : FItemIndex));
        return;
    }
    // Removing first means an index selected twice is listed once, which SelCount relies on.
    FSelected.removeAll(Index);
    if (v)
        FSelected << Index;
    RefreshPeer();
}

int TListBox::SelCount() const
{
    // Returns -1 when there is no multiple selection to count.
    return FMultiSelect ? int(FSelected.size()) : -1;
}

void TListBox::SetItemIndex(int v)
{
    TCustomListControl::SetItemIndex(v);
}

void TListBox::ItemsChanged(const TStringsChange &What)
{
    // The selected rows move along with their items. With 1 and 3 selected, deleting item 1 leaves
    // just 2, the new place of the old item 3. Rows past the new end are dropped, so clearing the
    // list clears the selection.
    QList<int> selected;
    for (const int i : std::as_const(FSelected))
        if (const int shifted = ShiftedIndex(i, What); shifted >= 0 && shifted < FItems->Count())
            selected << shifted;
    FSelected = selected;
    // Runs last because it may call UpdatePeer, which selects rows from FSelected.
    TCustomListControl::ItemsChanged(What);
}

bool TListBox::ShowItemChange(const TStringsChange &What)
{
    auto *list = static_cast<QListWidget *>(FPeer.data());
    if (!ShowListChange(
            *FItems, What, list->count(), [list](int i, const QString &s) { list->insertItem(i, s); },
            [list](int i) { delete list->takeItem(i); },
            [list](int i, const QString &s) { list->item(i)->setText(s); }))
        return false;
    // Items keep their selection as others come and go; only the current row may move.
    if (list->currentRow() != FItemIndex) {
        // With multiple selection, setCurrentRow would select the row as well. NoUpdate moves the
        // current row and leaves the selection alone.
        if (FMultiSelect)
            list->selectionModel()->setCurrentIndex(list->model()->index(FItemIndex, 0), QItemSelectionModel::NoUpdate);
        else
            list->setCurrentRow(FItemIndex);
    }
    return true;
}

QWidget *TListBox::CreatePeerWidget(QWidget *ParentWidget)
{
    auto *list = new QListWidget(ParentWidget);
    QObject::connect(list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (UpdatingPeer())
            return;
        // The row came from the widget and need not be written back to it. It is -1 when no row is
        // current.
        PeerUpdateGuard guard(this);
        FItemIndex = row;
    });
    QObject::connect(list, &QListWidget::itemSelectionChanged, this, [this, list] {
        if (UpdatingPeer() || !FMultiSelect)
            return;
        PeerUpdateGuard guard(this);
        // The signal does not say which rows changed, so the list is built anew from the widget,
        // in ascending order.
        FSelected.clear();
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->isSelected())
                FSelected << i;
    });
    return list;
}

void TListBox::UpdatePeer()
{
    TCustomListControl::UpdatePeer();
    auto *list = static_cast<QListWidget *>(FPeer.data());
    const QStringList items = FItems->ToStringList();
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->text();
    if (shown != items) {
        list->clear();
        list->addItems(items);
    }
    // The mode is set before the rows, since with single selection each selected row would replace
    // the one before.
    list->setSelectionMode(FMultiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    list->setCurrentRow(FItemIndex);
    // Runs after setCurrentRow, which may have selected the current row. Every row is set to true
    // or false here, so FSelected has the last word.
    if (FMultiSelect)
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSelected(FSelected.contains(i));
    list->setFrameShape(FBorderStyle == bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
    QPalette palette = list->palette();
    palette.setBrush(QPalette::Base, SolidBrush(Color()));
    SetSharedPalette(list, palette);
}

// ------------------------------------------------------------------ TGroupBox

TGroupBox::TGroupBox(TComponent *AOwner) : TWinControl(AOwner)
{
    SetBounds(0, 0, 185, 105);
}

QWidget *TGroupBox::CreatePeerWidget(QWidget *ParentWidget)
{
    auto *box = new QGroupBox(ParentWidget);
    EmbedGroupTitle(box);
    return box;
}

void TGroupBox::UpdatePeer()
{
    TWinControl::UpdatePeer();
    // The cast relies on CreatePeerWidget having made the widget as a QGroupBox, so the two must
    // be changed together.
    static_cast<QGroupBox *>(FPeer.data())->setTitle(Caption());
}

} // namespace vel
