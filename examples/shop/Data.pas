{ The data module: the shop's database beside the project. On the first run it is made with
  its tables, a few goods and its first user; later runs open it. Users (USERS) log in with
  LoginDBDlg; PWD holds the whole yescrypt hash of the password ("$y$j9T$", the salt, "$"
  and the hash: 73 characters; the column takes 128 for stronger settings). The first user
  is "admin" with the password "shop", to be changed at once (the main form's Password button). }

procedure Run(Statement);
begin
  Schema.SQL.Text := Statement;
  SchemaTransaction.StartTransaction;
  Schema.ExecQuery;
  SchemaTransaction.Commit;
end;

procedure CreateShop;
begin
  ShopDB.CreateDatabase('UTF8');
  Run('CREATE GENERATOR GEN_KEYS');
  Run('SET GENERATOR GEN_KEYS TO 100');
  Run('CREATE TABLE GROUPS (IDKEY INTEGER NOT NULL PRIMARY KEY, IDPARENT INTEGER, TEXT VARCHAR(40))');
  Run('CREATE TABLE GOODS (IDKEY INTEGER NOT NULL PRIMARY KEY, IDGROUP INTEGER, TEXT VARCHAR(40), PRICE NUMERIC(15,2))');
  Run('CREATE TABLE DOC (IDKEY INTEGER NOT NULL PRIMARY KEY, IDGROUP INTEGER, DOCDATE DATE, TEXT VARCHAR(40))');
  Run('CREATE TABLE DOCLINE (IDKEY INTEGER NOT NULL PRIMARY KEY, IDDOC INTEGER NOT NULL REFERENCES DOC ON DELETE CASCADE, ' +
      'IDGOODS INTEGER, QTY DOUBLE PRECISION, PRICE NUMERIC(15,2))');
  Run('CREATE TABLE USERS (LOGIN VARCHAR(31) NOT NULL PRIMARY KEY, PWD VARCHAR(128) NOT NULL)');
  Run('INSERT INTO USERS VALUES (''admin'', ''$y$j9T$u8la0udDc5NMPK.vxrRyj.$Nlc9ivy3gSN2W0GqRJ/b8BENPP1DY7CUK.b2CMh8CP4'')');
  Run('INSERT INTO GROUPS VALUES (1, 1, ''Продукты'')');
  Run('INSERT INTO GROUPS VALUES (2, 1, ''Молочные'')');
  Run('INSERT INTO GROUPS VALUES (3, 3, ''Инструменты'')');
  Run('INSERT INTO GOODS VALUES (1, 2, ''Молоко'', 1.20)');
  Run('INSERT INTO GOODS VALUES (2, 2, ''Кефир'', 1.50)');
  Run('INSERT INTO GOODS VALUES (3, 3, ''Молоток'', 12.00)');
  Run('INSERT INTO GOODS VALUES (4, 3, ''Болт М8'', 0.10)');
end;

{ The scheduler's events (a shop made before it had a scheduler gets the table now), with a
  daily reminder to count the till before closing. }
procedure CreateEvents;
var
  Found: Boolean;
begin
  Schema.SQL.Text := 'SELECT COUNT(*) AS N FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ''EVENTS''';
  SchemaTransaction.StartTransaction;
  Schema.ExecQuery;
  Found := Schema.FieldByName('N').AsInteger > 0;
  Schema.Close;
  SchemaTransaction.Commit;
  if Found then
    Exit;
  Run('CREATE TABLE EVENTS (ID INTEGER NOT NULL PRIMARY KEY, CAPTION VARCHAR(100), LOCATION VARCHAR(100), ' +
      'MESSAGE VARCHAR(1000), EVENTSTART TIMESTAMP NOT NULL, EVENTFINISH TIMESTAMP NOT NULL, ALLDAY SMALLINT, ' +
      'STATE SMALLINT, LABELCOLOR INTEGER, REMINDER SMALLINT, REMINDERMINUTES INTEGER, RESOURCEID VARCHAR(200), ' +
      'EVENTTYPE SMALLINT, RECURRENCEINFO VARCHAR(100), PARENTID INTEGER, RECURRENCEINDEX INTEGER)');
  Run('INSERT INTO EVENTS (ID, CAPTION, EVENTSTART, EVENTFINISH, ALLDAY, STATE, LABELCOLOR, REMINDER, ' +
      'REMINDERMINUTES, EVENTTYPE, RECURRENCEINFO) VALUES (1, ''Снять кассу'', ''' +
      FormatDateTime('yyyy-mm-dd', Date) + ' 20:45'', ''' + FormatDateTime('yyyy-mm-dd', Date) +
      ' 21:00'', 0, 2, 536870912, 1, 15, 1, ''D;1;0;0;0;0;0'')');
end;

{ A column of a goods row (PRICE, TEXT). }
function GoodsColumn(Goods, Column);
begin
  Schema.SQL.Text := 'SELECT ' + Column + ' FROM GOODS WHERE IDKEY = ' + IntToStr(Goods);
  SchemaTransaction.StartTransaction;
  Schema.ExecQuery;
  Result := Schema.FieldByName(Column).Value;
  Schema.Close;
  SchemaTransaction.Commit;
end;

begin
  ShopDB.DBName := 'shop.fdb';
  if FileExists(ShopDB.DBName) then
    ShopDB.Open
  else
    CreateShop;
  CreateEvents;
  Users.SelectSQL.Text := 'SELECT LOGIN, PWD FROM USERS';
  Users.UpdateSQL.Text := 'UPDATE USERS SET PWD = :PWD WHERE LOGIN = :OLD_LOGIN';
  Users.Open;
end.
