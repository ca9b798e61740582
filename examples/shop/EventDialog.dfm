inherited EventDialog: TcxVelSchedulerEventEditorForm
  Caption = 'Событие'
end
