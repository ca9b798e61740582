{ Writes the golden component stream and its text form that vcl_tests compare
  against. Run: fpc -O1 gen_stream_golden.pas && ./gen_stream_golden <outdir> }
program gen_stream_golden;
{$mode objfpc}{$H+}
uses Classes, SysUtils, Variants;

type
  TTestAlign = (taNone, taTop, taBottom, taClient);
  TTestStyle = (tsBold, tsItalic, tsUnderline, tsStrikeOut);
  TTestStyles = set of TTestStyle;
  TTestColor = -$7FFFFFFF - 1..$7FFFFFFF;

  TTestFont = class(TPersistent)
  private
    FColor: TTestColor; FName: string; FSize: Integer; FStyle: TTestStyles;
  public
    constructor Create;
  published
    property Color: TTestColor read FColor write FColor default 0;
    property Name: string read FName write FName;
    property Size: Integer read FSize write FSize default 8;
    property Style: TTestStyles read FStyle write FStyle default [];
  end;

  TTestItem = class(TCollectionItem)
  private
    FCaption: string; FWidth: Integer;
  public
    constructor Create(ACollection: TCollection); override;
  published
    property Caption: string read FCaption write FCaption;
    property Width: Integer read FWidth write FWidth default 64;
  end;

  TTestComponent = class(TComponent)
  private
    FNumber: Integer; FFlag: Boolean; FAlign: TTestAlign; FStyles: TTestStyles;
    FCaption: string; FRatio: Double; FPrecise: Extended; FBig: Int64;
    FColor: TTestColor; FFont: TTestFont; FLink: TComponent; FItems: TCollection; FLines: TStrings;
    FOnClick: TNotifyEvent;
    procedure SetFont(V: TTestFont);
    procedure SetItems(V: TCollection);
    procedure SetLines(V: TStrings);
  public
    constructor Create(AOwner: TComponent); override;
    destructor Destroy; override;
  published
    property Number: Integer read FNumber write FNumber default 0;
    property Flag: Boolean read FFlag write FFlag default False;
    property Align: TTestAlign read FAlign write FAlign default taNone;
    property Styles: TTestStyles read FStyles write FStyles default [];
    property Caption: string read FCaption write FCaption;
    property Ratio: Double read FRatio write FRatio;
    property Precise: Extended read FPrecise write FPrecise;
    property Big: Int64 read FBig write FBig;
    property Color: TTestColor read FColor write FColor default $FFFFFF;
    property Font: TTestFont read FFont write SetFont;
    property Link: TComponent read FLink write FLink;
    property Items: TCollection read FItems write SetItems;
    property Lines: TStrings read FLines write SetLines;
    property OnClick: TNotifyEvent read FOnClick write FOnClick;
  end;

  TTestRoot = class(TTestComponent)
  protected
    procedure GetChildren(Proc: TGetChildProc; Root: TComponent); override;
  published
    procedure RootHandler(Sender: TObject);
  end;

constructor TTestFont.Create;
begin
  FName := 'Tahoma'; FSize := 8;
end;

constructor TTestItem.Create(ACollection: TCollection);
begin
  inherited Create(ACollection); FWidth := 64;
end;

constructor TTestComponent.Create(AOwner: TComponent);
begin
  inherited Create(AOwner);
  FColor := $FFFFFF;
  FFont := TTestFont.Create;
  FItems := TCollection.Create(TTestItem);
  FLines := TStringList.Create;
end;

destructor TTestComponent.Destroy;
begin
  FLines.Free; FItems.Free; FFont.Free; inherited Destroy;
end;

procedure TTestComponent.SetFont(V: TTestFont); begin end;
procedure TTestComponent.SetItems(V: TCollection); begin FItems.Assign(V); end;
procedure TTestComponent.SetLines(V: TStrings); begin FLines.Assign(V); end;

procedure TTestRoot.GetChildren(Proc: TGetChildProc; Root: TComponent);
var I: Integer;
begin
  for I := 0 to ComponentCount - 1 do Proc(Components[I]);
end;

procedure TTestRoot.RootHandler(Sender: TObject); begin end;

function ColorToIdent(Int: LongInt; var Ident: string): Boolean;
begin
  Result := True;
  case Int of
    0: Ident := 'clBlack';
    $FF: Ident := 'clRed';
    $FFFFFF: Ident := 'clWhite';
  else Result := False;
  end;
end;

function IdentToColor(const Ident: string; var Int: LongInt): Boolean;
begin
  Result := True;
  if SameText(Ident, 'clBlack') then Int := 0
  else if SameText(Ident, 'clRed') then Int := $FF
  else if SameText(Ident, 'clWhite') then Int := $FFFFFF
  else Result := False;
end;

procedure Save(const FileName: string; S: TStream);
var F: TFileStream;
begin
  F := TFileStream.Create(FileName, fmCreate);
  try S.Position := 0; F.CopyFrom(S, S.Size); finally F.Free; end;
end;

var
  Root: TTestRoot; A, B: TTestComponent; Bin, Txt: TMemoryStream; Dir: string;
  Item: TTestItem;
begin
  Dir := IncludeTrailingPathDelimiter(ParamStr(1));
  RegisterIntegerConsts(TypeInfo(TTestColor), @IdentToColor, @ColorToIdent);
  Root := TTestRoot.Create(nil);
  Root.Name := 'Root';
  Root.Caption := 'It''s a "root"'#13#10'second line';
  Root.Number := 300;
  Root.Big := Int64(1) shl 40;
  Root.Precise := 3.25;
  Root.Color := $FF;
  Root.OnClick := @Root.RootHandler;
  A := TTestComponent.Create(Root);
  A.Name := 'Alpha';
  A.Number := -70000;
  A.Flag := True;
  A.Align := taClient;
  A.Styles := [tsBold, tsUnderline];
  A.Ratio := 0.5;
  A.Color := $123456;
  A.Font.Name := 'Courier New';
  A.Font.Size := 10;
  A.Font.Style := [tsItalic];
  A.Caption := StringOfChar('x', 70) + 'y';
  A.Big := -5;
  A.Lines.Add('one');
  A.Lines.Add('two''s');
  Item := TTestItem(A.Items.Add); Item.Caption := 'First';
  Item := TTestItem(A.Items.Add); Item.Caption := 'Second'; Item.Width := 100;
  B := TTestComponent.Create(Root);
  B.Name := 'Beta';
  A.Link := B;        // a forward reference
  B.Link := Root;
  B.Tag := 7;
  B.Big := 1;
  Bin := TMemoryStream.Create;
  Txt := TMemoryStream.Create;
  Bin.WriteComponent(Root);
  Save(Dir + 'vcl_stream.bin', Bin);
  Bin.Position := 0;
  ObjectBinaryToText(Bin, Txt);
  Save(Dir + 'vcl_stream.txt', Txt);
  Root.Free;
end.
