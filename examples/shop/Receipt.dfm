inherited Receipt: TfrmInvoice
  Caption = 'Чек'
  inherited cxGrid1: TcxGrid
    inherited GridInside: TcxGridDBBandedTableView
      object GridInsideIDGOODS: TcxGridDBBandedColumn
        Caption = 'Товар'
        DataBinding.FieldName = 'IDGOODS'
        Position.BandIndex = 0
        Position.ColIndex = 0
        Position.RowIndex = 0
      end
      object GridInsideQTY: TcxGridDBBandedColumn
        Caption = 'Количество'
        DataBinding.FieldName = 'QTY'
        Position.BandIndex = 0
        Position.ColIndex = 1
        Position.RowIndex = 0
      end
      object GridInsidePRICE: TcxGridDBBandedColumn
        Caption = 'Цена'
        DataBinding.FieldName = 'PRICE'
        Position.BandIndex = 0
        Position.ColIndex = 2
        Position.RowIndex = 0
      end
    end
  end
end
