inherited Receipts: TfrmPeriodList
  Caption = 'Receipts'
  inherited PanelTop: TPanel
    inherited cxPageControl: TcxPageControl
      inherited cxTabSheetList: TcxTabSheet
        inherited cxGrid1: TcxGrid
          inherited GridList: TcxGridDBBandedTableView
            object GridListDOCDATE: TcxGridDBBandedColumn
              Caption = 'Date'
              DataBinding.FieldName = 'DOCDATE'
              Position.BandIndex = 0
              Position.ColIndex = 0
              Position.RowIndex = 0
            end
            object GridListTEXT: TcxGridDBBandedColumn
              Caption = 'Receipt'
              DataBinding.FieldName = 'TEXT'
              Width = 220
              Position.BandIndex = 0
              Position.ColIndex = 1
              Position.RowIndex = 0
            end
            object GridListTOTAL: TcxGridDBBandedColumn
              Caption = 'Total'
              DataBinding.FieldName = 'TOTAL'
              Position.BandIndex = 0
              Position.ColIndex = 2
              Position.RowIndex = 0
            end
          end
        end
      end
    end
  end
end
