object MainForm: TMainForm
  Left = 40
  Top = 30
  Caption = 'Магазин'
  ClientHeight = 124
  ClientWidth = 360
  OldCreateOrder = False
  OnCreate = MainFormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object Label1: TLabel
    Left = 16
    Top = 16
    Caption = 'Откройте нужное кнопками ниже.'
  end
  object ButtonGoods: TButton
    Left = 16
    Top = 48
    Width = 100
    Height = 25
    Caption = 'Товары'
    TabOrder = 0
    OnClick = ButtonGoodsClick
  end
  object ButtonGroups: TButton
    Left = 128
    Top = 48
    Width = 100
    Height = 25
    Caption = 'Группы'
    TabOrder = 1
    OnClick = ButtonGroupsClick
  end
  object ButtonReceipts: TButton
    Left = 240
    Top = 48
    Width = 100
    Height = 25
    Caption = 'Чеки'
    TabOrder = 2
    OnClick = ButtonReceiptsClick
  end
  object ButtonPassword: TButton
    Left = 16
    Top = 84
    Width = 100
    Height = 25
    Caption = 'Пароль'
    TabOrder = 3
    OnClick = ButtonPasswordClick
  end
  object ButtonSchedule: TButton
    Left = 128
    Top = 84
    Width = 100
    Height = 25
    Caption = 'Планировщик'
    TabOrder = 4
    OnClick = ButtonScheduleClick
  end
  object ButtonReports: TButton
    Left = 240
    Top = 84
    Width = 100
    Height = 25
    Caption = 'Отчеты'
    TabOrder = 5
    OnClick = ButtonReportsClick
  end
  object Timer1: TTimer
    Left = 320
    Top = 8
    Enabled = False
    Interval = 100
    OnTimer = Timer1Timer
  end
end
