// The dialog service: message, input and file dialogs answered by tests, shown with Qt on a
// desktop, never blocking headless.
#include "platform/forms/Dialogs.h"
#include "platform/forms/Application.h"
#include "platform/forms/WindowPlacement.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Component.h"
#include "platform/vcl/TypInfo.h"
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QRegularExpression>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QMessageBox>
#include <QPushButton>

namespace vel {

// Each dialog is described by a TDialogRequest and passed to Ask, the one path through the
// service. Ask answers it from the scripted queue first, else by asking a person through Qt, else
// with a default that needs nobody, and files a record of the outcome. The free functions build
// the request and turn the record back into a modal result, a bool or a text. The queue and the
// list of records are state shared by the whole program, so a scripted answer goes to whichever
// dialog comes next, of whatever kind. The answer file has to be queued before the first dialog
// looks at the queue.
QString ApplicationTitle(); // Application.cpp

// Walks the enumeration, so the buttons come in its order and not in the order the set was built:
// {mbCancel, mbYes} lists mbYes, then mbCancel. AskMessage lays out its buttons in this order and
// DefaultButtonOf takes the first.
QList<TMsgDlgBtn> TMsgDlgButtons::ToList() const
{
    QList<TMsgDlgBtn> list;
    for (int b = mbYes; b <= mbHelp; ++b)
        if (Contains(TMsgDlgBtn(b)))
            list << TMsgDlgBtn(b);
    return list;
}

TModalResult ModalResultOf(TMsgDlgBtn button)
{
    // Indexed by the button's value, so the entries must keep the order of TMsgDlgBtn: mbYes is 0
    // and gives mrYes, mbHelp is 10 and gives mrNone.
    static constexpr TModalResult results[] = {mrYes, mrNo, mrOk, mrCancel, mrAbort, mrRetry,
                                               mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrNone};
    return results[button];
}

QString ButtonCaption(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes: return QStringLiteral("&Да");
    case mbNo: return QStringLiteral("&Нет");
    case mbOK: return QStringLiteral("OK");
    case mbCancel: return QStringLiteral("Отмена");
    case mbAbort: return QStringLiteral("&Прервать");
    case mbRetry: return QStringLiteral("П&овторить");
    case mbIgnore: return QStringLiteral("П&ропустить");
    case mbAll: return QStringLiteral("&Все");
    case mbNoToAll: return QStringLiteral("Н&ет для всех");
    case mbYesToAll: return QStringLiteral("Д&а для всех");
    case mbHelp: return QStringLiteral("&Справка");
    }
    return {};
}

QString DialogTypeCaption(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QStringLiteral("Предупреждение");
    case mtError: return QStringLiteral("Ошибка");
    case mtInformation: return QStringLiteral("Информация");
    case mtConfirmation: return QStringLiteral("Подтверждение");
    // A custom dialog has no heading of its own and leaves the switch for the application title.
    case mtCustom: break;
    }
    return ApplicationTitle();
}

TMsgDlgBtn DefaultButtonOf(const TMsgDlgButtons &buttons)
{
    // The empty set is settled here, so first() below always has an element. {mbAbort, mbRetry,
    // mbIgnore} has neither OK nor Yes and gives mbAbort.
    if (buttons.Contains(mbOK) || buttons.IsEmpty())
        return mbOK;
    if (buttons.Contains(mbYes))
        return mbYes;
    return buttons.ToList().first();
}

TDialogService &TDialogService::Instance()
{
    // Built at the first call, so it can be used whatever the order of static initialisation
    // elsewhere; its queue and records last until the program ends.
    static TDialogService service;
    return service;
}

void TDialogService::QueueAnswer(TModalResult result, const QString &value)
{
    TDialogRecord answer;
    answer.Result = result;
    // A null value (the default argument) differs from an empty one: for an input dialog Ask
    // replaces null by the proposed text, but keeps an explicit empty text as the answer.
    answer.Value = value;
    answer.Source = TDialogRecord::dsScripted;
    FAnswers << answer;
}

void TDialogService::QueueFormAnswer(TModalResult result, std::function<void(QObject *)> fill)
{
    TDialogRecord answer;
    answer.Result = result;
    answer.Source = TDialogRecord::dsScripted;
    // Ask runs this only if the dialog that takes the answer is a form; for any other kind the
    // function is dropped and just the result counts.
    answer.Fill = std::move(fill);
    FAnswers << answer;
}

