{ The receipt: its header and its lines, saved together by DocSave. }

procedure AddLine(Goods, Qty);
begin
  DocAppend.Execute;
  DocInside.FieldByName('IDDOC').AsInteger := DocTitle.FieldByName('IDKEY').AsInteger;
  DocInside.FieldByName('IDGOODS').AsInteger := Goods;
  DocInside.FieldByName('QTY').AsFloat := Qty;
  DocInside.FieldByName('PRICE').AsFloat := Data.PriceOf(Goods);
  DocInside.Post;
end;

{ A new receipt named Text with two lines (goods and quantity each), saved at once. }
procedure AddReceipt(Text, Goods1, Qty1, Goods2, Qty2);
begin
  DocTitle.Append;
  DocTitle.FieldByName('DOCDATE').AsDateTime := Date;
  DocTitle.FieldByName('TEXT').AsString := Text;
  DocTitle.Post;
  AddLine(Goods1, Qty1);
  AddLine(Goods2, Qty2);
  DocSave.Execute;
end;

begin
  pFIBTransaction1.DefaultDatabase := Data.ShopDB;
  pFIBTransaction2.DefaultDatabase := Data.ShopDB;
  DocTitle.Database := Data.ShopDB;
  DocTitle.SelectSQL.Text := 'SELECT IDKEY, IDGROUP, DOCDATE, TEXT FROM DOC WHERE IDKEY = 0';
  DocTitle.InsertSQL.Text := 'INSERT INTO DOC (IDKEY, IDGROUP, DOCDATE, TEXT) VALUES (:IDKEY, :IDGROUP, :DOCDATE, :TEXT)';
  DocTitle.KeyFields := 'IDKEY';
  DocTitle.GeneratorName := 'GEN_KEYS';
  DocTitle.CachedUpdates := True;
  DocInside.Database := Data.ShopDB;
  DocInside.SelectSQL.Text := 'SELECT IDKEY, IDDOC, IDGOODS, QTY, PRICE FROM DOCLINE WHERE IDDOC = :IDKEY ORDER BY IDKEY';
  DocInside.InsertSQL.Text := 'INSERT INTO DOCLINE (IDKEY, IDDOC, IDGOODS, QTY, PRICE) VALUES (:IDKEY, :IDDOC, :IDGOODS, :QTY, :PRICE)';
  DocInside.KeyFields := 'IDKEY';
  DocInside.GeneratorName := 'GEN_KEYS';
  DocInside.CachedUpdates := True;
  DocTitle.Open;
  DocInside.Open;
end.
