{ Texts of the greeting. }

function GreetingFor(Name): string;
begin
  if Name = '' then
    Result := 'Type your name and press Greet.'
  else
    Result := 'Hello, ' + Name + '!';
end;
