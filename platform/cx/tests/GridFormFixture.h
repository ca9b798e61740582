/*
 * Builds a small database and the form text that reads it, so that tests load a whole form through
 * the streaming code instead of creating controls by hand. CreateGoods makes and fills the tables,
 * FormText describes controls and data sets over them, and FormStream turns that text into the
 * binary form. The order matters: RegisterAll has to run before a stream is loaded, and the tables
 * have to exist by then, since the text asks for an open connection and active data sets. Table
 * and column names are repeated in the SQL of both halves and must change together.
 */
#pragma once
// A reference-book form in small, as a form stream stores it: a group tree and a banded grid
// of goods over an embedded database, a search edit, a fields combo, a page control and
// splitters. Shared by the headless tests and the screenshot test.
#include "platform/cx/CxRegistration.h"
#include "platform/db/DBRegistration.h"
#include "platform/db/testing/TestDatabase.h"
#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"

namespace vel::cxtest {

// Makes both tables in an empty database; a second call on the same one fails, as the tables exist
// already. The three groups are always inserted, while Rows sets the number of goods, and zero or
// less leaves GOODS empty for tests of an empty grid.
inline void CreateGoods(const dbtest::TTestDatabase &t, int Rows)
{
    // Parent 255 is no group's key; it equals RootValue of the tree list in FormText, which makes
    // Food and Tools top-level nodes. Dairy has parent 1 and so sits under Food. Changing 255 in
    // one place only would leave the tree without its roots.
    t.Execute({"CREATE TABLE GROUPS (IDKEY INTEGER NOT NULL PRIMARY KEY, IDPARENT INTEGER, TEXT VARCHAR(40))",
               "CREATE TABLE GOODS (IDKEY INTEGER NOT NULL PRIMARY KEY, IDGROUP INTEGER, TEXT VARCHAR(40),"
               " PRICE NUMERIC(15,2))",
               "INSERT INTO GROUPS VALUES (1, 255, 'Food')", "INSERT INTO GROUPS VALUES (2, 1, 'Dairy')",
               "INSERT INTO GROUPS VALUES (3, 255, 'Tools')"});
    // One block run by the server, which spares a statement per row. Values follow from the key,
    // so tests can compute them: row 1 is in group 2 as Item 000001 at 7.5, and row 15 is in group
    // 1 at 5.5 (105 mod 100, plus 0.5). MOD(I, 3) + 1 stays within 1 to 3, the keys of the groups.
    // The zero padding makes text order agree with key order up to 999999.
    if (Rows > 0)
        t.Execute({QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                                  "INSERT INTO GOODS VALUES (:I, MOD(:I, 3) + 1, 'Item ' || LPAD(:I, 6, '0'), "
                                  "MOD(:I * 7, 100) + 0.5); I = I + 1; END END")
                       .arg(Rows)});
}

