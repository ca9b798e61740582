{ The main form: greets whoever types a name (the texts come from the unit Greetings),
  and lets the data module keep the list. }

var
  Count: Integer;

procedure MainFormCreate(Sender);
var
  Demo: TextFile;
  Name: string;
begin
  Count := 0;
  Label2.Caption := Greetings.GreetingFor('');
  { A file "demo.txt" beside the project plays the user's part: one name, one click, done. }
  try
    AssignFile(Demo, 'demo.txt');
    Reset(Demo);
    Readln(Demo, Name);
    CloseFile(Demo);
    Edit1.Text := Name;
    Timer1.Enabled := True;
  except
  end;
end;

procedure Button1Click(Sender);
begin
  Count := Count + 1;
  Label2.Caption := Greetings.GreetingFor(Edit1.Text);
  Data.Remember(Edit1.Text, Count);
end;

procedure Timer1Timer(Sender);
begin
  Timer1.Enabled := False;
  Button1Click(Button1);
  { Closing the main form without questions ends the application. }
  Self.Release;
end;
