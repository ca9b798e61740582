{ The receipt: its header (number, date and comment in the header fields) and its lines,
  saved together by DocSave. The cashier adds a receipt from the journal (NewReceipt), picks
  each good from the goods book with the lines' Add button, and saves it with the Save button
  of the document's tool bar. }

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
  Self.Show;
  StartReceipt('Чек от ' + DateToStr(Date));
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
  pFIBTransaction1.DefaultDatabase := Data.ShopDB;
  pFIBTransaction2.DefaultDatabase := Data.ShopDB;
  DocTitle.Database := Data.ShopDB;
  DocTitle.SelectSQL.Text := 'SELECT IDKEY, IDGROUP, DOCDATE, TEXT FROM DOC WHERE IDKEY = 0';
  DocTitle.InsertSQL.Text := 'INSERT INTO DOC (IDKEY, IDGROUP, DOCDATE, TEXT) VALUES (:IDKEY, :IDGROUP, :DOCDATE, :TEXT)';
  DocTitle.KeyFields := 'IDKEY';
  DocTitle.GeneratorName := 'GEN_KEYS';
  DocTitle.CachedUpdates := True;
  DocInside.Database := Data.ShopDB;
  DocInside.SelectSQL.Text := 'SELECT L.IDKEY, L.IDDOC, L.IDGOODS, G.TEXT AS GOODSNAME, L.QTY, L.PRICE ' +
    'FROM DOCLINE L LEFT JOIN GOODS G ON G.IDKEY = L.IDGOODS WHERE L.IDDOC = :IDKEY ORDER BY L.IDKEY';
  DocInside.InsertSQL.Text := 'INSERT INTO DOCLINE (IDKEY, IDDOC, IDGOODS, QTY, PRICE) VALUES (:IDKEY, :IDDOC, :IDGOODS, :QTY, :PRICE)';
  DocInside.KeyFields := 'IDKEY';
  DocInside.GeneratorName := 'GEN_KEYS';
  DocInside.CachedUpdates := True;
  DocTitle.Open;
  DocInside.Open;
end.
