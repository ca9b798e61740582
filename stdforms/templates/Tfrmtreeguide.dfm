object frmtreeguide: Tfrmtreeguide
  Left = 0
  Top = 0
  Caption = 'frmtreeguide'
  ClientHeight = 480
  ClientWidth = 760
  PixelsPerInch = 96
  TextHeight = 13
  object TitlePanel: TPanel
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
      Caption = 'Справочник'
      Font.Color = clNavy
      Font.Style = [fsBold]
      ParentFont = False
    end
  end
  object PanelLeft: TPanel
    Left = 0
    Top = 30
    Width = 220
    Height = 414
    Align = alLeft
    BevelOuter = bvNone
    TabOrder = 1
    object GroupsTreeList: TcxDBTreeList
      Left = 0
      Top = 0
      Width = 220
      Height = 414
      Align = alClient
      PopupMenu = GroupPopupMenu
      TabOrder = 0
      Options.Headers = False
      Options.IncSearch = True
      Options.MultiSelect = True
      DataController.DataSource = DSGroupsDataSet
      DataController.KeyField = 'IDKEY'
      DataController.ParentField = 'IDPARENT'
      RootValue = 255
    end
  end
  object cxSplitter1: TcxSplitter
    Left = 220
    Top = 30
    Width = 6
    Height = 414
    Control = PanelLeft
  end
  object PanelRight: TPanel
    Left = 226
    Top = 30
    Width = 534
    Height = 414
    Align = alClient
    BevelOuter = bvNone
    TabOrder = 2
    object ViewStyleCombo: TcxComboBox
      Left = 0
      Top = 0
      Width = 534
      Height = 21
      Anchors = [akLeft, akTop, akRight]
      Style = csDropDownList
      Items.Strings = (
        '0'
        '1'
        '2')
      TabOrder = 0
    end
    object SearchGroupBox: TGroupBox
      Left = 0
      Top = 21
      Width = 534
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
        Width = 170
        Height = 21
        TabOrder = 1
      end
    end
    object PanelBottom: TPanel
      Left = 0
      Top = 300
      Width = 534
      Height = 114
      Align = alBottom
      BevelOuter = bvNone
      TabOrder = 3
      object dxOutlookDetails: TPanel
        Left = 0
        Top = 0
        Width = 534
        Height = 19
        Align = alTop
        Alignment = taLeftJustify
        Caption = 'dxOutlookDetails'
        TabOrder = 0
        OnClick = dxOutlookDetailsClick
      end
      object PagesDetails: TcxPageControl
        Left = 0
        Top = 19
        Width = 534
        Height = 95
        Align = alClient
        TabOrder = 1
      end
    end
    object cxSplitterBottom: TcxSplitter
      Left = 0
      Top = 294
      Width = 534
      Height = 6
      AlignSplitter = salBottom
      Control = PanelBottom
    end
    object cxPageControl1: TcxPageControl
      Left = 0
      Top = 73
      Width = 534
      Height = 221
      Align = alClient
      TabOrder = 2
      ActivePage = cxTabSheetList
      HideTabs = True
      object cxTabSheetList: TcxTabSheet
        Caption = 'cxTabSheetList'
        object cxGrid1: TcxGrid
          Left = 0
          Top = 0
          Width = 534
          Height = 221
          Align = alClient
          PopupMenu = ListPopupMenu
          TabOrder = 0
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
      end
    end
  end
  object ModalPanel: TPanel
    Left = 0
    Top = 444
    Width = 760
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
    end
    object ModalPanelRight: TPanel
      Left = 580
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
  object GroupsDataSet: TpFIBDataSet
    Transaction = pFIBTransaction1
    UpdateTransaction = pFIBTransaction2
    AutoCommit = True
    Container = DataSetsContainer
  end
  object DSGroupsDataSet: TDataSource
    DataSet = GroupsDataSet
  end
  object ListDataSet: TpFIBDataSet
    Transaction = pFIBTransaction1
    UpdateTransaction = pFIBTransaction2
    DataSource = DSGroupsDataSet
    AutoCommit = True
    Container = DataSetsContainer
  end
  object DSListDataSet: TDataSource
    DataSet = ListDataSet
  end
  object Searchdataset: TpFIBDataSet
    Transaction = pFIBTransaction1
    UpdateTransaction = pFIBTransaction2
    AutoCommit = True
    Container = DataSetsContainer
  end
  object DSSearchdataset: TDataSource
    DataSet = Searchdataset
  end
  object ActionList1: TActionList
    object AddRoot: TFIBDataSetAddRoot
      Category = 'FIBDataset'
      Caption = 'AddRoot'
      ShortCut = 16429
      DataSource = DSGroupsDataSet
      OnAfterExecute = AddRootAfterExecute
      KeyFieldName = 'IDKEY'
      ParentFieldName = 'IDPARENT'
    end
    object AddSub: TFIBDataSetAddSubRoot
      Category = 'FIBDataset'
      Caption = 'AddSub'
      ShortCut = 49197
      DataSource = DSGroupsDataSet
      OnAfterExecute = AddRootAfterExecute
      KeyFieldName = 'IDKEY'
      ParentFieldName = 'IDPARENT'
    end
    object EditNode: TFIBDataSetEdit
      Category = 'FIBDataset'
      Caption = 'EditNode'
      ShortCut = 16499
      DataSource = DSGroupsDataSet
      OnAfterExecuteAsk = EditNodeAfterExecuteAsk
    end
    object DeleteNode: TFIBDataSetDelete
      Category = 'FIBDataset'
      Caption = 'DeleteNode'
      ShortCut = 16503
      DataSource = DSGroupsDataSet
    end
    object AddList: TFIBDataSetAppend
      Category = 'FIBDataset'
      Caption = 'AddList'
      ShortCut = 16457
      DataSource = DSListDataSet
      GridView = GridList
    end
    object EditList: TFIBDataSetEdit
      Category = 'FIBDataset'
      Caption = 'EditList'
      ShortCut = 115
      DataSource = DSListDataSet
      GridView = GridList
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
    object ImportXls: TAction
      Caption = 'ImportXls'
    end
    object ExportXls: TAction
      Caption = 'ExportXls'
    end
    object HelpOnHelp: THelpOnHelp
      Caption = 'HelpOnHelp'
      ShortCut = 112
    end
  end
  object dxBarManager1: TdxBarManager
    Bars = <
      item
        Caption = 'Группы'
        ItemLinks = <
          item
            Item = dxBarButtonAddRoot
          end
          item
            Item = dxBarButtonAddSub
          end
          item
            Item = dxBarButtonEditNode
          end
          item
            Item = dxBarButtonDeleteNode
          end>
      end
      item
        Caption = 'Список'
        ItemLinks = <
          item
            Item = dxBarButtonAddList
          end
          item
            Item = dxBarButtonEditList
          end
          item
            Item = dxBarButtonDeleteList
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
  object dxBarButtonAddRoot: TdxBarButton
    Action = AddRoot
  end
  object dxBarButtonAddSub: TdxBarButton
    Action = AddSub
  end
  object dxBarButtonEditNode: TdxBarButton
    Action = EditNode
  end
  object dxBarButtonDeleteNode: TdxBarButton
    Action = DeleteNode
  end
  object dxBarButtonAddList: TdxBarButton
    Action = AddList
  end
  object dxBarButtonEditList: TdxBarButton
    Action = EditList
  end
  object dxBarButtonDeleteList: TdxBarButton
    Action = DeleteList
  end
  object dxBarButtonSearch: TdxBarButton
    Action = Search
    ButtonStyle = bsChecked
  end
  object dxBarButtonHelp: TdxBarButton
    Action = HelpOnHelp
  end
  object GroupPopupMenu: TPopupMenu
    object MenuAddRoot: TMenuItem
      Action = AddRoot
    end
    object MenuAddSub: TMenuItem
      Action = AddSub
    end
    object MenuEditNode: TMenuItem
      Action = EditNode
    end
    object MenuDeleteNode: TMenuItem
      Action = DeleteNode
    end
  end
  object ListPopupMenu: TPopupMenu
    object MenuAddList: TMenuItem
      Action = AddList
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
    object MenuExportXls: TMenuItem
      Action = ExportXls
    end
    object MenuImportXls: TMenuItem
      Action = ImportXls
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
        Component = AddRoot
        Properties.Strings = (
          'ShortCut')
      end
      item
        Component = AddSub
        Properties.Strings = (
          'ShortCut')
      end
      item
        Component = EditNode
        Properties.Strings = (
          'ShortCut')
      end
      item
        Component = DeleteNode
        Properties.Strings = (
          'ShortCut')
      end
      item
        Component = AddList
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
        Component = HelpOnHelp
        Properties.Strings = (
          'ShortCut')
      end>
  end
end
