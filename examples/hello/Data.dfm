object Data: TKRDataModule
  Left = 0
  Top = 0
  Height = 150
  Width = 215
end