void TDialogService::QueueAnswerFile(const QString &fileName)
{
    static const QList<QPair<QString, TModalResult>> words = {
        {QStringLiteral("ok"), mrOk},       {QStringLiteral("cancel"), mrCancel}, {QStringLiteral("yes"), mrYes},
        {QStringLiteral("no"), mrNo},       {QStringLiteral("abort"), mrAbort},   {QStringLiteral("retry"), mrRetry},
        {QStringLiteral("ignore"), mrIgnore}, {QStringLiteral("none"), mrNone}};
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    int lineNo = 0;
    while (!file.atEnd()) {
        // Counted before blank and comment lines are skipped, so an error names the line as an
        // editor shows it.
        ++lineNo;
        // Everything from the first "#" on is cut, so a text in this file cannot contain one. "ok
        // Edit1=a # note" becomes "ok Edit1=a".
        const QString line = QString::fromUtf8(file.readLine()).section(QLatin1Char('#'), 0, 0).trimmed();
        if (line.isEmpty())
            continue;
        // The line is not empty after trimming, so there is a first part, the result word. Spaces
        // separate the pairs, so a text cannot hold a space either.
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The word is lowered before the comparison, so "OK" and "ok" are the same answer.
        auto word = std::find_if(words.begin(), words.end(), [&](const auto &w) { return w.first == parts[0].toLower(); });
        // Lines before the unknown word have been queued by now and stay queued when this is
        // thrown.
        if (word == words.end())
            throw EConvertError(
                QStringLiteral("%1, line %2: unknown answer \"%3\"").arg(fileName).arg(lineNo).arg(parts[0]));
        QList<QPair<QString, QString>> texts;
        // Only the first "=" separates name from text: "Edit1=a=b" puts "a=b" into Edit1.
        for (const QString &pair : parts.mid(1))
            texts << qMakePair(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        // The pairs are captured by copy, because the function runs much later, when a dialog form
        // takes the answer.
        QueueFormAnswer(word->second, [texts](QObject *Form) {
            // A form that is not a TComponent, such as a plain Qt dialog, gives null here, and its
            // pairs are passed over without an error, like names FindComponent does not find.
            auto *form = dynamic_cast<TComponent *>(Form);
            for (const auto &[name, text] : texts)
                if (TComponent *c = form ? form->FindComponent(name) : nullptr)
                    SetStrProp(c, QStringLiteral("Text"), text);
        });
    }
}

const TDialogRecord &TDialogService::LastAsked() const
{
    if (FAsked.isEmpty())
        throw EListError(QStringLiteral("No dialog has been asked"));
    // The reference points into FAsked, so it holds only until another dialog is recorded or
    // ClearAsked is called.
    return FAsked.last();
}

bool TDialogService::Interactive() const
{
    // A mode set by the program wins over both the environment and the display.
    if (FMode != dmAuto)
        return FMode == dmInteractive;
    // Test runs on a virtual display say so for every program they start.
    if (qEnvironmentVariable("VELMORA_DIALOGS") == QLatin1String("headless"))
        return false;
    // Qt widgets need a QApplication; a program with only a core application, or with none yet,
    // counts as headless.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    return OnADesktop();
}

void TDialogService::TakeAnswerFile()
{
    if (FAnswerFileTaken)
        return;
    // Set before the file is read, so a file that cannot be read raises once, and later dialogs go
    // on without it.
    FAnswerFileTaken = true;
    const QString answers = qEnvironmentVariable("VELMORA_DIALOG_ANSWERS");
    if (!answers.isEmpty())
        QueueAnswerFile(answers);
}

TDialogRecord TDialogService::Ask(const TDialogRequest &request)
{
    // Must come before the queue is tested, or the first dialog would miss the file's answers.
    // They are added behind any the program has queued already.
    TakeAnswerFile();
    TDialogRecord record;
    if (!FAnswers.isEmpty()) {
        // Scripted answers are taken in every mode, even where a person could be asked, and even
        // while the application is ending.
        record = FAnswers.takeFirst();
        // An answer without a text accepts what the input box proposes, as pressing OK at once
        // would: for a proposal "abc" the record holds "abc".
        if (record.Value.isNull() && request.Kind == TDialogRequest::dkInput)
            record.Value = request.Value;
        if (request.Kind == TDialogRequest::dkForm && record.Fill)
            record.Fill(request.Form);
    } else if (Interactive() && TApplicationRef::Exists() && Application->Terminated()) {
        // The application is ending: nothing more is asked, and nothing is agreed to.
        record.Source = TDialogRecord::dsDefault;
        // For a message {mbYes, mbNo} gives mrNone, since Cancel was not offered, while {mbYes,
        // mbNo, mbCancel} gives mrCancel. Input, file and form dialogs all give mrCancel.
        record.Result =
            request.Kind == TDialogRequest::dkMessage && !request.Buttons.Contains(mbCancel) ? mrNone : mrCancel;
    } else if (Interactive()) {
        record = AskUser(request);
    } else {
        record = DefaultAnswer(request);
    }
    record.Request = request;
    // The record outlives the form it asked.
    record.Request.Form = nullptr;
    // Show can hold a pointer to the form in its captures, as the one made by ExecuteQtDialog
    // does, so it is dropped together with Form.
    record.Request.Show = nullptr;
    record.Fill = nullptr;
    // A program that runs for long without a desktop asks again and again (a script error
    // in a timer): the record keeps the latest.
    if (FAsked.size() >= MaxAskedRecords)
        FAsked.removeFirst();
    // A record is added once its dialog is answered, so a dialog asked while another is still open
    // stands before the outer one in the list.
    FAsked << record;
    return record;
}

TDialogRecord TDialogService::DefaultAnswer(const TDialogRequest &request)
{
    TDialogRecord record;
    record.Source = TDialogRecord::dsDefault;
    switch (request.Kind) {
    case TDialogRequest::dkMessage:
        // A headless message takes its default button, so the caller's choice of default decides
        // what an unattended run does: a Yes/No question defaulting to mbNo gives mrNo.
        record.Result = ModalResultOf(request.DefaultButton);
        break;
    case TDialogRequest::dkInput:
        record.Result = mrOk;
        record.Value = request.Value;
        break;
    case TDialogRequest::dkOpenFile:
    case TDialogRequest::dkSaveFile:
    case TDialogRequest::dkForm:
        // No one to choose a file or fill a form: as if cancelled.
        record.Result = mrCancel;
        break;
    }
    return record;
}

// Takes the filter as pairs of description and patterns. A last description without patterns is
// dropped, so "A|*.a|B" gives "A (*.a)", and an empty filter gives an empty string.
QString QtFileFilter(const QString &filter)
{
    // Matches one closing bracket group only if it holds an asterisk: "Logs (*.log)" is cut to
    // "Logs", while "Files (old)" stays whole.
    static const QRegularExpression shownPatterns(QStringLiteral("\\s*\\([^()]*\\*[^()]*\\)\\s*$"));
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // A description that shows its patterns already ("Пакеты (*.so)") gets them once.
        QString description = parts[i];
        description.remove(shownPatterns);
        entries << description + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return entries.join(QStringLiteral(";;"));
}

namespace {

QMessageBox::Icon IconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: break;
    }
    return QMessageBox::NoIcon;
}

