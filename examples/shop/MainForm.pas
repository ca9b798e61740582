{ The shop's main window. With a file "demo.txt" beside the project it plays a short session
  by itself: it opens each form, adds a receipt with two lines, posts it, writes what the
  journal then lists to "journal.txt" and closes. }

procedure MainFormCreate(Sender);
begin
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

procedure Timer1Timer(Sender);
begin
  Timer1.Enabled := False;
  Goods.Show;
  Goods.SetResources(2);
  GoodsGroups.Show;
  GoodsGroups.SetResources(2);
  Receipts.Show;
  Receipts.SetResources(2);
  Receipt.Show;
  Receipt.SetResources(2);
  Receipt.AddReceipt('Receipt of ' + DateToStr(Date), 1, 2, 3, 1);
  Receipts.Refresh;
  Receipts.WriteJournal('journal.txt');
  Self.Release;
end;
