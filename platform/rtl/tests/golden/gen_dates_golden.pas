{ Golden data for the date and time routines, from Free Pascal's class library.
  Build and run: fpc -O1 gen_dates_golden.pas && ./gen_dates_golden > dateutils_golden.tsv
  Lines: kind TAB input fields TAB result; results that raise are "!" + class name.
  Date-time values are written as the hex of their bits. }
{$mode delphi}{$H+}
program gen_dates_golden;
uses SysUtils, DateUtils;

{$I GoldenBits.inc}

const
  Formats: array[0..33] of string = (
    'dd.mm.yyyy', 'hh:nn:ss', 'd.m.yy', 'yyyy', 'yy', 'hh:mm', 'h:m', 'mm hh:mm', '_yyyy_MM_dd', 'DDMMYY',
    'zzz', 'z', 'h:nn am/pm', 'h:nn AM/PM', 'h a/p', 'hh ampm', 'ddd dddd', 'mmm mmmm', 'ddddd', 'dddddd',
    'c', 't', 'tt', '''at'' hh "o''clock"', 'yyyy-mm-dd', 'd/m/yyyy', 'hh:nn:ss.zzz', 'dd mmm yyyy, dddd',
    'nn:ss', 'hh', 'h', 'm', 'mmmmm', 'yyyyy');

var
  Dates: array[0..9] of TDateTime;
  i, j: Integer;
  S: string;
  D: TDateTime;
  y, m, dd, h, n, sec, ms: Word;

procedure TryParse(const Kind, Text: string);
var R: TDateTime; Res: string;
begin
  try
    if Kind = 'StrToDate' then R := StrToDate(Text)
    else if Kind = 'StrToTime' then R := StrToTime(Text)
    else R := StrToDateTime(Text);
    Res := Bits(R);
  except on E: Exception do Res := '!' + E.ClassName; end;
  writeln(Kind, #9, Text, #9, Res);
end;

begin
  DefaultFormatSettings.DateSeparator := '.';
  DefaultFormatSettings.TimeSeparator := ':';
  DefaultFormatSettings.DecimalSeparator := '.';
  DefaultFormatSettings.ShortDateFormat := 'dd.mm.yyyy';
  DefaultFormatSettings.LongDateFormat := 'd mmmm yyyy';
  DefaultFormatSettings.ShortTimeFormat := 'hh:nn';
  DefaultFormatSettings.LongTimeFormat := 'hh:nn:ss';
  DefaultFormatSettings.TimeAMString := 'AM';
  DefaultFormatSettings.TimePMString := 'PM';

  Dates[0] := EncodeDate(2026, 3, 5) + EncodeTime(14, 7, 9, 45);
  Dates[1] := EncodeDate(2024, 2, 29);
  Dates[2] := EncodeDate(1999, 12, 31) + EncodeTime(23, 59, 59, 999);
  Dates[3] := EncodeDate(2000, 1, 1) + EncodeTime(0, 0, 0, 1);
  Dates[4] := EncodeDate(1900, 1, 1) + EncodeTime(12, 0, 0, 0);
  Dates[5] := EncodeDate(2026, 12, 18) + EncodeTime(0, 30, 0, 0);
  Dates[6] := EncodeDate(2026, 7, 4) + EncodeTime(12, 5, 0, 0);
  Dates[7] := EncodeDate(1, 1, 1);
  Dates[8] := EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 0);
  Dates[9] := EncodeDate(1899, 12, 29) + EncodeTime(6, 0, 0, 0);  // negative values count forward into the day
  Dates[9] := -1.25;

  for i := 0 to High(Dates) do
    for j := 0 to High(Formats) do
      writeln('FormatDateTime', #9, Formats[j], #9, Bits(Dates[i]), #9, FormatDateTime(Formats[j], Dates[i]));

  for i := 0 to High(Dates) do
  begin
    DecodeDate(Dates[i], y, m, dd);
    DecodeTime(Dates[i], h, n, sec, ms);
    writeln('Decode', #9, Bits(Dates[i]), #9, Format('%d %d %d %d %d %d %d %d', [y, m, dd, h, n, sec, ms, DayOfWeek(Dates[i])]));
  end;

  for i := 0 to 40 do
  begin
    D := EncodeDate(1 + i * 249, 1 + i mod 12, 1 + (i * 7) mod 28);
    writeln('EncodeDate', #9, Format('%d %d %d', [1 + i * 249, 1 + i mod 12, 1 + (i * 7) mod 28]), #9, Bits(D));
  end;

  for i := -14 to 14 do
  begin
    D := IncMonth(EncodeDate(2024, 1, 31) + 0.75, i);
    writeln('IncMonth', #9, IntToStr(i), #9, Bits(D));
  end;

  TryParse('StrToDate', '05.03.2026');
  TryParse('StrToDate', '5.3.2026');
  TryParse('StrToDate', '29.02.2024');
  TryParse('StrToDate', '29.02.2023');
  TryParse('StrToDate', '31.12.9999');
  TryParse('StrToDate', '01.01.0001');
  TryParse('StrToDate', 'abc');
  TryParse('StrToDate', '');
  TryParse('StrToDate', '1.2.3.4');
  TryParse('StrToDate', '05.03.2026x');
  TryParse('StrToTime', '13:45');
  TryParse('StrToTime', '13:45:30');
  TryParse('StrToTime', '1:05 PM');
  TryParse('StrToTime', '12:05 AM');
  TryParse('StrToTime', '12:05 PM');
  TryParse('StrToTime', '24:00');
  TryParse('StrToTime', '12:60');
  TryParse('StrToTime', '13');
  TryParse('StrToTime', 'x');
  TryParse('StrToDateTime', '18.12.2026 13:45:00');
  TryParse('StrToDateTime', '18.12.2026');
  TryParse('StrToDateTime', '13:45');
  TryParse('StrToDateTime', '18.12.2026 25:00');
end.
