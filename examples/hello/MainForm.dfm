object MainForm: TMainForm
  Left = 200
  Top = 120
  Width = 420
  Height = 240
  Caption = 'Hello, Velmora'
  OnCreate = MainFormCreate
  object Label1: TLabel
    Left = 16
    Top = 16
    Width = 200
    Height = 13
    Caption = 'Your name:'
  end
  object Edit1: TEdit
    Left = 16
    Top = 36
    Width = 200
    Height = 21
    TabOrder = 0
  end
  object Button1: TButton
    Left = 228
    Top = 34
    Width = 90
    Height = 25
    Caption = 'Greet'
    Default = True
    TabOrder = 1
    OnClick = Button1Click
  end
  object Label2: TLabel
    Left = 16
    Top = 76
    Width = 380
    Height = 13
  end
  object Timer1: TTimer
    Left = 360
    Top = 120
    Enabled = False
    Interval = 100
    OnTimer = Timer1Timer
  end
end
