inherited Receipt: TfrmInvoice
  Left = 190
  Top = 300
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
          object LabelNumber: TLabel
            Left = 8
            Top = 12
            Caption = 'Номер'
          end
          object EditNumber: TDBEdit
            Left = 110
            Top = 8
            Width = 100
            Height = 21
            DataSource = DSDocTitle
            DataField = 'IDKEY'
            ReadOnly = True
            TabStop = False
            TabOrder = 0
          end
          object LabelDate: TLabel
            Left = 8
            Top = 40
            Caption = 'Дата'
          end
          object EditDate: TDBEdit
            Left = 110
            Top = 36
            Width = 100
            Height = 21
            DataSource = DSDocTitle
            DataField = 'DOCDATE'
            TabOrder = 1
          end
          object LabelComment: TLabel
            Left = 8
            Top = 68
            Caption = 'Комментарий'
          end
          object EditComment: TDBEdit
            Left = 110
            Top = 64
            Width = 300
            Height = 21
            DataSource = DSDocTitle
            DataField = 'TEXT'
            MaxLength = 40
            TabOrder = 2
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
  inherited DocTitle: TpFIBDataSet
    AfterOpen = HeaderLabels
    AfterEdit = ReceiptChanged
  end
  inherited DocInside: TpFIBDataSet
    AfterOpen = PricesInMoney
    AfterEdit = ReceiptChanged
    AfterDelete = ReceiptChanged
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
