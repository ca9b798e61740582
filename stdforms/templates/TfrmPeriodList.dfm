object frmPeriodList: TfrmPeriodList
  Left = 0
  Top = 0
  Caption = 'frmPeriodList'
  ClientHeight = 520
  ClientWidth = 800
  PixelsPerInch = 96
  TextHeight = 13
  object Panelleft: TPanel
    Left = 0
    Top = 0
    Width = 240
    Height = 484
    Align = alLeft
    BevelOuter = bvNone
    TabOrder = 0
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
    object dxNavBarForm: TPanel
      Left = 0
      Top = 30
      Width = 240
      Height = 200
      Align = alTop
      BevelOuter = bvNone
      TabOrder = 1
      object dxLayoutControl1Group3: TGroupBox
        Left = 0
        Top = 130
        Width = 240
        Height = 70
        Align = alTop
        Caption = 'dxLayoutControl1Group3'
        TabOrder = 0
        object ComboPeriodFast: TcxComboBox
          Left = 8
          Top = 18
          Width = 224
          Height = 21
          Style = csDropDownList
          TabOrder = 0
          OnChange = ComboPeriodFastChange
        end
        object ComboPeriod: TOrnPeriodComboEdit
          Left = 8
          Top = 42
          Width = 224
          Height = 21
          TabOrder = 1
        end
      end
      object dxLayoutControl1Group2: TGroupBox
        Left = 0
        Top = 0
        Width = 240
        Height = 130
        Align = alTop
        Caption = 'dxLayoutControl1Group2'
        TabOrder = 1
        object ComboBoxView: TcxComboBox
          Left = 8
          Top = 18
          Width = 224
          Height = 21
          Style = csDropDownList
          Items.Strings = (
            '0'
            '1'
            '2')
          TabOrder = 0
        end
        object dxLayoutControl1Item2: TLabel
          Left = 8
          Top = 46
          Caption = 'dxLayoutControl1Item2'
        end
        object cxFieldsComboBox: TcxComboBox
          Left = 8
          Top = 62
          Width = 224
          Height = 21
          Style = csDropDownList
          TabOrder = 1
        end
        object dxLayoutControl1Item3: TLabel
          Left = 8
          Top = 88
          Caption = 'dxLayoutControl1Item3'
        end
        object cxSearchText: TcxButtonEdit
          Left = 8
          Top = 104
          Width = 224
          Height = 21
          TabOrder = 2
        end
      end
    end
    object cxSplitterView: TcxSplitter
      Left = 0
      Top = 160
      Width = 240
      Height = 6
      AlignSplitter = salTop
      Control = dxNavBarForm
    end
  object GroupsTreeList: TcxDBTreeList
    Left = 0
    Top = 166
    Width = 220
    Height = 414
    Align = alClient
    PopupMenu = PopupMenuGroups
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
  object cxSplitterLeft: TcxSplitter
    Left = 240
    Top = 0
    Width = 6
    Height = 484
    Control = Panelleft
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
  object PanelTop: TPanel
    Left = 246
    Top = 0
    Width = 554
    Height = 364
    Align = alClient
    BevelOuter = bvNone
    TabOrder = 2
    object cxPageControl: TcxPageControl
      Left = 0
      Top = 0
      Width = 554
      Height = 364
      Align = alClient
      TabOrder = 0
      ActivePage = cxTabSheetList
      HideTabs = True
      object cxTabSheetList: TcxTabSheet
        Caption = 'cxTabSheetList'
        object SearchPanel: TPanel
          Left = 0
          Top = 0
          Width = 554
          Height = 24
          Align = alTop
          BevelOuter = bvNone
          TabOrder = 0
          Visible = False
          object SearchCloseC: TLabel
            Left = 8
            Top = 5
            Caption = 'SearchCloseC'
          end
          object SearchCloseB: TButton
            Left = 526
            Top = 1
            Width = 24
            Height = 22
            Caption = 'X'
            TabOrder = 0
          end
        end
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
      DataSource = DSGroupsDataSet
      OnAfterExecute = AddRootAfterExecute
      KeyFieldName = 'IDKEY'
      ParentFieldName = 'IDPARENT'
      ShortCut = 16429
    end
    object AddSub: TFIBDataSetAddSubRoot
      Category = 'FIBDataset'
      Caption = 'AddSub'
      DataSource = DSGroupsDataSet
      OnAfterExecute = AddRootAfterExecute
      KeyFieldName = 'IDKEY'
      ParentFieldName = 'IDPARENT'
      ShortCut = 49197
    end
    object EditNode: TFIBDataSetEdit
      Category = 'FIBDataset'
      Caption = 'EditNode'
      DataSource = DSGroupsDataSet
      OnAfterExecuteAsk = EditNodeAfterExecuteAsk
      ShortCut = 16499
    end
    object DeleteNode: TFIBDataSetDelete
      Category = 'FIBDataset'
      Caption = 'DeleteNode'
      DataSource = DSGroupsDataSet
      ShortCut = 16503
    end
    object AddList: TFIBDataSetAppend
      Category = 'FIBDataset'
      Caption = 'AddList'
      DataSource = DSListDataSet
      GridView = GridList
      ShortCut = 45
    end
    object EditList: TFIBDataSetEdit
      Category = 'FIBDataset'
      Caption = 'EditList'
      DataSource = DSListDataSet
      GridView = GridList
      ShortCut = 115
    end
    object DeleteList: TFIBDataSetDelete
      Category = 'FIBDataset'
      Caption = 'DeleteList'
      DataSource = DSListDataSet
      GridView = GridList
      ShortCut = 119
    end
    object Print: TAction
      Caption = 'QuickPrint'
      OnExecute = PrintExecute
      ShortCut = 16464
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
  object dxBarButtonHelp: TdxBarButton
    Action = HelpOnHelp
  end
  object PopupMenuGroups: TPopupMenu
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
        Component = Print
        Properties.Strings = (
          'ShortCut')
      end
      item
        Component = ImportXls
        Properties.Strings = (
          'ShortCut')
      end
      item
        Component = ExportXls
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
