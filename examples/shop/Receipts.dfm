inherited Receipts: TfrmPeriodList
  Left = 140
  Top = 270
  Caption = 'Чеки'
  inherited PanelTop: TPanel
    inherited cxPageControl: TcxPageControl
      inherited cxTabSheetList: TcxTabSheet
        inherited cxGrid1: TcxGrid
          inherited GridList: TcxGridDBBandedTableView
            object GridListDOCDATE: TcxGridDBBandedColumn
              Caption = 'Дата'
              DataBinding.FieldName = 'DOCDATE'
              Position.BandIndex = 0
              Position.ColIndex = 0
              Position.RowIndex = 0
            end
            object GridListTEXT: TcxGridDBBandedColumn
              Caption = 'Чек'
              DataBinding.FieldName = 'TEXT'
              Width = 220
              Position.BandIndex = 0
              Position.ColIndex = 1
              Position.RowIndex = 0
            end
            object GridListTOTAL: TcxGridDBBandedColumn
              Caption = 'Сумма'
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
  inherited Panelleft: TPanel
    inherited dxNavBarForm: TPanel
      inherited dxLayoutControl1Group2: TGroupBox
        inherited cxSearchText: TcxButtonEdit
          OnButtonClick = cxSearchTextButtonClick
        end
      end
    end
  end
  inherited ListDataSet: TpFIBDataSet
    AfterOpen = TotalsInMoney
  end
  inherited ActionList1: TActionList
    inherited AddList: TFIBDataSetAppend
      OnExecute = AddListExecute
      OnUpdate = AddListUpdate
    end
    inherited EditList: TFIBDataSetEdit
      OnExecute = EditListExecute
    end
  end
  object RefreshTimer: TTimer
    Enabled = False
    Interval = 1
    OnTimer = RefreshTimerTimer
  end
end