TModalResult AskMessage(const TDialogRequest &request)
{
    QMessageBox box(IconOf(request.DlgType), request.Caption, request.Text);
    QList<QPair<QAbstractButton *, TMsgDlgBtn>> buttons;
    for (TMsgDlgBtn b : request.Buttons.ToList()) {
        QPushButton *button = box.addButton(ButtonCaption(b), QMessageBox::ActionRole);
        buttons << qMakePair(button, b);
        if (b == request.DefaultButton)
            box.setDefaultButton(button);
        // Escape stands for Cancel, or for No where there is no Cancel: on {mbYes, mbNo} it
        // answers No. With neither button no escape button is set here.
        if (b == mbCancel || (b == mbNo && !request.Buttons.Contains(mbCancel)))
            box.setEscapeButton(button);
    }
    FitTitle(&box);
    box.exec();
    // With custom buttons the value exec returns does not tell which was pressed, so the button
    // clicked is looked up among the pairs kept above.
    for (const auto &[button, b] : buttons)
        if (box.clickedButton() == button)
            return ModalResultOf(b);
    // Reached when the box closed without one of our buttons; Cancel is reported only if the
    // caller offered it.
    return request.Buttons.Contains(mbCancel) ? mrCancel : mrNone;
}

// A line of text asked in a box of its own: its buttons speak as the message boxes' do, and it
// is wide enough for its title (the window manager clips a longer one).
TModalResult AskText(const TDialogRequest &request, QString &value)
{
    QDialog box;
    box.setWindowTitle(request.Caption);
    // The layout belongs to the box and gives the box the widgets added to it, so all of them go
    // when the box leaves scope.
    auto *layout = new QVBoxLayout(&box);
    auto *prompt = new QLabel(request.Text);
    layout->addWidget(prompt);
    auto *edit = new QLineEdit(request.Value);
    prompt->setBuddy(edit);
    layout->addWidget(edit);
    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(ButtonCaption(mbOK), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(ButtonCaption(mbCancel), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    layout->addWidget(buttons);
    // Measured after all widgets are in the layout, since the size hint depends on them.
    box.setMinimumWidth(qMax(box.sizeHint().width(), DialogTitleWidth(&box)));
    edit->selectAll();
    edit->setFocus();
    const bool accepted = box.exec() == QDialog::Accepted;
    // Read whether or not the box was accepted, so the record shows the text typed even on Cancel;
    // InputQuery hands it on only for mrOk.
    value = edit->text();
    return accepted ? mrOk : mrCancel;
}

} // namespace

TDialogRecord TDialogService::AskUser(const TDialogRequest &request) const
{
    TDialogRecord record;
    record.Source = TDialogRecord::dsUser;
    switch (request.Kind) {
    case TDialogRequest::dkMessage:
        record.Result = AskMessage(request);
        break;
    case TDialogRequest::dkInput: record.Result = AskText(request, record.Value); break;
    case TDialogRequest::dkOpenFile:
    case TDialogRequest::dkSaveFile: {
        // A proposed name is placed in the initial directory: "/data" and "a.txt" start at
        // "/data/a.txt". An absolute name ignores the directory.
        const QString start = request.Value.isEmpty() ? request.InitialDir
                                                      : QFileInfo(request.InitialDir, request.Value).filePath();
        const QString filter = QtFileFilter(request.Filter);
        record.Value = request.Kind == TDialogRequest::dkOpenFile
                           ? QFileDialog::getOpenFileName(nullptr, request.Caption, start, filter)
                           : QFileDialog::getSaveFileName(nullptr, request.Caption, start, filter);
        // Qt's file dialogs report a cancel only by an empty name.
        record.Result = record.Value.isEmpty() ? mrCancel : mrOk;
        break;
    }
    case TDialogRequest::dkForm:
        // A form request without a Show function cannot be shown and counts as cancelled.
        record.Result = request.Show ? request.Show() : mrCancel;
        break;
    }
    return record;
}

TModalResult MessageDlgCaption(const QString &caption, const QString &msg, TMsgDlgType type,
                               const TMsgDlgButtons &buttons, int /*helpCtx*/)
{
    TDialogRequest request;
    request.Caption = caption;
    request.Text = msg;
    request.DlgType = type;
    // An empty set becomes a lone OK, so that the box has a button to close it. The default is
    // then worked out from this corrected set, not from the argument.
    request.Buttons = buttons.IsEmpty() ? TMsgDlgButtons{mbOK} : buttons;
    request.DefaultButton = DefaultButtonOf(request.Buttons);
    return TDialogService::Instance().Ask(request).Result;
}

TModalResult MessageDlg(const QString &msg, TMsgDlgType type, const TMsgDlgButtons &buttons, int helpCtx)
{
    return MessageDlgCaption(DialogTypeCaption(type), msg, type, buttons, helpCtx);
}

void ShowMessage(const QString &msg)
{
    MessageDlgCaption(ApplicationTitle(), msg, mtCustom, {mbOK});
}

// Reads three independent fields of the flags: buttons, icon and default. MB_YESNO |
// MB_ICONQUESTION | MB_DEFBUTTON2 is 0x124: Yes and No, mtConfirmation, and order[4][1], which is
// mbNo.
int MessageBox(const QString &text, const QString &caption, int flags)
{
    TDialogRequest request;
    request.Caption = caption;
    request.Text = text;
    switch (flags & 0xF) {
    case MB_OKCANCEL: request.Buttons = {mbOK, mbCancel}; break;
    case MB_ABORTRETRYIGNORE: request.Buttons = {mbAbort, mbRetry, mbIgnore}; break;
    case MB_YESNOCANCEL: request.Buttons = {mbYes, mbNo, mbCancel}; break;
    case MB_YESNO: request.Buttons = {mbYes, mbNo}; break;
    case MB_RETRYCANCEL: request.Buttons = {mbRetry, mbCancel}; break;
    default: request.Buttons = {mbOK}; break;
    }
    switch (flags & 0xF0) {
    case MB_ICONHAND: request.DlgType = mtError; break;
    case MB_ICONQUESTION: request.DlgType = mtConfirmation; break;
    case MB_ICONEXCLAMATION: request.DlgType = mtWarning; break;
    case MB_ICONASTERISK: request.DlgType = mtInformation; break;
    default: request.DlgType = mtCustom; break;
    }
    // The box's own button order decides which one is the default.
    static constexpr TMsgDlgBtn order[6][3] = {{mbOK, mbOK, mbOK},         {mbOK, mbCancel, mbCancel},
                                               {mbAbort, mbRetry, mbIgnore}, {mbYes, mbNo, mbCancel},
                                               {mbYes, mbNo, mbNo},          {mbRetry, mbCancel, mbCancel}};
    const int kind = qMin(flags & 0xF, 5);
    // Held to 2, the last column. Rows with fewer than three buttons repeat their last one, so
    // MB_YESNO with MB_DEFBUTTON3 still lands on mbNo.
    const int def = qMin((flags & 0xF00) >> 8, 2);
    request.DefaultButton = order[kind][def];
    return TDialogService::Instance().Ask(request).Result;
}

bool InputQuery(const QString &caption, const QString &prompt, QString &value)
{
    TDialogRequest request;
    request.Kind = TDialogRequest::dkInput;
    request.Caption = caption;
    request.Text = prompt;
    request.Buttons = {mbOK, mbCancel};
    request.Value = value;
    const TDialogRecord record = TDialogService::Instance().Ask(request);
    // Only mrOk counts as accepted; after any other result `value` is left as the caller passed
    // it.
    if (record.Result != mrOk)
        return false;
    value = record.Value;
    return true;
}

QString InputBox(const QString &caption, const QString &prompt, const QString &defaultValue)
{
    QString value = defaultValue;
    // A cancel returns the default, so a caller cannot tell it from OK on an unchanged text;
    // InputQuery can.
    return InputQuery(caption, prompt, value) ? value : defaultValue;
}

bool PromptForFileName(QString &fileName, const QString &filter, const QString &defaultExt, const QString &title,
                       const QString &initialDir, bool saveDialog)
{
    TDialogRequest request;
    request.Kind = saveDialog ? TDialogRequest::dkSaveFile : TDialogRequest::dkOpenFile;
    request.Caption = title;
    // The name passed in is the proposal; it is overwritten only when a file is chosen.
    request.Value = fileName;
    request.Filter = filter;
    request.DefaultExt = defaultExt;
    request.InitialDir = initialDir;
    request.Buttons = {mbOK, mbCancel};
    const TDialogRecord record = TDialogService::Instance().Ask(request);
    // The second test covers a scripted mrOk that carries no name: it counts as nothing chosen.
    if (record.Result != mrOk || record.Value.isEmpty())
        return false;
    fileName = record.Value;
    // The extension is given without its dot: "report" with "txt" becomes "report.txt", while
    // "report.csv" stays. This applies to opening as well as saving.
    if (!defaultExt.isEmpty() && QFileInfo(fileName).suffix().isEmpty())
        fileName += QLatin1Char('.') + defaultExt;
    return true;
}

namespace {

// A dialog's result code as a modal result: accepted OK, rejected Cancel, any other code a
// dialog ends with by done() (a "replace all", say) as it stands.
TModalResult ModalResultOf(int code)
{
    // Rejected is 0, which would read as mrNone, so it has to become mrCancel; a code such as 8
    // passes through. An int selects this overload, a TMsgDlgBtn the one that looks up a button.
    return code == QDialog::Accepted ? mrOk : code == QDialog::Rejected ? mrCancel : code;
}

} // namespace

TModalResult ExecuteQtDialog(QDialog *dialog)
{
    // A dialog run before still holds its old result. Without this a scripted mrNone would read
    // that one at the end of this function.
    dialog->setResult(QDialog::Rejected);
    TDialogRequest request;
    request.Kind = TDialogRequest::dkForm;
    request.Caption = dialog->windowTitle();
    request.Form = dialog;
    // Holds the bare pointer, which is enough because Ask calls it before returning and then drops
    // it.
    request.Show = [dialog] {
        // Narrower than its title, the window manager would cut the title short.
        const int fit = DialogTitleWidth(dialog);
        if (dialog->minimumWidth() < fit)
            dialog->setMinimumWidth(fit);
        return ModalResultOf(dialog->exec());
    };
    const TDialogRecord record = TDialogService::Instance().Ask(request);
    // For a form only a scripted answer can leave mrNone here. If its fill called accept(),
    // result() is Accepted and gives mrOk; if it closed nothing, the Rejected set above gives
    // mrCancel.
    if (record.Result != mrNone)
        return record.Result;
    return ModalResultOf(dialog->result());
}

QDialogButtonBox *OkCancelButtons(QDialog *dialog)
{
    // The dialog owns the box as its parent, but the caller still has to place it in a layout.
    auto *box = new QDialogButtonBox(dialog);
    box->addButton(ButtonCaption(mbOK), QDialogButtonBox::AcceptRole)->setDefault(true);
    box->addButton(ButtonCaption(mbCancel), QDialogButtonBox::RejectRole);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

} // namespace vel
