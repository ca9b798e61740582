inherited Goods: TfrmGuide
  Caption = 'Goods'
  inherited cxGrid1: TcxGrid
    inherited GridList: TcxGridDBBandedTableView
      object GridListTEXT: TcxGridDBBandedColumn
        Caption = 'Name'
        DataBinding.FieldName = 'TEXT'
        Width = 240
        Position.BandIndex = 0
        Position.ColIndex = 0
        Position.RowIndex = 0
      end
      object GridListPRICE: TcxGridDBBandedColumn
        Caption = 'Price'
        DataBinding.FieldName = 'PRICE'
        Position.BandIndex = 0
        Position.ColIndex = 1
        Position.RowIndex = 0
      end
    end
  end
end
