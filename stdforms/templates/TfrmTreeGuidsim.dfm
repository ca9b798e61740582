object frmTreeGuidsim: TfrmTreeGuidsim
  Left = 0
  Top = 0
  Caption = 'frmTreeGuidsim'
  ClientHeight = 460
  ClientWidth = 520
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
  object cxPageControl1: TcxPageControl
    Left = 0
    Top = 30
    Width = 520
    Height = 394
    Align = alClient
    TabOrder = 1
    ActivePage = cxTabSheet1
    HideTabs = True
    object cxTabSheet1: TcxTabSheet
      Caption = 'cxTabSheet1'
      object GroupsTreeList: TcxDBTreeList
        Left = 0
        Top = 0
        Width = 220
        Height = 414
        Align = alClient
        PopupMenu = GroupPopupMenu
      OnDblClick = GroupsTreeListDblClick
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
    object cxTabSheet2: TcxTabSheet
      Caption = 'cxTabSheet2'
    object SearchGroupBox: TGroupBox
      Left = 0
      Top = 21
      Width = 534
      Height = 52
      Align = alTop
      Caption = 'SearchGroupBox'
      TabOrder = 1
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
      object cxGrid1: TcxGrid
        Left = 0
        Top = 0
        Width = 534
        Height = 221
        Align = alClient
          TabOrder = 0
        object GridList: TcxGridDBBandedTableView
          DataController.DataSource = DSGroupsDataSet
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
  object SearchDataSet: TpFIBDataSet
    Transaction = pFIBTransaction1
    UpdateTransaction = pFIBTransaction2
    AutoCommit = True
    Container = DataSetsContainer
  end
  object ActionList1: TActionList
    object AddRoot: TFIBDataSetAddRoot
      Category = 'FIBDataset'
      Caption = 'AddRoot'
      ShortCut = 16429
      DataSource = DSGroupsDataSet
      OnAfterExecute = AddRootAfterExecute
      OnBeforeExecuteAsk = AddRootBeforeExecuteAsk
      KeyFieldName = 'idkey'
      ParentFieldName = 'idparent'
    end
    object AddSub: TFIBDataSetAddSubRoot
      Category = 'FIBDataset'
      Caption = 'AddSub'
      ShortCut = 49197
      DataSource = DSGroupsDataSet
      OnAfterExecute = AddRootAfterExecute
      OnBeforeExecuteAsk = AddRootBeforeExecuteAsk
      KeyFieldName = 'idkey'
      ParentFieldName = 'idparent'
    end
    object EditNode: TFIBDataSetEdit
      Category = 'FIBDataset'
      Caption = 'EditNode'
      ShortCut = 115
      DataSource = DSGroupsDataSet
      OnAfterExecuteAsk = EditNodeAfterExecuteAsk
    end
    object DeleteNode: TFIBDataSetDelete
      Category = 'FIBDataset'
      Caption = 'DeleteNode'
      ShortCut = 119
      DataSource = DSGroupsDataSet
    end
    object Addlist: TFIBDataSetAddSubRoot
      Category = 'FIBDataset'
      Caption = 'Addlist'
      ShortCut = 16457
      DataSource = DSGroupsDataSet
      OnAfterExecute = AddRootAfterExecute
      KeyFieldName = 'idkey'
      ParentFieldName = 'idparent'
    end
    object Search: TAction
      Caption = 'Search'
      ShortCut = 118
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
            Item = dxBarButtonAddList
          end
          item
            Item = dxBarButtonEditNode
          end
          item
            Item = dxBarButtonDeleteNode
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
  object dxBarButtonAddList: TdxBarButton
    Action = Addlist
  end
  object dxBarButtonEditNode: TdxBarButton
    Action = EditNode
  end
  object dxBarButtonDeleteNode: TdxBarButton
    Action = DeleteNode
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
        Component = Addlist
        Properties.Strings = (
          'ShortCut')
      end
      item
        Component = Search
        Properties.Strings = (
          'ShortCut')
      end>
  end
end
