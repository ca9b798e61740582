{ The data module: remembers every greeting in "greetings.txt" beside the project. }

procedure Remember(Name, Count);
var
  F: TextFile;
begin
  AssignFile(F, 'greetings.txt');
  if Count = 1 then
    Rewrite(F)
  else
    Append(F);
  Writeln(F, Count, ': ', Name);
  CloseFile(F);
end;
