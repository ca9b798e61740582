object cxVelSchedulerEventEditorForm: TcxVelSchedulerEventEditorForm
  Left = 0
  Top = 0
  BorderIcons = [biSystemMenu]
  Caption = 'Event'
  ClientHeight = 392
  ClientWidth = 520
  Position = poMainFormCenter
  PixelsPerInch = 96
  TextHeight = 13
  object pnlCaption: TPanel
    Left = 0
    Top = 0
    Width = 520
    Height = 60
    Align = alTop
    BevelOuter = bvNone
    TabOrder = 0
    object lbSubject: TLabel
      Left = 8
      Top = 9
      Caption = 'Subject:'
    end
    object teSubject: TcxTextEdit
      Left = 96
      Top = 6
      Width = 416
      Height = 21
      TabOrder = 0
      OnChange = DoChange
    end
    object lbLocation: TLabel
      Left = 8
      Top = 36
      Caption = 'Location:'
    end
    object teLocation: TcxTextEdit
      Left = 96
      Top = 33
      Width = 224
      Height = 21
      TabOrder = 1
      OnChange = DoChange
    end
    object lbLabel: TLabel
      Left = 328
      Top = 36
      Caption = 'Label:'
    end
    object icbLabel: TcxImageComboBox
      Left = 376
      Top = 33
      Width = 136
      Height = 21
      Style = csDropDownList
      TabOrder = 2
      OnChange = DoChange
    end
  end
  object pnlInformation: TPanel
    Left = 0
    Top = 60
    Width = 520
    Height = 30
    Align = alTop
    BevelOuter = bvNone
    Color = clInfoBk
    TabOrder = 1
    Visible = False
    object lbInformation: TLabel
      Left = 8
      Top = 8
      Caption = 'This event conflicts with other events.'
      Font.Color = clRed
      ParentFont = False
    end
    object btnFindAvailable: TButton
      Left = 352
      Top = 3
      Width = 160
      Height = 24
      Caption = 'Find available time'
      TabOrder = 0
      OnClick = btnFindAvailableClick
    end
  end
  object pnlTime: TPanel
    Left = 0
    Top = 90
    Width = 520
    Height = 60
    Align = alTop
    BevelOuter = bvNone
    TabOrder = 2
    object lbStartTime: TLabel
      Left = 8
      Top = 9
      Caption = 'Start time:'
    end
    object deStart: TcxDateEdit
      Left = 96
      Top = 6
      Width = 110
      Height = 21
      TabOrder = 0
      OnChange = deStartPropertiesChange
    end
    object teStart: TcxTimeEdit
      Left = 212
      Top = 6
      Width = 80
      Height = 21
      TabOrder = 1
      OnChange = DoChange
    end
    object cbAllDayEvent: TcxCheckBox
      Left = 304
      Top = 8
      Width = 150
      Height = 17
      Caption = 'All day event'
      TabOrder = 2
      OnClick = cbAllDayEventPropertiesChange
    end
    object lbEndTime: TLabel
      Left = 8
      Top = 36
      Caption = 'End time:'
    end
    object deEnd: TcxDateEdit
      Left = 96
      Top = 33
      Width = 110
      Height = 21
      TabOrder = 3
      OnChange = DoChange
    end
    object teEnd: TcxTimeEdit
      Left = 212
      Top = 33
      Width = 80
      Height = 21
      TabOrder = 4
      OnChange = DoChange
    end
  end
  object pnlRecurrenceInfo: TPanel
    Left = 0
    Top = 150
    Width = 520
    Height = 34
    Align = alTop
    BevelOuter = bvNone
    TabOrder = 3
    Visible = False
    object lbRecurrence: TLabel
      Left = 8
      Top = 9
      Caption = 'Recurrence:'
    end
    object lbRecurrencePattern: TLabel
      Left = 96
      Top = 9
      Width = 416
      AutoSize = False
      WordWrap = True
      Caption = ''
    end
  end
  object pnlReminder: TPanel
    Left = 0
    Top = 184
    Width = 520
    Height = 32
    Align = alTop
    BevelOuter = bvNone
    TabOrder = 4
    object cbReminder: TcxCheckBox
      Left = 8
      Top = 8
      Width = 122
      Height = 17
      Caption = 'Reminder:'
      TabOrder = 0
      OnClick = cbReminderClick
    end
    object cbReminderMinutesBeforeStart: TcxComboBox
      Left = 134
      Top = 6
      Width = 110
      Height = 21
      TabOrder = 1
      OnChange = DoChange
      OnDropDown = cbReminderMinutesBeforeStartPropertiesInitPopup
      OnExit = cbReminderMinutesBeforeStartPropertiesValidate
    end
    object lbShowTimeAs: TLabel
      Left = 260
      Top = 9
      Caption = 'Show time as:'
    end
    object icbShowTimeAs: TcxImageComboBox
      Left = 376
      Top = 6
      Width = 136
      Height = 21
      Style = csDropDownList
      TabOrder = 2
      OnChange = DoChange
    end
  end
  object pnlResource: TPanel
    Left = 0
    Top = 216
    Width = 520
    Height = 30
    Align = alTop
    BevelOuter = bvNone
    TabOrder = 5
    Visible = False
    object lbResource: TLabel
      Left = 8
      Top = 9
      Caption = 'Resource(s):'
    end
    object cbResources: TcxCheckComboBox
      Left = 96
      Top = 6
      Width = 416
      Height = 21
      Style = csDropDownList
      TabOrder = 0
      OnChange = DoChange
    end
  end
  object pnlButtons: TPanel
    Left = 0
    Top = 352
    Width = 520
    Height = 40
    Align = alBottom
    BevelOuter = bvNone
    TabOrder = 7
    object btnOk: TButton
      Left = 8
      Top = 8
      Width = 90
      Height = 25
      Caption = 'OK'
      Default = True
      ModalResult = 1
      TabOrder = 0
    end
    object btnCancel: TButton
      Left = 104
      Top = 8
      Width = 90
      Height = 25
      Cancel = True
      Caption = 'Cancel'
      ModalResult = 2
      TabOrder = 1
    end
    object btnDelete: TButton
      Left = 200
      Top = 8
      Width = 90
      Height = 25
      Caption = 'Delete'
      TabOrder = 2
      OnClick = btnDeleteClick
    end
    object pnlRecurrence: TPanel
      Left = 392
      Top = 0
      Width = 128
      Height = 40
      Align = alRight
      BevelOuter = bvNone
      TabOrder = 3
      object btnRecurrence: TButton
        Left = 4
        Top = 8
        Width = 116
        Height = 25
        Caption = 'Recurrence...'
        TabOrder = 0
        OnClick = btnRecurrenceClick
      end
    end
  end
  object meMessage: TcxMemo
    Left = 0
    Top = 246
    Width = 520
    Height = 106
    Align = alClient
    ScrollBars = ssVertical
    TabOrder = 6
    OnChange = DoChange
  end
end
