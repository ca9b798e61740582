{ The shop's main window. Its user logs in first, against the shop's users (three tries;
  cancelling ends the application), and may change the password with the Password button.
  With a file "demo.txt" beside the project a session plays by itself: the user changes the
  password and logs in again with the new one, each form opens, a receipt with two lines is
  added and posted, what the journal then lists goes to "journal.txt", what the session did
  to "session.txt", and the application closes. }

var
  UserName: string;

{ The standard dialogs speak the shop's own language, Russian (0), whatever the locale:
  the shop has no texts in any other. }
function ShopLanguage: Integer;
begin
  Result := 0;
end;

procedure MainFormCreate(Sender);
begin
  if not LoginDBDlg(ShopLanguage, Data.Users, 'LOGIN', 'PWD') then
  begin
    Self.Release;
    Exit;
  end;
  { A successful login leaves the users table on the user's row. }
  UserName := Data.Users.FieldByName('LOGIN').AsString;
  if FileExists('demo.txt') then
    Timer1.Enabled := True;
end;

procedure ButtonGoodsClick(Sender);
begin
  Goods.Show;
end;

procedure ButtonGroupsClick(Sender);
begin
  GoodsGroups.Show;
end;

procedure ButtonReceiptsClick(Sender);
begin
  Receipts.Show;
end;

procedure ButtonScheduleClick(Sender);
begin
  Schedule.Show;
end;

{ The shop's reports (the folder "Отчеты" beside the project): the one chosen is shown in
  its preview. The shop designs no reports of its own, so only folders can be made here. }
procedure ButtonReportsClick(Sender);
var
  Mode: Integer;
  FileName: string;
begin
  Mode := 0;
  FileName := '';
  ShowDlgReportDir(ShopLanguage, 'Отчеты', True, 'fr3', 'txt', Mode, FileName);
  if Mode <> 1 then
    Exit;
  if UpperCase(ExtractFileName(FileName)) = UpperCase('Журнал чеков.fr3') then
  begin
    Receipts.Show;
    Receipts.PrintJournal;
  end
  else
    ShowMessage('Отчет "' + ExtractFileName(FileName) + '" магазин показывать не умеет.');
end;

{ Asks the current password, then the new one twice. }
function ChangePassword: Boolean;
begin
  Result := NewPasswordDBDlg(ShopLanguage, Data.Users, UserName, 'PWD', 'LOGIN');
end;

procedure ButtonPasswordClick(Sender);
begin
  if ChangePassword then
    ShowMessage('Пароль изменён.');
end;

procedure Timer1Timer(Sender);
var
  F: TextFile;
begin
  Timer1.Enabled := False;
  AssignFile(F, 'session.txt');
  Rewrite(F);
  Writeln(F, 'Logged in as ', UserName);
  if ChangePassword then
    Writeln(F, 'Password changed for ', UserName);
  if LoginDBDlg(ShopLanguage, Data.Users, 'LOGIN', 'PWD') then
    Writeln(F, 'Logged in again as ', Data.Users.FieldByName('LOGIN').AsString);
  CloseFile(F);
  Goods.Show;
  GoodsGroups.Show;
  Receipts.Show;
  Receipt.Show;
  Receipt.AddReceipt('Чек от ' + DateToStr(Date), 1, 2, 3, 1);
  Receipts.Refresh;
  Receipts.WriteJournal('journal.txt');
  Self.Release;
end;