// The form's text with the database file put in.
inline QString FormText(const QString &DatabaseName)
{
    // The name replaces %1 inside a quoted string, so it must already be valid there, with any
    // apostrophe doubled. Controls name data sources that are declared further down, so references
    // have to be resolved after all objects are read. The bounds already agree with the alignment:
    // 180 + 6 + 454 = 640 across the form. Reads use pFIBTransaction1 and updates
    // pFIBTransaction2. The handlers cxSearchTextButtonClick and GridListDblClick are only named
    // here, not defined.
    return QStringLiteral(R"(object frmGuide: TForm
  Left = 0
  Top = 0
  Caption = 'Goods'
  ClientHeight = 400
  ClientWidth = 640
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
  object PanelLeft: TPanel
    Left = 0
    Top = 0
    Width = 180
    Height = 400
    Align = alLeft
    TabOrder = 0
    object GroupsTreeList: TcxDBTreeList
      Left = 1
      Top = 1
      Width = 178
      Height = 398
      Align = alClient
      TabOrder = 0
      Options.Headers = False
      Options.IncSearch = True
      Options.MultiSelect = True
      DataController.DataSource = DSGroupsDataSet
      DataController.KeyField = 'IDKEY'
      DataController.ParentField = 'IDPARENT'
      RootValue = 255
      object GroupsTreeListTEXT: TcxTreeListColumn
        DataBinding.FieldName = 'TEXT'
        Width = 160
      end
    end
  end
  object cxSplitter1: TcxSplitter
    Left = 180
    Top = 0
    Width = 6
    Height = 400
    Control = PanelLeft
  end
  object PanelRight: TPanel
    Left = 186
    Top = 0
    Width = 454
    Height = 400
    Align = alClient
    TabOrder = 1
    object SearchGroupBox: TGroupBox
      Left = 1
      Top = 1
      Width = 452
      Height = 48
      Align = alTop
      Caption = 'Search'
      TabOrder = 0
      object cxFieldsComboBox: TcxComboBox
        Left = 8
        Top = 18
        Width = 140
        Height = 21
        Style = csDropDownList
        TabOrder = 0
      end
      object cxSearchText: TcxButtonEdit
        Left = 156
        Top = 18
        Width = 200
        Height = 21
        TabOrder = 1
        OnButtonClick = cxSearchTextButtonClick
      end
    end
    object cxPageControl1: TcxPageControl
      Left = 1
      Top = 49
      Width = 452
      Height = 290
      Align = alClient
      TabOrder = 1
      TabStop = True
      ActivePage = cxTabSheet1
      object cxTabSheet1: TcxTabSheet
        Caption = 'List'
        object cxGrid1: TcxGrid
          Left = 0
          Top = 0
          Width = 444
          Height = 262
          Align = alClient
          TabOrder = 0
          object GridList: TcxGridDBBandedTableView
            DataController.DataSource = DSListDataSet
            DataController.KeyFieldNames = 'IDKEY'
            OnDblClick = GridListDblClick
            OptionsBehavior.IncSearch = True
            OptionsSelection.MultiSelect = True
            OptionsView.BandHeaders = False
            OptionsView.ColumnAutoWidth = True
            OptionsView.GroupByBox = False
            OptionsView.Indicator = True
            Bands = <
              item
                Caption = 'Goods'
              end>
            object GridListIDKEY: TcxGridDBBandedColumn
              Caption = 'Code'
              DataBinding.FieldName = 'IDKEY'
              Options.Editing = False
              Position.BandIndex = 0
              Position.ColIndex = 0
              Position.RowIndex = 0
            end
            object GridListTEXT: TcxGridDBBandedColumn
              Caption = 'Name'
              DataBinding.FieldName = 'TEXT'
              Width = 200
              Position.BandIndex = 0
              Position.ColIndex = 1
              Position.RowIndex = 0
            end
            object GridListPRICE: TcxGridDBBandedColumn
              Caption = 'Price'
              DataBinding.FieldName = 'PRICE'
              Position.BandIndex = 0
              Position.ColIndex = 2
              Position.RowIndex = 0
            end
          end
          object cxGrid1Level1: TcxGridLevel
            GridView = GridList
          end
        end
      end
      object cxTabSheet2: TcxTabSheet
        Caption = 'Details'
      end
    end
    object PanelBottom: TPanel
      Left = 1
      Top = 345
      Width = 452
      Height = 54
      Align = alBottom
      TabOrder = 2
    end
    object cxSplitterBottom: TcxSplitter
      Left = 1
      Top = 339
      Width = 452
      Height = 6
      AlignSplitter = salBottom
      Control = PanelBottom
    end
  end
  object BellDatabase: TpFIBDatabase
    DBName = '%1'
    DBParams.Strings = (
      'lc_ctype=UTF8')
    DefaultTransaction = pFIBTransaction1
    Connected = True
  end
  object pFIBTransaction1: TpFIBTransaction
    DefaultDatabase = BellDatabase
    TRParams.Strings = (
      'read'
      'read_committed'
      'rec_version'
      'nowait')
    Active = True
  end
  object pFIBTransaction2: TpFIBTransaction
    DefaultDatabase = BellDatabase
    TRParams.Strings = (
      'write'
      'read_committed'
      'rec_version'
      'nowait')
  end
  object GroupsDataSet: TpFIBDataSet
    Active = True
    Database = BellDatabase
    Transaction = pFIBTransaction1
    UpdateTransaction = pFIBTransaction2
    SelectSQL.Strings = (
      'SELECT IDKEY, IDPARENT, TEXT FROM GROUPS ORDER BY IDKEY')
    UpdateSQL.Strings = (
      'UPDATE GROUPS SET TEXT = :TEXT WHERE IDKEY = :OLD_IDKEY')
    AutoCommit = True
    KeyFields = 'IDKEY'
  end
  object DSGroupsDataSet: TDataSource
    DataSet = GroupsDataSet
  end
  object ListDataSet: TpFIBDataSet
    Active = True
    Database = BellDatabase
    Transaction = pFIBTransaction1
    UpdateTransaction = pFIBTransaction2
    SelectSQL.Strings = (
      'SELECT IDKEY, IDGROUP, TEXT, PRICE FROM GOODS ORDER BY IDKEY')
    InsertSQL.Strings = (
      
        'INSERT INTO GOODS (IDKEY, IDGROUP, TEXT, PRICE) VALUES (:IDKEY, ' +
        ':IDGROUP, :TEXT, :PRICE)')
    UpdateSQL.Strings = (
      
        'UPDATE GOODS SET TEXT = :TEXT, PRICE = :PRICE WHERE IDKEY = :OLD' +
        '_IDKEY')
    DeleteSQL.Strings = (
      'DELETE FROM GOODS WHERE IDKEY = :OLD_IDKEY')
    RefreshSQL.Strings = (
      
        'SELECT IDKEY, IDGROUP, TEXT, PRICE FROM GOODS WHERE IDKEY = :IDK' +
        'EY')
    AutoCommit = True
    KeyFields = 'IDKEY'
  end
  object DSListDataSet: TDataSource
    DataSet = ListDataSet
  end
end
)")
        .arg(DatabaseName);
}

// Only converts text and touches no database; the connection named in it is opened when a form is
// loaded from the result.
inline QByteArray FormStream(const QString &DatabaseName) { return ObjectTextToBinary(FormText(DatabaseName)); }

// The form text names classes from all three groups, such as TPanel, TpFIBDataSet and TcxGrid, and
// a reader finds a class by its name only once it is registered.
inline void RegisterAll()
{
    RegisterFormsClasses();
    RegisterDataAccessClasses();
    RegisterCxClasses();
}

} // namespace vel::cxtest
