inherited Receipt: TfrmInvoice
  Caption = 'Чек'
  inherited InvoiceCaption: TPanel
    inherited TitleCaption: TLabel
      Caption = 'Чек'
    end
  end
  inherited PanelTop: TPanel
    inherited InvoicePages: TcxPageControl
      inherited cxTabSheet1: TcxTabSheet
        inherited TitleLayoutControl: TPanel
          object HeaderText: TLabel
            Left = 8
            Top = 8
            Caption = 'Новый чек'
          end
        end
      end
    end
  end
  inherited cxGrid1: TcxGrid
    inherited GridInside: TcxGridDBBandedTableView
      object GridInsideGOODSNAME: TcxGridDBBandedColumn
        Caption = 'Товар'
        DataBinding.FieldName = 'GOODSNAME'
        Width = 200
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
  inherited ActionList1: TActionList
    inherited DocAppend: TFIBDataSetAppend
      OnExecute = DocAppendExecute
    end
    inherited DocSaveByEdited: TAction
      OnExecute = DocSaveByEditedExecute
    end
    inherited DocCancelByEdited: TAction
      OnExecute = DocCancelByEditedExecute
    end
  end
end
