inherited GoodsGroups: TfrmTreeGuidsim
  Left = 90
  Top = 240
  ClientWidth = 740
  Caption = 'Группы товаров'
  inherited cxPageControl1: TcxPageControl
    inherited cxTabSheet1: TcxTabSheet
      inherited GroupsTreeList: TcxDBTreeList
        RootValue = -1
        object GroupsTreeListTEXT: TcxTreeListColumn
          DataBinding.FieldName = 'TEXT'
          Width = 200
        end
      end
    end
  end
end
