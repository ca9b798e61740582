{ The goods groups: the tree is the reference book itself (a root group is its own parent). }

begin
  { Russian, the shop's own language, whatever the locale. }
  GoodsGroups.SetResources(0);
  TitleCaption.Caption := 'Группы товаров';
  { The shop's groups are few: no search page. }
  Search.Visible := False;
  pFIBTransaction1.DefaultDatabase := Data.ShopDB;
  pFIBTransaction2.DefaultDatabase := Data.ShopDB;
  GroupsDataSet.Database := Data.ShopDB;
  GroupsDataSet.SelectSQL.Text := 'SELECT IDKEY, IDPARENT, TEXT FROM GROUPS ORDER BY IDKEY';
  GroupsDataSet.InsertSQL.Text := 'INSERT INTO GROUPS (IDKEY, IDPARENT, TEXT) VALUES (:IDKEY, :IDPARENT, :TEXT)';
  GroupsDataSet.UpdateSQL.Text := 'UPDATE GROUPS SET IDPARENT = :IDPARENT, TEXT = :TEXT WHERE IDKEY = :OLD_IDKEY';
  GroupsDataSet.DeleteSQL.Text := 'DELETE FROM GROUPS WHERE IDKEY = :OLD_IDKEY';
  GroupsDataSet.KeyFields := 'IDKEY';
  GroupsDataSet.GeneratorName := 'GEN_KEYS';
  SearchDataSet.Database := Data.ShopDB;
  SearchDataSet.SelectSQL.Text := 'SELECT IDKEY, IDPARENT, TEXT FROM GROUPS';
  GroupsDataSet.Open;
end.
