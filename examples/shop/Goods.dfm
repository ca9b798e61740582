inherited Goods: TfrmGuide
  Left = 40
  Top = 210
  Caption = 'Товары'
  inherited SearchGroupBox: TGroupBox
    inherited cxSearchText: TcxButtonEdit
      OnButtonClick = cxSearchTextButtonClick
    end
  end
  inherited cxGrid1: TcxGrid
    inherited GridList: TcxGridDBBandedTableView
      object GridListTEXT: TcxGridDBBandedColumn
        Caption = 'Наименование'
        DataBinding.FieldName = 'TEXT'
        Width = 240
        Position.BandIndex = 0
        Position.ColIndex = 0
        Position.RowIndex = 0
      end
      object GridListPRICE: TcxGridDBBandedColumn
        Caption = 'Цена'
        DataBinding.FieldName = 'PRICE'
        Position.BandIndex = 0
        Position.ColIndex = 1
        Position.RowIndex = 0
      end
    end
  end
  inherited ListDataSet: TpFIBDataSet
    AfterOpen = PricesInMoney
  end
  inherited SearchDataSet: TpFIBDataSet
    AfterOpen = PricesInMoney
  end
  inherited ActionList1: TActionList
    inherited Search: TAction
      OnExecute = SearchExecute
    end
  end
end
