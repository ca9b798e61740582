{ The shop's scheduler: a day or a week of its events (EVENTS), each opened in the event
  dialog (the EventDialog item) by a double click or Enter, on free time a new one; Del
  deletes one. The events that remind show their reminders while the shop runs. }

const
  Columns = 'ID, CAPTION, LOCATION, MESSAGE, EVENTSTART, EVENTFINISH, ALLDAY, STATE, LABELCOLOR, REMINDER, ' +
    'REMINDERMINUTES, RESOURCEID, EVENTTYPE, RECURRENCEINFO, PARENTID, RECURRENCEINDEX';

begin
  if not Events.Active then
  begin
    EventsTransaction.DefaultDatabase := Data.ShopDB;
    Events.Database := Data.ShopDB;
    Events.SelectSQL.Text := 'SELECT ' + Columns + ' FROM EVENTS ORDER BY ID';
    Events.InsertSQL.Text := 'INSERT INTO EVENTS (' + Columns + ') VALUES (:ID, :CAPTION, :LOCATION, :MESSAGE, ' +
      ':EVENTSTART, :EVENTFINISH, :ALLDAY, :STATE, :LABELCOLOR, :REMINDER, :REMINDERMINUTES, :RESOURCEID, ' +
      ':EVENTTYPE, :RECURRENCEINFO, :PARENTID, :RECURRENCEINDEX)';
    Events.UpdateSQL.Text := 'UPDATE EVENTS SET CAPTION = :CAPTION, LOCATION = :LOCATION, MESSAGE = :MESSAGE, ' +
      'EVENTSTART = :EVENTSTART, EVENTFINISH = :EVENTFINISH, ALLDAY = :ALLDAY, STATE = :STATE, ' +
      'LABELCOLOR = :LABELCOLOR, REMINDER = :REMINDER, REMINDERMINUTES = :REMINDERMINUTES, ' +
      'RESOURCEID = :RESOURCEID, EVENTTYPE = :EVENTTYPE, RECURRENCEINFO = :RECURRENCEINFO, ' +
      'PARENTID = :PARENTID, RECURRENCEINDEX = :RECURRENCEINDEX WHERE ID = :OLD_ID';
    Events.DeleteSQL.Text := 'DELETE FROM EVENTS WHERE ID = :OLD_ID';
    Events.KeyFields := 'ID';
    Events.GeneratorName := 'GEN_KEYS';
    Events.Open;
  end;
end.
