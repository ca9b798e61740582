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
            object GridListIDKEY: TcxGridDBBandedColumn
              Caption = 'Номер'
              DataBinding.FieldName = 'IDKEY'
              Width = 60
              Position.BandIndex = 0
              Position.ColIndex = 1
              Position.RowIndex = 0
            end
            object GridListTEXT: TcxGridDBBandedColumn
              Caption = 'Чек'
              DataBinding.FieldName = 'TEXT'
              Width = 220
              Position.BandIndex = 0
              Position.ColIndex = 2
              Position.RowIndex = 0
            end
            object GridListTOTAL: TcxGridDBBandedColumn
              Caption = 'Сумма'
              DataBinding.FieldName = 'TOTAL'
              Position.BandIndex = 0
              Position.ColIndex = 3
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
  inherited PanelBottom: TPanel
    inherited PagesDetails: TcxPageControl
      object SheetLines: TcxTabSheet
        Caption = 'Строки чека'
        object GridLines: TcxGrid
          Left = 0
          Top = 0
          Width = 534
          Height = 70
          Align = alClient
          TabOrder = 0
          object GridLinesView: TcxGridDBBandedTableView
            DataController.DataSource = DSLines
            OptionsData.Editing = False
            OptionsView.BandHeaders = False
            OptionsView.ColumnAutoWidth = True
            OptionsView.GroupByBox = False
            Bands = <
              item
              end>
            object GridLinesGOODSNAME: TcxGridDBBandedColumn
              Caption = 'Товар'
              DataBinding.FieldName = 'GOODSNAME'
              Width = 200
              Position.BandIndex = 0
              Position.ColIndex = 0
              Position.RowIndex = 0
            end
            object GridLinesQTY: TcxGridDBBandedColumn
              Caption = 'Количество'
              DataBinding.FieldName = 'QTY'
              Position.BandIndex = 0
              Position.ColIndex = 1
              Position.RowIndex = 0
            end
            object GridLinesPRICE: TcxGridDBBandedColumn
              Caption = 'Цена'
              DataBinding.FieldName = 'PRICE'
              Position.BandIndex = 0
              Position.ColIndex = 2
              Position.RowIndex = 0
            end
          end
          object GridLinesLevel: TcxGridLevel
            GridView = GridLinesView
          end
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
  object LinesDataSet: TpFIBDataSet
    Transaction = pFIBTransaction1
    DataSource = DSListDataSet
    AfterOpen = PricesInMoney
  end
  object DSLines: TDataSource
    DataSet = LinesDataSet
  end
  object RefreshTimer: TTimer
    Enabled = False
    Interval = 1
    OnTimer = RefreshTimerTimer
  end
end
