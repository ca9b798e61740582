{ The journal of receipts: the receipts of the chosen period with their totals. }

procedure Refresh;
begin
  ListDataSet.Close;
  ListDataSet.SelectSQL.Text :=
    'SELECT D.IDKEY, D.DOCDATE, D.TEXT, ' +
    '(SELECT SUM(L.QTY * L.PRICE) FROM DOCLINE L WHERE L.IDDOC = D.IDKEY) AS TOTAL ' +
    'FROM DOC D WHERE D.DOCDATE BETWEEN ''' + FormatDateTime('yyyy-mm-dd', ComboPeriod.Date1) +
    ''' AND ''' + FormatDateTime('yyyy-mm-dd', ComboPeriod.Date2) + ''' ORDER BY D.IDKEY';
  ListDataSet.Open;
end;

{ The form's own rule sets the period's dates after this handler has run: the list follows
  once it has. }
procedure ComboPeriodFastChange(Sender);
begin
  RefreshTimer.Enabled := True;
end;

procedure RefreshTimerTimer(Sender);
begin
  RefreshTimer.Enabled := False;
  Refresh;
end;

{ Add makes a new receipt in the receipt form (the journal's list itself is read only). }
procedure AddListUpdate(Sender);
begin
  AddList.Enabled := True;
end;

procedure AddListExecute(Sender);
begin
  Receipt.Load;
  Receipt.NewReceipt;
end;

{ Writes one line per listed receipt: its name and its total. }
procedure WriteJournal(FileName);
var
  F: TextFile;
begin
  AssignFile(F, FileName);
  Rewrite(F);
  ListDataSet.First;
  while not ListDataSet.Eof do
  begin
    Writeln(F, ListDataSet.FieldByName('TEXT').AsString, ': ', ListDataSet.FieldByName('TOTAL').AsString);
    ListDataSet.Next;
  end;
  CloseFile(F);
end;

begin
  { Russian, the shop's own language, whatever the locale. }
  Receipts.SetResources(0);
  pFIBTransaction1.DefaultDatabase := Data.ShopDB;
  pFIBTransaction2.DefaultDatabase := Data.ShopDB;
  GroupsDataSet.Database := Data.ShopDB;
  GroupsDataSet.SelectSQL.Text := 'SELECT IDKEY, IDPARENT, TEXT FROM GROUPS ORDER BY IDKEY';
  ListDataSet.Database := Data.ShopDB;
  ListDataSet.DataSource := nil;
  Searchdataset.Database := Data.ShopDB;
  GroupsDataSet.Open;
  Refresh;
end.
