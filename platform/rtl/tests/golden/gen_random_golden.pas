{ Random golden cases for FormatFloat pictures, the float directives of Format and
  FloatToStr, from Free Pascal's class library, with a fixed seed.
  Build and run: fpc -O1 gen_random_golden.pas && ./gen_random_golden > random_golden.tsv
  Only well-formed pictures (one exponent at most, no empty sections) and directives with
  an explicit precision and at most 17 significant digits: there the class library and
  Free Pascal agree. }
{$mode delphi}{$H+}
program gen_random_golden;
uses SysUtils, Classes, Math;
const Ints: array[0..7] of string = ('0','#','#,##0','0,000','##0','#0','00','#,#');
const Fracs: array[0..6] of string = ('','.','.0','.00','.##','.0#','.000###');
const Exps: array[0..5] of string = ('','','','E+00','e-0','E+000');
const Lits: array[0..3] of string = ('','"x"',' р','''q''');
const Types: array[0..4] of Char = ('f','n','e','g','m');
const Fields: array[0..8] of string = ('a',' ',',','"','b','""',#9,'x y','''');
var i, j: Integer; P, R: string; V: Double; T: Char; L: TStringList;

function Esc(const S: string): string;
var k: Integer;
begin
  Result := '';
  for k := 1 to Length(S) do
    if S[k] = #9 then Result := Result + '\t' else Result := Result + S[k];
end;

function Section: string;
begin
  Result := Lits[Random(4)] + Ints[Random(8)] + Fracs[Random(7)] + Exps[Random(6)] + Lits[Random(4)];
end;

function RandomValue: Double;
begin
  case Random(5) of
    0: Result := (Random(2000000) - 1000000) / Power(10, Random(8));
    1: Result := Random(100000) * Power(10, Random(14));
    2: Result := (Random - 0.5) * Power(10, Random(30) - 15);
    3: Result := 0;
  else Result := (Random(2000) - 1000) / 8;
  end;
end;

{$I GoldenBits.inc}

begin
  DefaultFormatSettings.DecimalSeparator := '.';
  DefaultFormatSettings.ThousandSeparator := ',';
  DefaultFormatSettings.CurrencyString := '$';
  DefaultFormatSettings.CurrencyFormat := 0;
  DefaultFormatSettings.NegCurrFormat := 0;
  RandSeed := 7;
  for i := 1 to 1500 do
  begin
    P := Section;
    case Random(4) of 0: P := P + ';' + Section; 1: P := P + ';' + Section + ';' + Section; end;
    V := RandomValue;
    try R := FormatFloat(P, V); except on E: Exception do R := '!' + E.ClassName; end;
    writeln('FF', #9, P, #9, Bits(V), #9, R);
  end;
  for i := 1 to 1000 do
  begin
    T := Types[Random(5)];
    V := RandomValue;
    if T in ['f', 'n', 'm'] then
    begin
      { Fixed notation with at most 17 significant digits: beyond them Free Pascal shows
        more digits of its extended type than the class library's 18-digit limit. }
      while Abs(V) >= 1e10 do V := V / 1e6;
      P := '%' + IntToStr(Random(12)) + '.' + IntToStr(Random(7)) + T;
    end
    else
      P := '%' + IntToStr(Random(12)) + '.' + IntToStr(2 + Random(15)) + T;
    writeln('FMT', #9, P, #9, 'f:', Bits(V), #9, Format(P, [V]));
  end;
  for i := 1 to 500 do
  begin
    V := RandomValue;
    writeln('FTS', #9, #9, Bits(V), #9, FloatToStr(V));
  end;
  L := TStringList.Create;
  for i := 1 to 1000 do
  begin
    P := '';
    for j := 1 to Random(8) do P := P + Fields[Random(9)];
    L.CommaText := P;
    R := IntToStr(L.Count);
    for j := 0 to L.Count - 1 do R := R + '|' + L[j];
    writeln('CTSET', #9, Esc(P), #9, #9, Esc(R));
    writeln('CTGET', #9, Esc(Copy(R, Pos('|', R + '|') + 1, MaxInt)), #9, L.Count, #9, Esc(L.CommaText));
  end;
  for i := 1 to 500 do
  begin
    P := '';
    for j := 1 to Random(6) do P := P + Copy('0123456789.e-+ $x,', Random(18) + 1, 1);
    try R := IntToStr(StrToInt(P)); except R := '!EConvertError'; end;
    writeln('STI', #9, P, #9, #9, R);
  end;
end.
