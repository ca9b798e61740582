object Schedule: TKRForm
  Left = 420
  Top = 40
  ActiveControl = Scheduler
  Caption = 'Планировщик'
  ClientHeight = 480
  ClientWidth = 640
  PixelsPerInch = 96
  TextHeight = 13
  object Scheduler: TcxScheduler
    Left = 0
    Top = 0
    Width = 640
    Height = 480
    Align = alClient
    Storage = SchedulerStorage
    TabOrder = 0
    ViewDay.Active = True
  end
  object SchedulerStorage: TcxSchedulerDBStorage
    DataSource = DSEvents
  end
  object EventsTransaction: TpFIBTransaction
    TRParams.Strings = (
      'write'
      'nowait'
      'rec_version'
      'read_committed')
  end
  object Events: TpFIBDataSet
    Transaction = EventsTransaction
    UpdateTransaction = EventsTransaction
    AutoCommit = True
  end
  object DSEvents: TDataSource
    DataSet = Events
  end
end
