object frmGuide: TfrmGuide
  Left = 0
  Top = 0
  Caption = 'frmGuide'
  ClientHeight = 420
  ClientWidth = 640
  KeyPreview = True
  OnKeyDown = FormKeyDown
  PixelsPerInch = 96
  TextHeight = 13
  object TitlePanel: TPanel
    Left = 0
    Top = 0
    Width = 640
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
      Caption = 'Справочник'
      Font.Color = clNavy
      Font.Style = [fsBold]
      ParentFont = False
    end
  end
  object SearchGroupBox: TGroupBox
    Left = 0
    Top = 30
    Width = 640
    Height = 52
    Align = alTop
    Caption = 'SearchGroupBox'
    TabOrder = 1
    Visible = False
    object SearchFieldsLabel: TLabel
      Left = 8
      Top = 22
      Caption = 'SearchFieldsLabel'
    end
    object cxFieldsComboBox: TcxComboBox
      Left = 96
      Top = 18
      Width = 160
      Height = 21
      Style = csDropDownList
      TabOrder = 0
    end
    object SearchtextLabel: TLabel
      Left = 268
      Top = 22
      Caption = 'SearchtextLabel'
    end
    object cxSearchText: TcxButtonEdit
      Left = 356
      Top = 18
      Width = 270
      Height = 21
      TabOrder = 1
    end
  end
  object cxGrid1: TcxGrid
    Left = 0
    Top = 82
    Width = 640
    Height = 302
    Align = alClient
    PopupMenu = GridPopupMenu
    TabOrder = 2
    object GridList: TcxGridDBBandedTableView
      DataController.DataSource = DSListDataSet
      OnDblClick = GridListDblClick
      OptionsBehavior.IncSearch = True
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
      GridView = GridList
    end
  end
  object ModalPanel: TPanel
    Left = 0
    Top = 384
    Width = 640
    Height = 36
    Align = alBottom
    BevelOuter = bvNone
    TabOrder = 3
    Visible = False
    object CheckOnTop: TcxCheckBox
      Left = 8
      Top = 9
      Width = 200
      Height = 17
      Caption = 'StayOnTop'
      TabOrder = 0
      OnClick = CheckOnTopClick
    end
    object ModalPanelRight: TPanel
      Left = 460
      Top = 0
      Width = 180
      Height = 36
      Align = alRight
      BevelOuter = bvNone
      TabOrder = 1
      object B_ok: TButton
        Left = 8
        Top = 6
        Width = 80
        Height = 25
        Caption = 'B_ok'
        ModalResult = 1
        TabOrder = 0
      end
      object b_cancel: TButton
        Left = 94
        Top = 6
        Width = 80
        Height = 25
        Caption = 'b_cancel'
        ModalResult = 2
        TabOrder = 1
      end
    end
  end
  object DataSetsContainer: TDataSetsContainer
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
  object ListDataSet: TpFIBDataSet
    Transaction = pFIBTransaction1
    UpdateTransaction = pFIBTransaction2
    AutoCommit = True
    Container = DataSetsContainer
  end
  object DSListDataSet: TDataSource
    DataSet = ListDataSet
  end
  object SearchDataSet: TpFIBDataSet
    Transaction = pFIBTransaction1
    UpdateTransaction = pFIBTransaction2
    AutoCommit = True
    Container = DataSetsContainer
  end
  object ActionList1: TActionList
    object Addlist: TFIBDataSetAppend
      Category = 'FIBDataset'
      Caption = 'Addlist'
      ShortCut = 16429
      DataSource = DSListDataSet
      GridView = GridList
      ShowGridDialogForm = True
    end
    object EditList: TFIBDataSetEdit
      Category = 'FIBDataset'
      Caption = 'EditList'
      ShortCut = 115
      DataSource = DSListDataSet
      GridView = GridList
      ShowGridDialogForm = True
    end
    object DeleteList: TFIBDataSetDelete
      Category = 'FIBDataset'
      Caption = 'DeleteList'
      ShortCut = 119
      DataSource = DSListDataSet
      GridView = GridList
    end
    object Search: TAction
      Caption = 'Search'
      ShortCut = 118
    end
    object Print: TAction
      Caption = 'Print'
      ShortCut = 16464
      OnExecute = PrintExecute
    end
    object Importxls: TAction
      Caption = 'Importxls'
    end
    object Exportxls: TAction
      Caption = 'Exportxls'
    end
    object HelpOnHelp: THelpOnHelp
      Caption = 'HelpOnHelp'
      ShortCut = 112
    end
  end
  object dxBarManager1: TdxBarManager
    Bars = <
      item
        Caption = 'Список'
        ItemLinks = <
          item
            Item = dxBarButtonAdd
          end
          item
            Item = dxBarButtonEdit
          end
          item
            Item = dxBarButtonDelete
          end
          item
            BeginGroup = True
            Item = dxBarButtonSearch
          end
          item
            BeginGroup = True
            Item = dxBarButtonHelp
          end>
      end>
  end
  object dxBarButtonAdd: TdxBarButton
    Action = Addlist
  end
  object dxBarButtonEdit: TdxBarButton
    Action = EditList
  end
  object dxBarButtonDelete: TdxBarButton
    Action = DeleteList
  end
  object dxBarButtonSearch: TdxBarButton
    Action = Search
    ButtonStyle = bsChecked
  end
  object dxBarButtonHelp: TdxBarButton
    Action = HelpOnHelp
  end
  object GridPopupMenu: TPopupMenu
    object MenuAddList: TMenuItem
      Action = Addlist
    end
    object MenuEditList: TMenuItem
      Action = EditList
    end
    object MenuDeleteList: TMenuItem
      Action = DeleteList
    end
    object MenuSeparator1: TMenuItem
      Caption = '-'
    end
    object MenuSearch: TMenuItem
      Action = Search
    end
    object MenuPrint: TMenuItem
      Action = Print
    end
  end
  object dxComponentPrinter1: TdxComponentPrinter
    CurrentLink = dxComponentPrinter1Link1
    object dxComponentPrinter1Link1: TdxGridReportLink
      Component = cxGrid1
    end
  end
  object cxPropertiesStore: TcxPropertiesStore
    Active = False
    Components = <
      item
        Component = Addlist
        Properties.Strings = (
          'ShortCut')
      end
      item
        Component = EditList
        Properties.Strings = (
          'ShortCut')
      end
      item
        Component = DeleteList
        Properties.Strings = (
          'ShortCut')
      end
      item
        Component = Search
        Properties.Strings = (
          'ShortCut')
      end
      item
        Component = Print
        Properties.Strings = (
          'ShortCut')
      end
      item
        Component = Importxls
        Properties.Strings = (
          'ShortCut')
      end
      item
        Component = Exportxls
        Properties.Strings = (
          'ShortCut')
      end
      item
        Component = HelpOnHelp
        Properties.Strings = (
          'ShortCut')
      end>
  end
end
