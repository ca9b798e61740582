inherited Receipt: TfrmInvoice
  Caption = 'Receipt'
  inherited cxGrid1: TcxGrid
    inherited GridInside: TcxGridDBBandedTableView
      object GridInsideIDGOODS: TcxGridDBBandedColumn
        Caption = 'Goods'
        DataBinding.FieldName = 'IDGOODS'
        Position.BandIndex = 0
        Position.ColIndex = 0
        Position.RowIndex = 0
      end
      object GridInsideQTY: TcxGridDBBandedColumn
        Caption = 'Quantity'
        DataBinding.FieldName = 'QTY'
        Position.BandIndex = 0
        Position.ColIndex = 1
        Position.RowIndex = 0
      end
      object GridInsidePRICE: TcxGridDBBandedColumn
        Caption = 'Price'
        DataBinding.FieldName = 'PRICE'
        Position.BandIndex = 0
        Position.ColIndex = 2
        Position.RowIndex = 0
      end
    end
  end
end
