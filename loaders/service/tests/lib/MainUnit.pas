var
  F: TextFile;
begin
  AssignFile(F, 'started.txt');
  Rewrite(F);
  Writeln(F, 'running');
  CloseFile(F);
end.
