{ The goods reference book: a flat list of the goods with their prices; a picker for the
  receipt's lines (PickGood, then PickedGood). }

{ Shows the book modally with its OK bar; true when a good was picked (OK or a double click). }
function PickGood;
begin
  ModalPanel.Visible := True;
  Result := Self.ShowModal = mrOk;
  ModalPanel.Visible := False;
end;

{ The good of the row the list stands on: while searching, the list shows what the search found. }
function PickedGood;
begin
  if Search.Checked then
    Result := SearchDataSet.FieldByName('IDKEY').AsInteger
  else
    Result := ListDataSet.FieldByName('IDKEY').AsInteger;
end;

const
  GoodsSelect = 'SELECT IDKEY, IDGROUP, TEXT, PRICE FROM GOODS';

{ Prices read as money: two decimals. }
procedure PricesInMoney(DataSet);
begin
  DataSet.FieldByName('PRICE').DisplayFormat := '0.00';
end;

{ "Поиск" shows the search panel, the list then showing what the search finds, or hides it. }
procedure SearchExecute(Sender);
begin
  Search.Checked := not Search.Checked;
  if Search.Checked then
  begin
    SearchDataSet.Close;
    SearchDataSet.SelectSQL.Text := GoodsSelect + ' ORDER BY TEXT';
    SearchDataSet.Open;
    Goods.ShowSearchPanel(1);
  end
  else
    Goods.ShowSearchPanel(0);
end;

{ Enter in the fragment box, or its button: the goods whose chosen column holds the fragment. }
procedure cxSearchTextButtonClick(Sender, AButtonIndex);
var
  Condition: string;
begin
  Condition := Goods.GetSearchtext;
  SearchDataSet.Close;
  if Condition = '' then
    SearchDataSet.SelectSQL.Text := GoodsSelect + ' ORDER BY TEXT'
  else
    SearchDataSet.SelectSQL.Text := GoodsSelect + ' WHERE ' + Condition + ' ORDER BY TEXT';
  SearchDataSet.Open;
end;

begin
  { Russian, the shop's own language, whatever the locale. }
  Goods.SetResources(0);
  { The title strip names the book, not the template's kind of form. }
  TitleCaption.Caption := 'Товары';
  { Each Goods.Load (the receipt's picker) runs this block again: a book already open keeps
    its lists, and with them what its search found. }
  if not ListDataSet.Active then
  begin
    pFIBTransaction1.DefaultDatabase := Data.ShopDB;
    pFIBTransaction2.DefaultDatabase := Data.ShopDB;
    ListDataSet.Database := Data.ShopDB;
    ListDataSet.SelectSQL.Text := 'SELECT IDKEY, IDGROUP, TEXT, PRICE FROM GOODS ORDER BY TEXT';
    ListDataSet.InsertSQL.Text := 'INSERT INTO GOODS (IDKEY, IDGROUP, TEXT, PRICE) VALUES (:IDKEY, :IDGROUP, :TEXT, :PRICE)';
    ListDataSet.UpdateSQL.Text := 'UPDATE GOODS SET TEXT = :TEXT, PRICE = :PRICE WHERE IDKEY = :OLD_IDKEY';
    ListDataSet.DeleteSQL.Text := 'DELETE FROM GOODS WHERE IDKEY = :OLD_IDKEY';
    ListDataSet.KeyFields := 'IDKEY';
    ListDataSet.GeneratorName := 'GEN_KEYS';
    SearchDataSet.Database := Data.ShopDB;
    SearchDataSet.SelectSQL.Text := GoodsSelect;
    ListDataSet.Open;
  end;
end.
