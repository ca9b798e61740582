object frmInvoice: TfrmInvoice
  Left = 0
  Top = 0
  Caption = 'frmInvoice'
  ClientHeight = 500
  ClientWidth = 760
  PixelsPerInch = 96
  TextHeight = 13
  object InvoiceCaption: TPanel
    Left = 0
    Top = 0
    Width = 760
    Height = 30
    Align = alTop
    BevelOuter = bvNone
    TabOrder = 0
    object TitleImage: TImage
      Left = 4
      Top = 3
      Width = 24
      Height = 24
    end
    object TitleCaption: TLabel
      Left = 34
      Top = 7
      Caption = 'TitleCaption'
      Font.Color = clNavy
      Font.Style = [fsBold]
      ParentFont = False
    end
    object DocStatus: TcxImageComboBox
      Left = 560
      Top = 4
      Width = 196
      Height = 21
      Style = csDropDownList
      TabOrder = 0
    end
  end
  object PanelTop: TPanel
    Left = 0
    Top = 30
    Width = 760
    Height = 170
    Align = alTop
    BevelOuter = bvNone
    TabOrder = 1
    object InvoicePages: TcxPageControl
      Left = 0
      Top = 0
      Width = 760
      Height = 170
      Align = alClient
      TabOrder = 0
      ActivePage = cxTabSheet1
      object cxTabSheet1: TcxTabSheet
        Caption = 'cxTabSheet1'
        object TitleLayoutControl: TPanel
          Left = 0
          Top = 0
          Width = 752
          Height = 142
          Align = alClient
          BevelOuter = bvNone
          TabOrder = 0
        end
      end
      object cxTabSheet2: TcxTabSheet
        Caption = 'cxTabSheet2'
      end
    end
  end
  object cxSplitter2: TcxSplitter
    Left = 0
    Top = 200
    Width = 760
    Height = 6
    AlignSplitter = salTop
    Control = PanelTop
  end
  object PagesWithDetails: TcxPageControl
    Left = 560
    Top = 206
    Width = 200
    Height = 294
    Align = alRight
    TabOrder = 3
    Visible = False
  end
  object cxSplitter1: TcxSplitter
    Left = 554
    Top = 206
    Width = 6
    Height = 294
    AlignSplitter = salRight
    Control = PagesWithDetails
  end
  object cxGrid1: TcxGrid
    Left = 0
    Top = 206
    Width = 554
    Height = 294
    Align = alClient
    PopupMenu = InsidePopupMenu
    TabOrder = 2
    object GridInside: TcxGridDBBandedTableView
      DataController.DataSource = DSDocInside
      OptionsSelection.MultiSelect = True
      OptionsView.BandHeaders = False
      OptionsView.ColumnAutoWidth = True
      OptionsView.GroupByBox = False
      OptionsView.Indicator = True
      Bands = <
        item
        end>
    end
    object cxGrid1Level1: TcxGridLevel
      GridView = GridInside
    end
  end
  object InvoiceContainer: TDataSetsContainer
  end
  object pFIBTransaction1: TpFIBTransaction
    TRParams.Strings = (
      'read'
      'nowait'
      'rec_version'
      'read_committed')
  end
  object pFIBTransaction2: TpFIBTransaction
    TRParams.Strings = (
      'write'
      'nowait'
      'rec_version'
      'read_committed')
  end
  object DocTitle: TpFIBDataSet
    Transaction = pFIBTransaction1
    UpdateTransaction = pFIBTransaction2
    Container = InvoiceContainer
  end
  object DSDocTitle: TDataSource
    DataSet = DocTitle
  end
  object DocInside: TpFIBDataSet
    Transaction = pFIBTransaction1
    UpdateTransaction = pFIBTransaction2
    DataSource = DSDocTitle
    Container = InvoiceContainer
  end
  object DSDocInside: TDataSource
    DataSet = DocInside
  end
  object ActionList1: TActionList
    object DocAppend: TFIBDataSetAppend
      Category = 'FIBDataset'
      Caption = 'DocAppend'
      DataSource = DSDocInside
      GridView = GridInside
      ShortCut = 45
    end
    object DocEdit: TFIBDataSetEdit
      Category = 'FIBDataset'
      Caption = 'DocEdit'
      DataSource = DSDocInside
      GridView = GridInside
      ShortCut = 115
    end
    object DocDelete: TFIBDataSetDelete
      Category = 'FIBDataset'
      Caption = 'DocDelete'
      DataSource = DSDocInside
      GridView = GridInside
      ShortCut = 16430
    end
    object DocSave: TFIBMasterDetailApply
      Category = 'FIBDataset'
      Caption = 'DocSave'
      MasterDataSource = DSDocTitle
      SlaveDataSource = DSDocInside
    end
    object DocCancel: TFIBMasterDetailCancel
      Category = 'FIBDataset'
      Caption = 'DocCancel'
      MasterDataSource = DSDocTitle
      SlaveDataSource = DSDocInside
    end
    object DocPrint: TFIBMasterDetailPrint
      Category = 'FIBDataset'
      Caption = 'DocPrint'
      MasterDataSource = DSDocTitle
      SlaveDataSource = DSDocInside
    end
    object DocSaveByEdited: TAction
      Category = 'FIBDataset'
      Caption = 'DocSaveByEdited'
      OnUpdate = SaveCancelByEditedUpdate
      ShortCut = 16467
    end
    object DocCancelByEdited: TAction
      Category = 'FIBDataset'
      Caption = 'DocCancelByEdited'
      OnUpdate = SaveCancelByEditedUpdate
      ShortCut = 32776
    end
    object DocPrintByEdited: TAction
      Category = 'FIBDataset'
      Caption = 'DocPrintByEdited'
      OnUpdate = DocPrintByEditedUpdate
      ShortCut = 16464
    end
    object DcoClose: TAction
      Category = 'FIBDataset'
      Caption = 'DcoClose'
      OnExecute = DcoCloseExecute
      ShortCut = 16499
    end
    object DocWizard: TAction
      Category = 'FIBDataset'
      Caption = 'DocWizard'
    end
    object ImportXLS: TAction
      Category = 'FIBDataset'
      Caption = 'ImportXLS'
    end
    object Exportxls: TAction
      Category = 'FIBDataset'
      Caption = 'Exportxls'
    end
  end
  object dxBarManager1: TdxBarManager
    Bars = <
      item
        Caption = 'Документ'
        ItemLinks = <
          item
            Item = dxBarButtonSave
          end
          item
            Item = dxBarButtonCancel
          end
          item
            Item = dxBarButtonPrint
          end
          item
            Item = dxBarButtonWizard
          end
          item
            BeginGroup = True
            Item = dxBarButtonClose
          end>
      end
      item
        Caption = 'Содержание документа'
        ItemLinks = <
          item
            Item = dxBarButtonAppend
          end
          item
            Item = dxBarButtonEdit
          end
          item
            Item = dxBarButtonDelete
          end>
      end>
  end
  object dxBarButtonSave: TdxBarButton
    Action = DocSaveByEdited
  end
  object dxBarButtonCancel: TdxBarButton
    Action = DocCancelByEdited
  end
  object dxBarButtonPrint: TdxBarButton
    Action = DocPrintByEdited
  end
  object dxBarButtonWizard: TdxBarButton
    Action = DocWizard
  end
  object dxBarButtonClose: TdxBarButton
    Action = DcoClose
  end
  object dxBarButtonAppend: TdxBarButton
    Action = DocAppend
  end
  object dxBarButtonEdit: TdxBarButton
    Action = DocEdit
  end
  object dxBarButtonDelete: TdxBarButton
    Action = DocDelete
  end
  object InsidePopupMenu: TPopupMenu
    object MenuDocAppend: TMenuItem
      Action = DocAppend
    end
    object MenuDocEdit: TMenuItem
      Action = DocEdit
    end
    object MenuDocDelete: TMenuItem
      Action = DocDelete
    end
  end
end
