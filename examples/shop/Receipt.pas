{ The receipt: its header (number, date and comment in the header fields) and its lines,
  saved together by DocSave. The cashier adds a receipt from the journal (NewReceipt), picks
  each good from the goods book with the lines' Add button, and saves it with the Save button
  of the document's tool bar; the journal's Edit opens a saved one (OpenReceipt) to change its
  header or lines. }

const
  ReceiptSelect = 'SELECT IDKEY, IDGROUP, DOCDATE, TEXT FROM DOC';

procedure AddLine(Goods, Qty);
begin
  DocInside.Append;
  DocInside.FieldByName('IDDOC').AsInteger := DocTitle.FieldByName('IDKEY').AsInteger;
  DocInside.FieldByName('IDGOODS').AsInteger := Goods;
  DocInside.FieldByName('GOODSNAME').AsString := Data.GoodsColumn(Goods, 'TEXT');
  DocInside.FieldByName('QTY').AsFloat := Qty;
  DocInside.FieldByName('PRICE').AsFloat := Data.GoodsColumn(Goods, 'PRICE');
  DocInside.Post;
  InvoiceParams.Edited := True;
end;

procedure StartReceipt(Text);
begin
  DocTitle.Append;
  DocTitle.FieldByName('DOCDATE').AsDateTime := Date;
  DocTitle.FieldByName('TEXT').AsString := Text;
  DocTitle.Post;
  InvoiceParams.Edited := True;
end;

{ Shows the receipt Key (none for 0) unless the one shown has changes not saved yet: those
  stay, and the cashier is told to save or cancel them first. }
function ShowReceipt(Key);
begin
  Self.Show;
  Result := not InvoiceParams.Edited;
  if not Result then
  begin
    ShowMessage('Чек не сохранён: сохраните или отмените его.');
    Exit;
  end;
  DocInside.Close;
  DocTitle.Close;
  DocTitle.SelectSQL.Text := ReceiptSelect + ' WHERE IDKEY = ' + IntToStr(Key);
  DocTitle.Open;
  DocInside.Open;
end;

{ A new receipt named Text with two lines (goods and quantity each), saved at once. }
procedure AddReceipt(Text, Goods1, Qty1, Goods2, Qty2);
begin
  StartReceipt(Text);
  AddLine(Goods1, Qty1);
  AddLine(Goods2, Qty2);
  DocSave.Execute;
  InvoiceParams.Edited := False;
end;

{ An empty receipt of today, shown for the cashier to fill. }
procedure NewReceipt;
begin
  if ShowReceipt(0) then
    StartReceipt('Чек от ' + DateToStr(Date));
end;

{ A saved receipt, for the cashier to see or change. }
procedure OpenReceipt(Key);
begin
  ShowReceipt(Key);
end;

{ Prices read as money: two decimals; a wrong value typed names the column. }
procedure PricesInMoney(DataSet);
begin
  DataSet.FieldByName('PRICE').DisplayFormat := '0.00';
  DataSet.FieldByName('QTY').DisplayLabel := 'Количество';
  DataSet.FieldByName('PRICE').DisplayLabel := 'Цена';
end;

{ A wrong value typed into the header names the field as the form shows it. }
procedure HeaderLabels(DataSet);
begin
  DataSet.FieldByName('IDKEY').DisplayLabel := 'Номер';
  DataSet.FieldByName('DOCDATE').DisplayLabel := 'Дата';
  DataSet.FieldByName('TEXT').DisplayLabel := 'Комментарий';
end;

{ A change typed into the header or the lines, or a line deleted: the receipt is to be saved. }
procedure ReceiptChanged(DataSet);
begin
  InvoiceParams.Edited := True;
end;

{ The lines' Add: the good is picked from the goods book. }
procedure DocAppendExecute(Sender);
begin
  Goods.Load;
  if Goods.PickGood then
    AddLine(Goods.PickedGood, 1);
end;

procedure DocSaveByEditedExecute(Sender);
begin
  DocSave.Execute;
  InvoiceParams.Edited := False;
  Receipts.Refresh;
end;

procedure DocCancelByEditedExecute(Sender);
begin
  DocCancel.Execute;
  InvoiceParams.Edited := False;
end;

begin
  { Russian, the shop's own language, whatever the locale. }
  Receipt.SetResources(0);
  TitleCaption.Caption := 'Чек';
  { This shop has no receipt wizard, statuses or printed receipts. }
  DocWizard.Visible := False;
  DocPrintByEdited.Visible := False;
  DocStatus.Visible := False;
  { Closed with changes not saved, the receipt asks: Yes saves it, No drops the changes. }
  InvoiceParams.SaveAction := DocSaveByEdited;
  InvoiceParams.CancelAction := DocCancelByEdited;
  { Each Receipt.Load runs this block again: a receipt already shown keeps its data sets, and
    with them what the cashier has not saved yet. }
  if not DocTitle.Active then
  begin
    pFIBTransaction1.DefaultDatabase := Data.ShopDB;
    pFIBTransaction2.DefaultDatabase := Data.ShopDB;
    DocTitle.Database := Data.ShopDB;
    DocTitle.SelectSQL.Text := ReceiptSelect + ' WHERE IDKEY = 0';
    DocTitle.InsertSQL.Text := 'INSERT INTO DOC (IDKEY, IDGROUP, DOCDATE, TEXT) VALUES (:IDKEY, :IDGROUP, :DOCDATE, :TEXT)';
    DocTitle.UpdateSQL.Text := 'UPDATE DOC SET DOCDATE = :DOCDATE, TEXT = :TEXT WHERE IDKEY = :OLD_IDKEY';
    DocTitle.KeyFields := 'IDKEY';
    DocTitle.GeneratorName := 'GEN_KEYS';
    DocTitle.CachedUpdates := True;
    DocInside.Database := Data.ShopDB;
    DocInside.SelectSQL.Text := 'SELECT L.IDKEY, L.IDDOC, L.IDGOODS, G.TEXT AS GOODSNAME, L.QTY, L.PRICE ' +
      'FROM DOCLINE L LEFT JOIN GOODS G ON G.IDKEY = L.IDGOODS WHERE L.IDDOC = :IDKEY ORDER BY L.IDKEY';
    DocInside.InsertSQL.Text := 'INSERT INTO DOCLINE (IDKEY, IDDOC, IDGOODS, QTY, PRICE) VALUES (:IDKEY, :IDDOC, :IDGOODS, :QTY, :PRICE)';
    DocInside.UpdateSQL.Text := 'UPDATE DOCLINE SET QTY = :QTY, PRICE = :PRICE WHERE IDKEY = :OLD_IDKEY';
    DocInside.DeleteSQL.Text := 'DELETE FROM DOCLINE WHERE IDKEY = :OLD_IDKEY';
    DocInside.KeyFields := 'IDKEY';
    DocInside.GeneratorName := 'GEN_KEYS';
    DocInside.CachedUpdates := True;
    DocTitle.Open;
    DocInside.Open;
  end;
end.
