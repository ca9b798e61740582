{ Converts a binary component stream to its text form with Free Pascal's own
  ObjectBinaryToText: the golden text the designed-form test compares against.
    fpc -Mobjfpc objtext.pas && ./objtext designed_form.bin designed_form.fpc.txt }
program objtext;
uses Classes;
var
  input, output: TFileStream;
begin
  input := TFileStream.Create(ParamStr(1), fmOpenRead);
  output := TFileStream.Create(ParamStr(2), fmCreate);
  try
    ObjectBinaryToText(input, output);
  finally
    output.Free;
    input.Free;
  end;
end.
