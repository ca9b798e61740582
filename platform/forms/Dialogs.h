#pragma once
// Message boxes, input boxes and file dialogs as one service. Tests answer it
// from a queue of scripted answers and read back what was asked; on a desktop
// it shows Qt dialogs; headless with nothing queued it never blocks: it takes
// the default button and records that it did.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>

class QDialog;
class QDialogButtonBox;
class QObject;

namespace vel {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };

// A set of buttons, one bit per TMsgDlgBtn as the class library stores sets.
class TMsgDlgButtons {
public:
    constexpr TMsgDlgButtons() = default;
    constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons)
    {
        for (TMsgDlgBtn b : buttons)
            FBits |= 1u << b;
    }
    constexpr bool Contains(TMsgDlgBtn b) const { return FBits & (1u << b); }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr unsigned Bits() const { return FBits; }
    constexpr TMsgDlgButtons &operator<<(TMsgDlgBtn b) { FBits |= 1u << b; return *this; }
    constexpr bool operator==(const TMsgDlgButtons &) const = default;
    QList<TMsgDlgBtn> ToList() const;

private:
    unsigned FBits = 0;
};

inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbYesAllNoAllCancel{mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;
constexpr TModalResult mrNoToAll = 9;
constexpr TModalResult mrYesToAll = 10;

// The Windows message box's flags and results (IDOK = mrOk ... IDNO = mrNo).
constexpr int MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
              MB_RETRYCANCEL = 0x5;
constexpr int MB_ICONHAND = 0x10, MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20,
              MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40;
constexpr int MB_DEFBUTTON1 = 0x0, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200;
constexpr int MB_APPLMODAL = 0x0, MB_SYSTEMMODAL = 0x1000, MB_TASKMODAL = 0x2000;
constexpr int IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7;

TModalResult ModalResultOf(TMsgDlgBtn button);
// The caption of a button, with its accelerator mark.
QString ButtonCaption(TMsgDlgBtn button);
// The caption of a message dialog of a type (mtCustom: the application title).
QString DialogTypeCaption(TMsgDlgType type);

// What a dialog asks.
struct TDialogRequest {
    // dkForm: a dialog form of the system (Caption is its caption, Form the form).
    enum TKind { dkMessage, dkInput, dkOpenFile, dkSaveFile, dkForm };
    TKind Kind = dkMessage;
    QString Caption;
    QString Text;                 // message text, input prompt
    TMsgDlgType DlgType = mtInformation;
    TMsgDlgButtons Buttons;
    TMsgDlgBtn DefaultButton = mbOK;
    QString Value;                // input default, proposed file name
    QString Filter;               // "Text files (*.txt)|*.txt|All (*.*)|*.*"
    int FilterIndex = 1;
    QString DefaultExt;
    QString InitialDir;
    QObject *Form = nullptr;                 // dkForm, while it is asked
    std::function<TModalResult()> Show;      // dkForm: shows the form modally to a person
};

// How a dialog was answered.
struct TDialogRecord {
    enum TSource { dsScripted, dsDefault, dsUser };
    TDialogRequest Request;
    TModalResult Result = mrNone;
    QString Value;                // text typed, file name chosen
    TSource Source = dsDefault;
    // A scripted answer to a dialog form: run on the form before the answer is taken
    // (fills its controls, presses its buttons).
    std::function<void(QObject *Form)> Fill;
};

class TDialogService {
public:
    enum TMode { dmAuto, dmHeadless, dmInteractive };

    static TDialogService &Instance();

    // Scripted answers, taken in order by the next dialogs.
    void QueueAnswer(TModalResult result, const QString &value = {});
    void QueueFileName(const QString &fileName) { QueueAnswer(mrOk, fileName); }
    // An answer to the next dialog form: Fill runs on it first; mrNone takes the modal
    // result the form has afterwards.
    void QueueFormAnswer(TModalResult result, std::function<void(QObject *Form)> fill = {});
    int PendingAnswers() const { return FAnswers.size(); }
    void ClearAnswers() { FAnswers.clear(); }
    // Queues the answers of a file, one a line: a result word (ok, cancel, yes, no, abort,
    // retry, ignore, none) and, for a dialog form, Component=Text pairs that fill the named
    // controls first ("ok UserNameEDlg=anna PasswordEDlg=s3cret"); "#" starts a comment.
    // A program run for a demo or a test names the file in VELMORA_DIALOG_ANSWERS: it is
    // queued before the first dialog. Raises EFOpenError when the file cannot be read.
    void QueueAnswerFile(const QString &fileName);
    // Queues the file VELMORA_DIALOG_ANSWERS names, once (the first dialog does it too); a
    // program calls it at start, so that a file it cannot read ends the run there.
    void TakeAnswerFile();

    // Everything asked so far, oldest first (the latest MaxAskedRecords).
    static constexpr qsizetype MaxAskedRecords = 1000;
    const QList<TDialogRecord> &Asked() const { return FAsked; }
    const TDialogRecord &LastAsked() const;
    void ClearAsked() { FAsked.clear(); }

    // dmAuto shows dialogs only on a real display (not offscreen or minimal) and
    // not when VELMORA_DIALOGS=headless.
    void SetMode(TMode mode) { FMode = mode; }
    TMode Mode() const { return FMode; }
    bool Interactive() const;

    TDialogRecord Ask(const TDialogRequest &request);

private:
    TDialogService() = default;
    TDialogRecord AskUser(const TDialogRequest &request) const;
    static TDialogRecord DefaultAnswer(const TDialogRequest &request);

    QList<TDialogRecord> FAnswers;
    QList<TDialogRecord> FAsked;
    TMode FMode = dmAuto;
    bool FAnswerFileTaken = false;
};

// The default button of a message dialog: OK, else Yes, else the first.
TMsgDlgBtn DefaultButtonOf(const TMsgDlgButtons &buttons);

TModalResult MessageDlg(const QString &msg, TMsgDlgType type, const TMsgDlgButtons &buttons, int helpCtx = 0);
TModalResult MessageDlgCaption(const QString &caption, const QString &msg, TMsgDlgType type,
                               const TMsgDlgButtons &buttons, int helpCtx = 0);
void ShowMessage(const QString &msg);
// The Windows message box: flags MB_*, result ID*.
int MessageBox(const QString &text, const QString &caption, int flags);
// True on OK; `value` then holds the text typed.
bool InputQuery(const QString &caption, const QString &prompt, QString &value);
QString InputBox(const QString &caption, const QString &prompt, const QString &defaultValue);
// True when a file was chosen; `fileName` then holds it (with the default
// extension added when it has none).
// A filter as the file dialogs of the Parts give it ("Text files|*.txt;*.log|All|*.*") as Qt's
// ("Text files (*.txt *.log);;All (*.*)"); a description showing its patterns keeps them once.
QString QtFileFilter(const QString &filter);
bool PromptForFileName(QString &fileName, const QString &filter = {}, const QString &defaultExt = {},
                       const QString &title = {}, const QString &initialDir = {}, bool saveDialog = false);

// A Qt dialog asked as a dialog form (its title the caption): a scripted answer fills it, a
// person answers it on a desktop, headless it is cancelled. A scripted mrNone takes what the
// dialog was left with: accepted mrOk, rejected mrCancel, any other code it ended with as it is.
TModalResult ExecuteQtDialog(QDialog *dialog);
// "OK" (the default) and "Отмена" under a dialog, accepting and rejecting it.
QDialogButtonBox *OkCancelButtons(QDialog *dialog);

} // namespace vel
