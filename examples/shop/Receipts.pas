{ The journal of receipts: the receipts of the chosen period with their totals. }

{ The receipts of the chosen period; with a fragment in the search panel, those whose chosen
  column holds it. }
procedure Refresh;
var
  Condition: string;
begin
  Condition := Receipts.GetSearchtext;
  ListDataSet.Close;
  ListDataSet.SelectSQL.Text :=
    'SELECT R.IDKEY, R.DOCDATE, R.TEXT, R.TOTAL FROM (SELECT D.IDKEY, D.DOCDATE, D.TEXT, ' +
    '(SELECT SUM(L.QTY * L.PRICE) FROM DOCLINE L WHERE L.IDDOC = D.IDKEY) AS TOTAL FROM DOC D) R ' +
    'WHERE R.DOCDATE BETWEEN ''' + FormatDateTime('yyyy-mm-dd', ComboPeriod.Date1) +
    ''' AND ''' + FormatDateTime('yyyy-mm-dd', ComboPeriod.Date2) + '''';
  if Condition <> '' then
    ListDataSet.SelectSQL.Text := ListDataSet.SelectSQL.Text + ' AND ' + Condition;
  ListDataSet.SelectSQL.Text := ListDataSet.SelectSQL.Text + ' ORDER BY R.IDKEY';
  ListDataSet.Open;
  { The lines' set closed with the list it follows. }
  LinesDataSet.Open;
end;

{ Totals read as money: two decimals. }
procedure TotalsInMoney(DataSet);
begin
  DataSet.FieldByName('TOTAL').DisplayFormat := '0.00';
end;

{ The lines of the receipt the list stands on, in the details below it. }
procedure PricesInMoney(DataSet);
begin
  DataSet.FieldByName('PRICE').DisplayFormat := '0.00';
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

{ Enter in the fragment box, or its button: the list shows what the search finds. }
procedure cxSearchTextButtonClick(Sender, AButtonIndex);
begin
  Refresh;
end;

{ The journal's list in the print preview (the report "Журнал чеков"). }
procedure PrintJournal;
begin
  Print.Execute;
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

{ Edit opens the receipt of the row in the receipt form. }
procedure EditListExecute(Sender);
begin
  Receipt.Load;
  Receipt.OpenReceipt(ListDataSet.FieldByName('IDKEY').AsInteger);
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
  TitleCaption.Caption := 'Журнал чеков';
  pFIBTransaction1.DefaultDatabase := Data.ShopDB;
  pFIBTransaction2.DefaultDatabase := Data.ShopDB;
  { The shop keeps its receipts without groups: no group tree, group commands or view by
    group; the search panel closes up over the view's place. }
  GroupsTreeList.Visible := False;
  AddRoot.Visible := False;
  AddSub.Visible := False;
  EditNode.Visible := False;
  DeleteNode.Visible := False;
  dxBarManager1.Bars.Items[0].Visible := False;
  ComboBoxView.Visible := False;
  dxLayoutControl1Item2.Top := dxLayoutControl1Item2.Top - 28;
  cxFieldsComboBox.Top := cxFieldsComboBox.Top - 28;
  dxLayoutControl1Item3.Top := dxLayoutControl1Item3.Top - 28;
  cxSearchText.Top := cxSearchText.Top - 28;
  dxLayoutControl1Group2.Height := dxLayoutControl1Group2.Height - 28;
  dxNavBarForm.Height := dxNavBarForm.Height - 28;
  ListDataSet.Database := Data.ShopDB;
  ListDataSet.DataSource := nil;
  { Delete takes the receipt away with its lines. }
  ListDataSet.DeleteSQL.Text := 'DELETE FROM DOC WHERE IDKEY = :OLD_IDKEY';
  ListDataSet.KeyFields := 'IDKEY';
  Searchdataset.Database := Data.ShopDB;
  LinesDataSet.Database := Data.ShopDB;
  LinesDataSet.SelectSQL.Text := 'SELECT G.TEXT AS GOODSNAME, L.QTY, L.PRICE FROM DOCLINE L ' +
    'LEFT JOIN GOODS G ON G.IDKEY = L.IDGOODS WHERE L.IDDOC = :IDKEY ORDER BY L.IDKEY';
  Refresh;
  { The columns a search may look in, now that the list has them. }
  Receipts.ShowSearchPanel(1);
end.
