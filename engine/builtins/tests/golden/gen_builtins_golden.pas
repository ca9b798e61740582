{ Golden data for the number and string built-ins of the script language, from
  Free Pascal's run-time library.
  Build and run: fpc -O1 gen_builtins_golden.pas && ./gen_builtins_golden > builtins_golden.tsv
  Lines: routine TAB arguments (TAB-separated) TAB result. Doubles are written as
  the hex of their bits; strings as UTF-8; results that raise are "!" + class name. }
{$mode delphi}{$H+}
{$modeswitch unicodestrings}
{$codepage utf8}
program gen_builtins_golden;
uses {$ifdef unix}cwstring,{$endif} SysUtils, Math;

function Bits(D: Double): string;
begin
  Result := IntToHex(PInt64(@D)^, 16);
end;

function U(const S: UnicodeString): string;
begin
  Result := UTF8Encode(S);
end;

function Cp1251(const S: UnicodeString): RawByteString;
begin
  Result := RawByteString(S);
  SetCodePage(Result, 1251, True);
end;

procedure Line(const Routine, Args, Res: string);
begin
  writeln(Routine, #9, Args, #9, Res);
end;

const
  Reals: array[0..21] of Double = (0, 0.5, 1.5, 2.5, 3.5, -0.5, -1.5, -2.5, 2.4999999999999996, 2.6, -2.6,
    1e10 + 0.5, -1e10 - 0.5, 4294967296.5, 4294967297.5, -4294967297.5, 2147483647.5, -2147483648.5,
    123456789012.75, 1e-300, -7.25, 9.007199254740993e15);
  Texts: array[0..3] of UnicodeString = ('Hello', '', 'a', 'Привет, мир');
  Indexes: array[0..7] of Integer = (-1, 0, 1, 2, 5, 6, 12, MaxInt);
  Counts: array[0..5] of Integer = (-1, 0, 1, 3, 100, MaxInt);

procedure Numbers;
var i: Integer; x: Double; r: Int64;
begin
  for i := Low(Reals) to High(Reals) do
  begin
    x := Reals[i];
    r := Round(x);
    Line('Round', Bits(x), IntToStr(r));
    r := Trunc(x);
    Line('Trunc', Bits(x), IntToStr(r));
    Line('Int', Bits(x), Bits(Int(x)));
    Line('Frac', Bits(x), Bits(Frac(x)));
    Line('Abs', Bits(x), Bits(Abs(x)));
  end;
  x := 1e300;
  try
    r := Round(x);
    Line('Round', Bits(x), IntToStr(r));
  except
    on E: Exception do Line('Round', Bits(x), '!' + E.ClassName);
  end;
end;

procedure Strings;
var t, i, c: Integer; s, d: UnicodeString;
begin
  for t := Low(Texts) to High(Texts) do
    for i := Low(Indexes) to High(Indexes) do
    begin
      for c := Low(Counts) to High(Counts) do
      begin
        Line('Copy', U(Texts[t]) + #9 + IntToStr(Indexes[i]) + #9 + IntToStr(Counts[c]),
          U(Copy(Texts[t], Indexes[i], Counts[c])));
        d := Texts[t];
        Delete(d, Indexes[i], Counts[c]);
        Line('Delete', U(Texts[t]) + #9 + IntToStr(Indexes[i]) + #9 + IntToStr(Counts[c]), U(d));
      end;
      s := Texts[t];
      Insert('<->', s, Indexes[i]);
      Line('Insert', '<->' + #9 + U(Texts[t]) + #9 + IntToStr(Indexes[i]), U(s));
    end;
  for t := Low(Texts) to High(Texts) do
  begin
    Line('Length', U(Texts[t]), IntToStr(Length(Texts[t])));
    Line('Pos', 'l' + #9 + U(Texts[t]), IntToStr(Pos('l', Texts[t])));
    Line('Pos', U('мир') + #9 + U(Texts[t]), IntToStr(Pos('мир', Texts[t])));
    Line('Pos', U(Texts[t]) + #9 + U(Texts[t]), IntToStr(Pos(Texts[t], Texts[t])));
    Line('Pos', 'zz' + #9 + U(Texts[t]), IntToStr(Pos('zz', Texts[t])));
  end;
end;

procedure Ordinals;
const Values: array[0..4] of Integer = (0, 1, -1, 100000, MaxInt);
var i: Integer;
begin
  for i := Low(Values) to High(Values) do
  begin
    Line('Pred', IntToStr(Values[i]), IntToStr(Integer(Int64(Values[i]) - 1)));
    Line('Succ', IntToStr(Values[i]), IntToStr(Integer(Int64(Values[i]) + 1)));
  end;
  Line('Ord', 'A', IntToStr(Ord(UnicodeString('A')[1])));
  { Scripts' characters are bytes of their 8-bit code page, so Ord of a Cyrillic letter is its windows-1251 byte. }
  Line('Ord', U('Ж'), IntToStr(Ord(Cp1251('Ж')[1])));
end;

begin
  Numbers;
  Strings;
  Ordinals;
end.
