{ Golden data for the number and text routines, from Free Pascal's class library.
  Build and run: fpc -O1 gen_golden.pas && ./gen_golden > sysutils_golden.tsv
  Lines: kind TAB input fields... TAB result; results that raise are "!" + class name.
  Where Free Pascal's defaults differ from the class library's (the default precision of %g and
  %e, a lone "%" at the end), the cases name the precision or leave the case to the unit tests.
  Doubles are written as the hex of their bits. }
{$mode delphi}{$H+}
program gen_golden;
uses SysUtils, Classes, Math;

function Esc(const S: string): string;
var i: Integer;
begin
  Result := '';
  for i := 1 to Length(S) do
    case S[i] of
      #9: Result := Result + '\t';
      #10: Result := Result + '\n';
      #13: Result := Result + '\r';
      '\': Result := Result + '\\';
    else Result := Result + S[i];
    end;
end;

{$I GoldenBits.inc}

procedure Line(const A, B, C, D: string);
begin
  writeln(A, #9, Esc(B), #9, C, #9, Esc(D));
end;

function ArgsText(const Args: array of const): string;
var i: Integer; S: string;
begin
  Result := '';
  for i := 0 to High(Args) do
  begin
    case Args[i].VType of
      vtInteger: S := 'i:' + IntToStr(Args[i].VInteger);
      vtInt64: S := 'I:' + IntToStr(Args[i].VInt64^);
      vtExtended: S := 'f:' + Bits(Args[i].VExtended^);
      vtAnsiString: S := 's:' + Esc(AnsiString(Args[i].VAnsiString));
      vtUnicodeString: S := 's:' + Esc(UnicodeString(Args[i].VUnicodeString));
      vtChar: S := 's:' + Args[i].VChar;
      vtWideChar: S := 's:' + string(Args[i].VWideChar);
      vtCurrency: S := 'c:' + IntToStr(PInt64(Args[i].VCurrency)^);
      vtPointer: S := 'p:' + IntToStr(PtrUInt(Args[i].VPointer));
    else S := '?';
    end;
    if i > 0 then Result := Result + '|';
    Result := Result + S;
  end;
end;

procedure F(const Fmt: string; const Args: array of const);
var R: string;
begin
  try R := Format(Fmt, Args); except on E: Exception do R := '!' + E.ClassName; end;
  Line('FMT', Fmt, ArgsText(Args), R);
end;

procedure FF(const Pattern: string; V: Double);
var R: string;
begin
  try R := FormatFloat(Pattern, V); except on E: Exception do R := '!' + E.ClassName; end;
  Line('FF', Pattern, Bits(V), R);
end;

procedure FSF(V: Double; Fmt: TFloatFormat; Precision, Digits: Integer);
begin
  Line('FSF', IntToStr(Ord(Fmt)) + ',' + IntToStr(Precision) + ',' + IntToStr(Digits), Bits(V),
       FloatToStrF(V, Fmt, Precision, Digits));
end;

procedure FTS(V: Double);
begin
  Line('FTS', '', Bits(V), FloatToStr(V));
end;

procedure STF(const S: string);
var R: string; D: Double;
begin
  try D := StrToFloat(S); R := Bits(D); except on E: Exception do R := '!' + E.ClassName; end;
  Line('STF', S, '', R);
end;

procedure STI(const S: string);
var R: string;
begin
  try R := IntToStr(StrToInt(S)); except on E: Exception do R := '!' + E.ClassName; end;
  Line('STI', S, '', R);
end;

procedure CT(const S: string);
var L: TStringList; i: Integer; R: string;
begin
  L := TStringList.Create;
  L.CommaText := S;
  R := IntToStr(L.Count);
  for i := 0 to L.Count - 1 do R := R + '|' + L[i];
  Line('CTSET', S, '', R);
  L.Free;
end;

procedure CTGet(const Items: array of string);
var L: TStringList; i: Integer; D: string;
begin
  L := TStringList.Create;
  D := '';
  for i := 0 to High(Items) do
  begin
    L.Add(Items[i]);
    if i > 0 then D := D + '|';
    D := D + Items[i];
  end;
  Line('CTGET', D, IntToStr(Length(Items)), L.CommaText);
  L.Free;
end;

procedure DT(const S: string; Delim, Quote: Char; Get: Boolean);
var L: TStringList; i: Integer; R: string;
begin
  L := TStringList.Create;
  L.Delimiter := Delim; L.QuoteChar := Quote;
  L.DelimitedText := S;
  R := IntToStr(L.Count);
  for i := 0 to L.Count - 1 do R := R + '|' + L[i];
  if Get then R := R + '|=' + L.DelimitedText;
  Line('DT', S, Delim + Quote, R);
  L.Free;
end;

{ A double at run time: literals would reach Format as extended constants. }
function D(X: Double): Double;
begin
  Result := X;
end;

var Third, Sum: Double;
begin
  Third := D(1) / 3;
  Sum := D(0.1) + D(0.2);
  DefaultFormatSettings.DecimalSeparator := '.';
  DefaultFormatSettings.ThousandSeparator := ',';
  DefaultFormatSettings.CurrencyString := '$';
  DefaultFormatSettings.CurrencyFormat := 0;
  DefaultFormatSettings.NegCurrFormat := 0;
  DefaultFormatSettings.CurrencyDecimals := 2;

  F('%d', [0]); F('%d', [-12]); F('%5d', [42]); F('%-5d|', [42]); F('%.5d', [-12]); F('%3.5d', [7]);
  F('%d', [Int64(9223372036854775807)]); F('%d', [Int64(-9223372036854775807) - 1]);
  F('%u', [-1]); F('%u', [12]); F('%x', [255]); F('%x', [-1]); F('%.4x', [10]); F('%x', [Int64(-1)]);
  F('%s', ['abc']); F('%5s|', ['ab']); F('%-5s|', ['ab']); F('%.2s', ['abcdef']); F('%8.3s|', ['abcdef']);
  F('%s and %s', ['a', 'b']); F('%1:s %0:s %s', ['a', 'b', 'c']); F('%*d', [6, 42]); F('%-*.*f|', [8, 1, D(2.25)]);
  F('%%', []); F('100%% %d', [1]); F('%D %S', [3, 'x']);
  F('%f', [D(1234567.891)]); F('%.0f', [D(2.5)]); F('%.0f', [D(3.5)]); F('%.2f', [D(0.125)]); F('%.2f', [D(2.675)]);
  F('%.2f', [D(-0.001)]); F('%.3f', [D(1e-10)]); F('%f', [D(1e20)]); F('%.1f', [D(9.96)]);
  F('%.15g', [D(1234567.891)]); F('%.15g', [D(0.1)]); F('%g', [D(1e20)]); F('%.15g', [D(1e-5)]); F('%g', [D(0.0001)]);
  F('%g', [D(123456789012345.0)]);  F('%.3g', [D(1234567.891)]); F('%.3g', [D(0.5)]);
  F('%g', [D(0.0)]); F('%g', [D(-2.5)]); F('%.15g', [Third]); F('%.17g', [Third]); F('%.15g', [D(1234567890123456.0)]);
  F('%.3e', [D(1234567.891)]); F('%.1e', [D(-0.000123)]); F('%.5e', [D(0.0)]); F('%10.2e|', [D(5.0)]);
  F('%n', [D(1234567.891)]); F('%.0n', [D(-1234567.5)]); F('%n', [D(999.999)]); F('%.1n', [D(12.0)]);
  F('%m', [D(1234567.891)]); F('%m', [D(-5.5)]); F('%.0m', [D(7.0)]);
  F('%d', ['x']); F('%s', [1]); F('%f', [1]); F('%d %d', [1]);
  F('%s', ['%d %s %x']); F('%10s|', ['%5d']);
  F('%.1g', [D(1234)]); F('%.0e', [D(1234)]); F('%.2g', [D(1234)]); F('%.0f', [D(0.5)]); F('%.3n', [D(-0.0005)]);

  FF('0.00', 1234.5678); FF('#,##0.00', 1234567.891); FF('#,##0.00', -1234567.891); FF('#.##', 0.5);
  FF('#.##', 0); FF('0', 2.5); FF('0', -2.5); FF('0', 3.5); FF('000.0', 1.25); FF('000.0', 1.35);
  FF('#,##0', 999.5); FF('0.00;(0.00)', -5.5); FF('0.00;(0.00);"zero"', 0); FF('0.00;;"zero"', -3);
  FF('0.00;(0.00);"zero"', 0.001); FF('0.0E+00', 1234.5); FF('0.00E-0', 0.000123); FF('#.###E+0', 1234.5);
  FF('0.00e+000', -98765.4321); FF('"abc"0.0', 1.5); FF('''x''#', 12); FF('0.0 р.', 12.34); FF('', 1.5); FF('', 1e20);
  FF('#', 0.4); FF('0.##', 1.005); FF('0.00', 0.125); FF('##0.0#', 7); FF(',0', 1234567); FF('0,0.0', 1234567.25);
  FF('#,##0.00', 0.0); FF('00', -0.4); FF('0.0', -0.04); FF('0%', 0.25); FF('#,##0.00', 1e15); FF('0.00', 1e20);

  FF('"abc"0.0', -1.5); FF('#', -0.4); FF('#0#', 5); FF('0.0E+0', 0); FF('#,##0.00;-#,##0.00', -1234.5);
  FF('00.00', 123.456); FF('#.#', 123.456); FF('0 0', 123); FF('0.00', -0.001);

  FSF(1234.5, ffFixed, 2, 2); FSF(1234.5, ffNumber, 3, 1); FSF(1234.5, ffExponent, 3, 2); FSF(1234.5, ffGeneral, 3, 2);
  FSF(-0.000123, ffExponent, 4, 0); FSF(1e-7, ffFixed, 15, 2); FSF(1234567.125, ffNumber, 18, 2); FSF(0.5, ffGeneral, 1, 0);

  FTS(0); FTS(1); FTS(-1.5); FTS(0.1); FTS(Sum); FTS(Third); FTS(2 * Third); FTS(1e15); FTS(1e16); FTS(123456789012345.0);
  FTS(1234567890123456.0); FTS(1e-4); FTS(1e-5); FTS(1.5e-7); FTS(1e100); FTS(-1e-100); FTS(12345.678);
  FTS(1.7976931348623157e308); FTS(4.9406564584124654e-324); FTS(100); FTS(0.000123456789);

  STF('1.5'); STF('  1.5  '); STF('-0.25'); STF('1e3'); STF('1E-3'); STF('1,5'); STF(''); STF('abc'); STF('.5');
  STF('5.'); STF('+3'); STF('1.2.3'); STF('1e'); STF('0x10'); STF('12345678901234567890');

  STI('0'); STI('42'); STI('-42'); STI(' 42'); STI('42 '); STI('+7'); STI('$FF'); STI('0x1F'); STI('2147483647');
  STI('2147483648'); STI('-2147483648'); STI(''); STI('12x'); STI('1.0');

  CT('a,b,c'); CT('a b,c'); CT('"a b",c'); CT('"a ""q"" b",c'); CT('a,,b'); CT('a,'); CT(' a , b '); CT('"ab"c,d');
  CT('"abc'); CT(''); CT('""'); CT(',');  CT('Devices,vil_devices.bpl,1'); CT('"My Devices",C:\Sys\x.bpl,0');
  CTGet(['a', 'b']); CTGet(['a b', 'c']); CTGet(['a,b', 'q"x']); CTGet(['']); CTGet(['', '']); CTGet(['a', '', 'b']);
  CTGet([]); CTGet([#9'x']); CTGet(['"quoted"']);
  DT('a;b c;"d;e"', ';', '"', True); DT('a|''b c''|d', '|', '''', True); DT('x y', ';', '"', True);
end.
