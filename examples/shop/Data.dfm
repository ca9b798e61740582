object Data: TKRDataModule
  Left = 0
  Top = 0
  Height = 150
  Width = 215
  object ShopDB: TpFIBDatabase
    DBParams.Strings = (
      'lc_ctype=UTF8')
  end
  object SchemaTransaction: TpFIBTransaction
    DefaultDatabase = ShopDB
    TRParams.Strings = (
      'write'
      'nowait'
      'rec_version'
      'read_committed')
  end
  object UsersTransaction: TpFIBTransaction
    DefaultDatabase = ShopDB
    TRParams.Strings = (
      'write'
      'nowait'
      'rec_version'
      'read_committed')
  end
  object Users: TpFIBDataSet
    Database = ShopDB
    Transaction = UsersTransaction
    UpdateTransaction = UsersTransaction
    AutoCommit = True
  end
  object Schema: TpFIBQuery
    Database = ShopDB
    Transaction = SchemaTransaction
  end
end
