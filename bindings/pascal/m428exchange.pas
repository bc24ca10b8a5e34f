// m428exchange: the m428 exchange library for Delphi and Free Pascal.
//
// The class TJGdata over the C interface of m428_exchange.h, named as the
// exchange format names things (OpenTempFile, EntLine, A_Circle, S_EntAll,
// SaveTempFile): open the exchange file JWC_TEMP.TXT that the CAD writes
// for an external tool, read what it holds into arrays of records, change
// them in place, add entities and write the answer back.
//
//   jg := TJGdata.Create;
//   try
//     jg.OpenTempFile(TempFileBesideProgram);
//     for l in jg.EntLine do
//       jg.A_Point(l.att, (l.x1 + l.x2) / 2, (l.y1 + l.y2) / 2);
//     jg.SaveAnswer(TempFileBesideProgram);  // "hd", every held entity, saved
//   finally
//     jg.Free;
//   end;
//
// One source for both compilers. Texts are TM428String: UnicodeString in
// Delphi, the UTF-8 string of Free Pascal and Lazarus programs there (with
// -dM428_UNICODE_TEXT, UnicodeString in Free Pascal too); they cross the
// interface as UTF-8, converted here, never through the ANSI code page.
// The records and the functions are declared in m428exchangeapi, which is
// generated from the C header; that header is the manual of every call.
//
// Failures raise exceptions that carry the library's status and its reason:
// EM428LoadError (the load's result), EM428SaveError (the save's result),
// EM428Error for the rest. When TJGdata is first created, the library's
// major version and its size of every record are compared with the
// declarations of m428exchangeapi; a library (or a declaration) that does
// not match raises EM428LibraryError, which names the record and both
// sizes, before anything is read or written.
unit m428exchange;

{$ifdef FPC}
  {$mode delphi}{$H+}
  {$codepage utf8}
  {$ifdef M428_UNICODE_TEXT}{$define M428_UTF16}{$endif}
{$else}
  {$define M428_UTF16}
{$endif}

interface

uses
  {$ifdef FPC}{$ifdef unix}cwstring,{$endif}{$endif} // without it, Unicode texts become "?" on Linux
  {$ifdef MSWINDOWS}Windows,{$endif}
  SysUtils, m428exchangeapi;

type
{$ifdef M428_UTF16}
  TM428String = UnicodeString;
{$else}
  TM428String = UTF8String;
{$endif}
  TM428Strings = array of TM428String;

  TM428EntNos = array of TM428EntNo;
  TM428Lines = array of TM428Line;
  TM428Circles = array of TM428Circle;
  TM428Arcs = array of TM428Arc;
  TM428Texts = array of TM428Text;
  TM428Points = array of TM428Point;
  TM428Marks = array of TM428Mark;
  TM428Dims = array of TM428Dim;
  TM428Blocks = array of TM428Block;
  TM428Solid2s = array of TM428Solid2;
  TM428Solid3s = array of TM428Solid3;
  TM428Solid4s = array of TM428Solid4;
  TM428SolidArcs = array of TM428SolidArc;
  TM428SolidRings = array of TM428SolidRing;

  // One warning of a save (M428_WARN_*): an order of the answer that is
  // usually a slip, saved all the same.
  TM428Warning = record
    Bit: UInt32;
    Name: TM428String;  // "nothing-back", "entities-twice", ...
    Text: TM428String;  // the sentence for the tool's author
  end;
  TM428Warnings = array of TM428Warning;

  // A failed call: Status is the library's M428_E_* code, Reason its
  // sentence (UTF-8 in the library; the exception's Message as well).
  EM428Error = class(Exception)
  private
    FStatus: TM428Status;
    FReason: TM428String;
  public
    constructor CreateStatus(AStatus: TM428Status; const AReason: TM428String);
    property Status: TM428Status read FStatus;
    property Reason: TM428String read FReason;
  end;
  // The file could not be read; nothing was read. Result says why.
  EM428LoadError = class(EM428Error)
  public
    Result: TM428LoadResult;
  end;
  // The answer was not saved; the file keeps its bytes. Result says why.
  EM428SaveError = class(EM428Error)
  public
    Result: TM428SaveResult;
  end;
  // The library loaded is not the one these declarations describe.
  EM428LibraryError = class(EM428Error);

  // One drawing: what the exchange file held, and the answer being made.
  TJGdata = class
  private
    FH: PM428Exchange;
    FLastLoad: TM428LoadResult;
    FLastSave: TM428SaveResult;
    procedure Check(Status: TM428Status);
    function Fail(Status: TM428Status): EM428Error;
    function Span(Kind, First: Int32; var Count: Int32): Boolean;
    function GetCount(Kind: Int32): Int32;
    function GetCurrent: TM428Current;
    function GetHeader: TM428Header;
    function GetReplayed: TM428ReplayCounts;
    function GetCurFont: TM428String;
    procedure SetRefuseReplacement(Value: Boolean);
    procedure Saved(Status: TM428Status);
  public
    constructor Create;
    destructor Destroy; override;

    // --- reading
    // Reads the exchange file (all or nothing); raises EM428LoadError.
    procedure OpenTempFile(const FileName: TM428String);
    property LastLoad: TM428LoadResult read FLastLoad;
    property Header: TM428Header read GetHeader;
    property Current: TM428Current read GetCurrent;  // the CAD's current attributes
    property CurFont: TM428String read GetCurFont;
    // Counts: EntN the entity index's length, then each kind's.
    property EntN: Int32 index M428_KIND_REMOVED read GetCount;
    property EntLineN: Int32 index M428_KIND_LINE read GetCount;
    property EntCircN: Int32 index M428_KIND_CIRCLE read GetCount;
    property EntArcN: Int32 index M428_KIND_ARC read GetCount;
    property EntTextN: Int32 index M428_KIND_TEXT read GetCount;
    property EntPntN: Int32 index M428_KIND_POINT read GetCount;
    property EntMarkN: Int32 index M428_KIND_MARK read GetCount;
    property EntDimN: Int32 index M428_KIND_DIM read GetCount;
    property EntBlkN: Int32 index M428_KIND_BLOCK read GetCount;
    property EntSld2N: Int32 index M428_KIND_SOLID2 read GetCount;
    property EntSld3N: Int32 index M428_KIND_SOLID3 read GetCount;
    property EntSld4N: Int32 index M428_KIND_SOLID4 read GetCount;
    property EntSldCN: Int32 index M428_KIND_SOLIDC read GetCount;
    property EntSldEN: Int32 index M428_KIND_SOLIDE read GetCount;
    property EntSldON: Int32 index M428_KIND_SOLIDO read GetCount;
    property EntSldGN: Int32 index M428_KIND_SOLIDG read GetCount;
    // The held entities of a kind, copied: Count of them from First (-1:
    // all from First on). Positions count from 0.
    function EntNo(First: Int32 = 0; Count: Int32 = -1): TM428EntNos;
    function EntLine(First: Int32 = 0; Count: Int32 = -1): TM428Lines;
    function EntCirc(First: Int32 = 0; Count: Int32 = -1): TM428Circles;
    function EntArc(First: Int32 = 0; Count: Int32 = -1): TM428Arcs;
    function EntText(First: Int32 = 0; Count: Int32 = -1): TM428Texts;
    function EntPnt(First: Int32 = 0; Count: Int32 = -1): TM428Points;
    function EntMark(First: Int32 = 0; Count: Int32 = -1): TM428Marks;
    function EntDim(First: Int32 = 0; Count: Int32 = -1): TM428Dims;
    function EntBlk(First: Int32 = 0; Count: Int32 = -1): TM428Blocks;
    function EntSld2(First: Int32 = 0; Count: Int32 = -1): TM428Solid2s;
    function EntSld3(First: Int32 = 0; Count: Int32 = -1): TM428Solid3s;
    function EntSld4(First: Int32 = 0; Count: Int32 = -1): TM428Solid4s;
    // Kind: M428_KIND_SOLIDC or M428_KIND_SOLIDE.
    function EntSldArc(Kind: Int32; First: Int32 = 0; Count: Int32 = -1): TM428SolidArcs;
    // Kind: M428_KIND_SOLIDO or M428_KIND_SOLIDG.
    function EntSldRing(Kind: Int32; First: Int32 = 0; Count: Int32 = -1): TM428SolidRings;
    // The texts (Field M428_STRING_TEXT) or fonts (M428_STRING_FONT) of
    // texts, dimensions (Kind M428_KIND_DIM) or block names.
    function EntStrings(Kind: Int32; Field: Int32 = M428_STRING_TEXT; First: Int32 = 0;
      Count: Int32 = -1): TM428Strings;

    // --- changing held entities in place: each keeps its place in the
    // index, so the answer writes it where it was (the header's
    // m428_write_* say what is taken).
    procedure WriteEnt(const Items: TM428Lines; First: Int32 = 0); overload;
    procedure WriteEnt(const Items: TM428Circles; First: Int32 = 0); overload;
    procedure WriteEnt(const Items: TM428Arcs; First: Int32 = 0); overload;
    procedure WriteEnt(const Items: TM428Texts; First: Int32 = 0); overload;
    procedure WriteEnt(const Items: TM428Points; First: Int32 = 0); overload;
    procedure WriteEnt(const Items: TM428Marks; First: Int32 = 0); overload;
    procedure WriteEnt(const Items: TM428Dims; First: Int32 = 0); overload;
    procedure WriteEnt(const Items: TM428Solid2s; First: Int32 = 0); overload;
    procedure WriteEnt(const Items: TM428Solid3s; First: Int32 = 0); overload;
    procedure WriteEnt(const Items: TM428Solid4s; First: Int32 = 0); overload;
    procedure WriteEnt(Kind: Int32; const Items: TM428SolidArcs; First: Int32 = 0); overload;
    procedure WriteEnt(Kind: Int32; const Items: TM428SolidRings; First: Int32 = 0); overload;
    // New texts, fonts or block names from First on, all or nothing.
    procedure WriteEntStrings(Kind, Field, First: Int32; const Strings: array of TM428String);
    // The entity at position Index of the entity index leaves the answer.
    procedure RemoveEntity(Index: Int32);
    procedure RemoveKind(Kind: Int32);

    // --- adding entities: with Att, exactly those attributes; without,
    // those the A_ setters set, or where none did, the CAD's current ones.
    procedure A_Line(const Att: TM428Attr; X1, Y1, X2, Y2: Double); overload;
    procedure A_Line(X1, Y1, X2, Y2: Double); overload;
    procedure A_Point(const Att: TM428Attr; X, Y: Double); overload;
    procedure A_Point(X, Y: Double); overload;
    procedure A_Mark(const Att: TM428Attr; X, Y, Bai, Ang: Double; Cod: Int32); overload;
    procedure A_Mark(X, Y, Bai, Ang: Double; Cod: Int32); overload;
    procedure A_Circle(const Att: TM428Attr; X, Y, R: Double); overload;
    procedure A_Circle(X, Y, R: Double); overload;
    procedure A_Arc(const Att: TM428Attr; X, Y, R, Sa, Ea, He, Ka: Double); overload;
    procedure A_Arc(X, Y, R, Sa, Ea, He, Ka: Double); overload;
    procedure A_Text(const Att: TM428Attr; No: Int32; X1, Y1, X2, Y2: Double;
      const Text: TM428String); overload;
    procedure A_Text(No: Int32; X1, Y1, X2, Y2: Double; const Text: TM428String); overload;
    procedure A_Solid2(const Att: TM428Attr; X1, Y1, X2, Y2: Double); overload;
    procedure A_Solid2(X1, Y1, X2, Y2: Double); overload;
    // The attributes of the entities added later without Att.
    procedure A_LGrp(LGrp: Int32);
    procedure A_Lay(Lay: Int32);
    procedure A_Col(Col: Int32; Mode: Int32 = 0);
    procedure A_Ltp(Ltp: Int32; Mode: Int32 = 0);
    procedure A_Wid(Wid: Int32);
    procedure A_Mjs(Mjs: Int32; Mw, Mh, Md: Double; Col: Int32; Mode: Int32 = 0);
    procedure A_Font(const Font: TM428String);

    // --- the answer
    // The whole common answer in one call: "hd", every held entity with
    // the attribute records it needs, saved atomically over FileName.
    procedure SaveAnswer(const FileName: TM428String);
    // The records one by one, then SaveTempFile.
    procedure S_Init;
    procedure SendMem(const Line: TM428String);
    procedure S_EntAll;
    procedure S_EntAllp;
    // Saves the answer written so far; raises EM428SaveError (the file then
    // keeps its bytes).
    procedure SaveTempFile(const FileName: TM428String);
    // What the last save found; its warnings as texts.
    property LastSave: TM428SaveResult read FLastSave;
    function SaveWarnings: TM428Warnings;
    // Refuse an answer in which a character would become "?".
    property RefuseReplacement: Boolean write SetRefuseReplacement;
    property Replayed: TM428ReplayCounts read GetReplayed;
    // The line-to-solid conversion of the m428 tool.
    procedure LinesToSolids;
    // The handle, for the calls of m428exchangeapi this class does not wrap.
    property Handle: PM428Exchange read FH;
  end;

// The exchange file beside the program, where the CAD writes it for its
// external tools (the folder's name may hold any character: on Windows it
// comes through the wide API).
function TempFileBesideProgram: TM428String;
// Argument I of the command line (1 the first), whole: on Windows from the
// wide command line, since the ANSI code page cannot hold every name.
function ParamText(I: Integer): TM428String;
function ParamTextCount: Integer;
// The warnings of a save's warning bits.
function WarningsOf(Bits: UInt32): TM428Warnings;
// Compares the library with these declarations (done by TJGdata.Create).
procedure M428CheckLibrary;

implementation

// --- texts -----------------------------------------------------------------------

function FromUtf8(P: PAnsiChar; Len: NativeUInt): TM428String;
var
  U: UTF8String;
begin
  SetLength(U, Len);
  if Len > 0 then
    Move(P^, U[1], Len);
{$ifdef M428_UTF16}
  Result := UTF8ToString(U);
{$else}
  Result := U;
{$endif}
end;

function FromUtf8Z(P: PAnsiChar): TM428String;
begin
  if P = nil then
    Result := ''
  else
    Result := FromUtf8(P, StrLen(P));
end;

// A text for the library: its UTF-8 bytes. A UnicodeString with a lone
// surrogate has no UTF-8 form: it is refused, never altered.
function ToUtf8(const S: TM428String): UTF8String;
{$ifdef M428_UTF16}
var
  I: Integer;
  C: Word;
begin
  I := 1;
  while I <= Length(S) do
  begin
    C := Ord(S[I]);
    if (C >= $D800) and (C <= $DBFF) and (I < Length(S)) and (Ord(S[I + 1]) >= $DC00) and
      (Ord(S[I + 1]) <= $DFFF) then
      Inc(I, 2)
    else if (C >= $D800) and (C <= $DFFF) then
      raise EM428Error.CreateStatus(M428_E_BAD_TEXT, TM428String(Format(
        'the text holds a lone surrogate (U+%.4X at index %d) and has no UTF-8 form; ' +
        'nothing was changed', [C, I])))
    else
      Inc(I);
  end;
  Result := UTF8Encode(S);
end;
{$else}
begin
  Result := S;
end;
{$endif}

// --- exceptions ------------------------------------------------------------------

constructor EM428Error.CreateStatus(AStatus: TM428Status; const AReason: TM428String);
begin
  inherited Create(string(AReason));
  FStatus := AStatus;
  FReason := AReason;
end;

// --- the library -----------------------------------------------------------------

var
  LibraryChecked: Boolean = False;

procedure M428CheckLibrary;
var
  Kind, Theirs: Int32;
  Loaded: TM428String;
begin
  if LibraryChecked then
    Exit;
  Loaded := FromUtf8Z(m428_version_string);
  if Int32(m428_version shr 16) <> M428_EXCHANGE_VERSION_MAJOR then
    raise EM428LibraryError.CreateStatus(M428_E_ARGUMENT, TM428String(Format(
      'm428exchange needs version %d of the m428 exchange library, but version %s was ' +
      'loaded: use the m428exchangeapi unit that came with that library',
      [M428_EXCHANGE_VERSION_MAJOR, string(Loaded)])));
  for Kind := 0 to High(M428KindRecordSizes) do
  begin
    Theirs := m428_record_size(Kind);
    if Theirs <> M428KindRecordSizes[Kind] then
      raise EM428LibraryError.CreateStatus(M428_E_ARGUMENT, TM428String(Format(
        'the record %s (entity kind %d) is %d bytes in this program and %d bytes in the ' +
        'm428 exchange library %s: it is not declared as the library lays it out (a packed ' +
        'record, or a reserved field left out?). Use the m428exchangeapi unit that came ' +
        'with the library; nothing was read or written',
        [M428KindRecordNames[Kind], Kind, M428KindRecordSizes[Kind], Theirs, string(Loaded)])));
  end;
  LibraryChecked := True;
end;

function WarningsOf(Bits: UInt32): TM428Warnings;
var
  B: UInt32;
  N: Integer;
begin
  Result := nil;
  B := 1;
  while B <> 0 do
  begin
    if (Bits and B) <> 0 then
    begin
      N := Length(Result);
      SetLength(Result, N + 1);
      Result[N].Bit := B;
      Result[N].Name := FromUtf8Z(m428_warning_name(B));
      Result[N].Text := FromUtf8Z(m428_warning_text(B));
    end;
    B := B shl 1;
  end;
end;

// --- the program's folder and arguments -------------------------------------------

{$ifdef MSWINDOWS}
type
  PM428PWideChar = ^PWideChar;

function CommandLineToArgvW(lpCmdLine: PWideChar; out pNumArgs: Integer): PM428PWideChar;
  stdcall; external 'shell32.dll' name 'CommandLineToArgvW';

function WideToText(const W: UnicodeString): TM428String;
begin
{$ifdef M428_UTF16}
  Result := W;
{$else}
  Result := UTF8Encode(W);
{$endif}
end;

function WideArgs: TM428Strings;
var
  Argv, P: PM428PWideChar;
  N, I: Integer;
begin
  Result := nil;
  Argv := CommandLineToArgvW(GetCommandLineW, N);
  if Argv = nil then
    Exit;
  SetLength(Result, N);
  P := Argv;
  for I := 0 to N - 1 do
  begin
    Result[I] := WideToText(UnicodeString(P^));
    Inc(P);
  end;
  LocalFree(HLOCAL(Argv));
end;

function TempFileBesideProgram: TM428String;
var
  Path: array[0..32767] of WideChar;
  N: DWORD;
  W: UnicodeString;
begin
  N := GetModuleFileNameW(0, @Path[0], Length(Path));
  SetString(W, PWideChar(@Path[0]), N);
  while (Length(W) > 0) and (W[Length(W)] <> '\') and (W[Length(W)] <> '/') do
    SetLength(W, Length(W) - 1);
  Result := WideToText(W + 'JWC_TEMP.TXT');
end;

function ParamText(I: Integer): TM428String;
var
  A: TM428Strings;
begin
  A := WideArgs;
  if (I >= 0) and (I < Length(A)) then
    Result := A[I]
  else
    Result := '';
end;

function ParamTextCount: Integer;
begin
  Result := Length(WideArgs) - 1;
end;
{$else}
function TempFileBesideProgram: TM428String;
begin
  // ParamStr(0) is the program's own path (/proc/self/exe), in the
  // system's encoding, UTF-8.
  Result := FromUtf8Z(PAnsiChar(RawByteString(ExtractFilePath(ExpandFileName(ParamStr(0))) +
    'JWC_TEMP.TXT')));
end;

function ParamText(I: Integer): TM428String;
begin
  Result := FromUtf8Z(PAnsiChar(RawByteString(ParamStr(I))));
end;

function ParamTextCount: Integer;
begin
  Result := ParamCount;
end;
{$endif}

// --- TJGdata ---------------------------------------------------------------------

constructor TJGdata.Create;
begin
  inherited Create;
  M428CheckLibrary;
  FH := m428_create;
  if FH = nil then
    OutOfMemoryError;
  FLastLoad.size := SizeOf(FLastLoad);
  FLastSave.size := SizeOf(FLastSave);
end;

destructor TJGdata.Destroy;
begin
  m428_destroy(FH);
  inherited Destroy;
end;

function TJGdata.Fail(Status: TM428Status): EM428Error;
var
  Len: NativeUInt;
  Buf: UTF8String;
begin
  Len := 0;
  m428_last_error(FH, nil, 0, @Len);
  SetLength(Buf, Len + 1);
  if m428_last_error(FH, PAnsiChar(Buf), Len + 1, @Len) <> M428_OK then
    Len := 0;
  Result := EM428Error.CreateStatus(Status, FromUtf8(PAnsiChar(Buf), Len));
end;

procedure TJGdata.Check(Status: TM428Status);
begin
  if Status <> M428_OK then
    raise Fail(Status);
end;

// Count -1 means all from First on; False when there is nothing to read.
function TJGdata.Span(Kind, First: Int32; var Count: Int32): Boolean;
begin
  if Count < 0 then
  begin
    Count := GetCount(Kind) - First;
    if Count < 0 then
      Count := 0;
  end;
  Result := Count > 0;
end;

function TJGdata.GetCount(Kind: Int32): Int32;
begin
  Result := m428_count(FH, Kind);
end;

procedure TJGdata.OpenTempFile(const FileName: TM428String);
var
  U: UTF8String;
  Status: TM428Status;
  E: EM428LoadError;
begin
  U := ToUtf8(FileName);
  FillChar(FLastLoad, SizeOf(FLastLoad), 0);
  FLastLoad.size := SizeOf(FLastLoad);
  Status := m428_open(FH, PAnsiChar(U), Length(U), @FLastLoad);
  if Status <> M428_OK then
  begin
    E := EM428LoadError.CreateStatus(Status, FileName + ': ' + FromUtf8Z(@FLastLoad.reason[0]));
    E.Result := FLastLoad;
    raise E;
  end;
end;

function TJGdata.GetHeader: TM428Header;
begin
  FillChar(Result, SizeOf(Result), 0);
  Result.size := SizeOf(Result);
  Check(m428_get_header(FH, @Result));
end;

function TJGdata.GetCurrent: TM428Current;
begin
  FillChar(Result, SizeOf(Result), 0);
  Result.size := SizeOf(Result);
  Check(m428_get_current(FH, @Result));
end;

function TJGdata.GetCurFont: TM428String;
var
  Len: NativeUInt;
  Buf: UTF8String;
begin
  Len := 0;
  m428_get_text(FH, M428_TEXT_CUR_FONT, 0, nil, 0, @Len);
  SetLength(Buf, Len + 1);
  Check(m428_get_text(FH, M428_TEXT_CUR_FONT, 0, PAnsiChar(Buf), Len + 1, @Len));
  Result := FromUtf8(PAnsiChar(Buf), Len);
end;

function TJGdata.GetReplayed: TM428ReplayCounts;
begin
  FillChar(Result, SizeOf(Result), 0);
  Result.size := SizeOf(Result);
  Check(m428_get_replay_counts(FH, @Result));
end;

function TJGdata.EntNo(First, Count: Int32): TM428EntNos;
begin
  Result := nil;
  if Span(M428_KIND_REMOVED, First, Count) then
  begin
    SetLength(Result, Count);
    Check(m428_read_index(FH, First, Count, @Result[0], SizeOf(Result[0])));
  end;
end;

function TJGdata.EntLine(First, Count: Int32): TM428Lines;
begin
  Result := nil;
  if Span(M428_KIND_LINE, First, Count) then
  begin
    SetLength(Result, Count);
    Check(m428_read_lines(FH, First, Count, @Result[0], SizeOf(Result[0])));
  end;
end;

function TJGdata.EntCirc(First, Count: Int32): TM428Circles;
begin
  Result := nil;
  if Span(M428_KIND_CIRCLE, First, Count) then
  begin
    SetLength(Result, Count);
    Check(m428_read_circles(FH, First, Count, @Result[0], SizeOf(Result[0])));
  end;
end;

function TJGdata.EntArc(First, Count: Int32): TM428Arcs;
begin
  Result := nil;
  if Span(M428_KIND_ARC, First, Count) then
  begin
    SetLength(Result, Count);
    Check(m428_read_arcs(FH, First, Count, @Result[0], SizeOf(Result[0])));
  end;
end;

function TJGdata.EntText(First, Count: Int32): TM428Texts;
begin
  Result := nil;
  if Span(M428_KIND_TEXT, First, Count) then
  begin
    SetLength(Result, Count);
    Check(m428_read_texts(FH, First, Count, @Result[0], SizeOf(Result[0])));
  end;
end;

function TJGdata.EntPnt(First, Count: Int32): TM428Points;
begin
  Result := nil;
  if Span(M428_KIND_POINT, First, Count) then
  begin
    SetLength(Result, Count);
    Check(m428_read_points(FH, First, Count, @Result[0], SizeOf(Result[0])));
  end;
end;

function TJGdata.EntMark(First, Count: Int32): TM428Marks;
begin
  Result := nil;
  if Span(M428_KIND_MARK, First, Count) then
  begin
    SetLength(Result, Count);
    Check(m428_read_marks(FH, First, Count, @Result[0], SizeOf(Result[0])));
  end;
end;

function TJGdata.EntDim(First, Count: Int32): TM428Dims;
begin
  Result := nil;
  if Span(M428_KIND_DIM, First, Count) then
  begin
    SetLength(Result, Count);
    Check(m428_read_dims(FH, First, Count, @Result[0], SizeOf(Result[0])));
  end;
end;

function TJGdata.EntBlk(First, Count: Int32): TM428Blocks;
begin
  Result := nil;
  if Span(M428_KIND_BLOCK, First, Count) then
  begin
    SetLength(Result, Count);
    Check(m428_read_blocks(FH, First, Count, @Result[0], SizeOf(Result[0])));
  end;
end;

function TJGdata.EntSld2(First, Count: Int32): TM428Solid2s;
begin
  Result := nil;
  if Span(M428_KIND_SOLID2, First, Count) then
  begin
    SetLength(Result, Count);
    Check(m428_read_solid2s(FH, First, Count, @Result[0], SizeOf(Result[0])));
  end;
end;

function TJGdata.EntSld3(First, Count: Int32): TM428Solid3s;
begin
  Result := nil;
  if Span(M428_KIND_SOLID3, First, Count) then
  begin
    SetLength(Result, Count);
    Check(m428_read_solid3s(FH, First, Count, @Result[0], SizeOf(Result[0])));
  end;
end;

function TJGdata.EntSld4(First, Count: Int32): TM428Solid4s;
begin
  Result := nil;
  if Span(M428_KIND_SOLID4, First, Count) then
  begin
    SetLength(Result, Count);
    Check(m428_read_solid4s(FH, First, Count, @Result[0], SizeOf(Result[0])));
  end;
end;

function TJGdata.EntSldArc(Kind, First, Count: Int32): TM428SolidArcs;
begin
  Result := nil;
  if Span(Kind, First, Count) then
  begin
    SetLength(Result, Count);
    Check(m428_read_solid_arcs(FH, Kind, First, Count, @Result[0], SizeOf(Result[0])));
  end;
end;

function TJGdata.EntSldRing(Kind, First, Count: Int32): TM428SolidRings;
begin
  Result := nil;
  if Span(Kind, First, Count) then
  begin
    SetLength(Result, Count);
    Check(m428_read_solid_rings(FH, Kind, First, Count, @Result[0], SizeOf(Result[0])));
  end;
end;

function TJGdata.EntStrings(Kind, Field, First, Count: Int32): TM428Strings;
var
  Offsets: array of NativeUInt;
  Pool: UTF8String;
  Needed: NativeUInt;
  I: Integer;
begin
  Result := nil;
  if not Span(Kind, First, Count) then
    Exit;
  SetLength(Offsets, Count + 1);
  Needed := 0;
  Check(m428_read_strings(FH, Kind, Field, First, Count, nil, 0, nil, @Needed));
  SetLength(Pool, Needed + 1);  // one more: never an empty string's nil
  Check(m428_read_strings(FH, Kind, Field, First, Count, PAnsiChar(Pool), Needed + 1,
    @Offsets[0], @Needed));
  SetLength(Result, Count);
  for I := 0 to Count - 1 do
    Result[I] := FromUtf8(PAnsiChar(Pool) + Offsets[I], Offsets[I + 1] - Offsets[I]);
end;

procedure TJGdata.WriteEnt(const Items: TM428Lines; First: Int32);
begin
  if Length(Items) > 0 then
    Check(m428_write_lines(FH, First, Length(Items), @Items[0], SizeOf(Items[0])));
end;

procedure TJGdata.WriteEnt(const Items: TM428Circles; First: Int32);
begin
  if Length(Items) > 0 then
    Check(m428_write_circles(FH, First, Length(Items), @Items[0], SizeOf(Items[0])));
end;

procedure TJGdata.WriteEnt(const Items: TM428Arcs; First: Int32);
begin
  if Length(Items) > 0 then
    Check(m428_write_arcs(FH, First, Length(Items), @Items[0], SizeOf(Items[0])));
end;

procedure TJGdata.WriteEnt(const Items: TM428Texts; First: Int32);
begin
  if Length(Items) > 0 then
    Check(m428_write_texts(FH, First, Length(Items), @Items[0], SizeOf(Items[0])));
end;

procedure TJGdata.WriteEnt(const Items: TM428Points; First: Int32);
begin
  if Length(Items) > 0 then
    Check(m428_write_points(FH, First, Length(Items), @Items[0], SizeOf(Items[0])));
end;

procedure TJGdata.WriteEnt(const Items: TM428Marks; First: Int32);
begin
  if Length(Items) > 0 then
    Check(m428_write_marks(FH, First, Length(Items), @Items[0], SizeOf(Items[0])));
end;

procedure TJGdata.WriteEnt(const Items: TM428Dims; First: Int32);
begin
  if Length(Items) > 0 then
    Check(m428_write_dims(FH, First, Length(Items), @Items[0], SizeOf(Items[0])));
end;

procedure TJGdata.WriteEnt(const Items: TM428Solid2s; First: Int32);
begin
  if Length(Items) > 0 then
    Check(m428_write_solid2s(FH, First, Length(Items), @Items[0], SizeOf(Items[0])));
end;

procedure TJGdata.WriteEnt(const Items: TM428Solid3s; First: Int32);
begin
  if Length(Items) > 0 then
    Check(m428_write_solid3s(FH, First, Length(Items), @Items[0], SizeOf(Items[0])));
end;

procedure TJGdata.WriteEnt(const Items: TM428Solid4s; First: Int32);
begin
  if Length(Items) > 0 then
    Check(m428_write_solid4s(FH, First, Length(Items), @Items[0], SizeOf(Items[0])));
end;

procedure TJGdata.WriteEnt(Kind: Int32; const Items: TM428SolidArcs; First: Int32);
begin
  if Length(Items) > 0 then
    Check(m428_write_solid_arcs(FH, Kind, First, Length(Items), @Items[0], SizeOf(Items[0])));
end;

procedure TJGdata.WriteEnt(Kind: Int32; const Items: TM428SolidRings; First: Int32);
begin
  if Length(Items) > 0 then
    Check(m428_write_solid_rings(FH, Kind, First, Length(Items), @Items[0], SizeOf(Items[0])));
end;

procedure TJGdata.WriteEntStrings(Kind, Field, First: Int32; const Strings: array of TM428String);
var
  Encoded: array of UTF8String;
  Offsets: array of NativeUInt;
  Pool: UTF8String;
  I: Integer;
  Total: NativeUInt;
begin
  if Length(Strings) = 0 then
    Exit;
  SetLength(Encoded, Length(Strings));
  SetLength(Offsets, Length(Strings) + 1);
  Total := 0;
  for I := 0 to High(Strings) do
  begin
    Encoded[I] := ToUtf8(Strings[I]);
    Offsets[I] := Total;
    Inc(Total, Length(Encoded[I]));
  end;
  Offsets[Length(Strings)] := Total;
  SetLength(Pool, Total + 1);
  for I := 0 to High(Strings) do
    if Length(Encoded[I]) > 0 then
      Move(Encoded[I][1], Pool[Offsets[I] + 1], Length(Encoded[I]));
  Check(m428_write_strings(FH, Kind, Field, First, Length(Strings), PAnsiChar(Pool), Total,
    @Offsets[0]));
end;

procedure TJGdata.RemoveEntity(Index: Int32);
begin
  Check(m428_remove_entity(FH, Index));
end;

procedure TJGdata.RemoveKind(Kind: Int32);
begin
  Check(m428_remove_kind(FH, Kind));
end;

procedure TJGdata.A_Line(const Att: TM428Attr; X1, Y1, X2, Y2: Double);
begin
  Check(m428_add_line(FH, @Att, X1, Y1, X2, Y2));
end;

procedure TJGdata.A_Line(X1, Y1, X2, Y2: Double);
begin
  Check(m428_add_line(FH, nil, X1, Y1, X2, Y2));
end;

procedure TJGdata.A_Point(const Att: TM428Attr; X, Y: Double);
begin
  Check(m428_add_point(FH, @Att, X, Y));
end;

procedure TJGdata.A_Point(X, Y: Double);
begin
  Check(m428_add_point(FH, nil, X, Y));
end;

procedure TJGdata.A_Mark(const Att: TM428Attr; X, Y, Bai, Ang: Double; Cod: Int32);
begin
  Check(m428_add_mark(FH, @Att, X, Y, Bai, Ang, Cod));
end;

procedure TJGdata.A_Mark(X, Y, Bai, Ang: Double; Cod: Int32);
begin
  Check(m428_add_mark(FH, nil, X, Y, Bai, Ang, Cod));
end;

procedure TJGdata.A_Circle(const Att: TM428Attr; X, Y, R: Double);
begin
  Check(m428_add_circle(FH, @Att, X, Y, R));
end;

procedure TJGdata.A_Circle(X, Y, R: Double);
begin
  Check(m428_add_circle(FH, nil, X, Y, R));
end;

procedure TJGdata.A_Arc(const Att: TM428Attr; X, Y, R, Sa, Ea, He, Ka: Double);
begin
  Check(m428_add_arc(FH, @Att, X, Y, R, Sa, Ea, He, Ka));
end;

procedure TJGdata.A_Arc(X, Y, R, Sa, Ea, He, Ka: Double);
begin
  Check(m428_add_arc(FH, nil, X, Y, R, Sa, Ea, He, Ka));
end;

procedure TJGdata.A_Text(const Att: TM428Attr; No: Int32; X1, Y1, X2, Y2: Double;
  const Text: TM428String);
var
  U: UTF8String;
begin
  U := ToUtf8(Text);
  Check(m428_add_text(FH, @Att, No, X1, Y1, X2, Y2, PAnsiChar(U), Length(U)));
end;

procedure TJGdata.A_Text(No: Int32; X1, Y1, X2, Y2: Double; const Text: TM428String);
var
  U: UTF8String;
begin
  U := ToUtf8(Text);
  Check(m428_add_text(FH, nil, No, X1, Y1, X2, Y2, PAnsiChar(U), Length(U)));
end;

procedure TJGdata.A_Solid2(const Att: TM428Attr; X1, Y1, X2, Y2: Double);
begin
  Check(m428_add_solid2(FH, @Att, X1, Y1, X2, Y2));
end;

procedure TJGdata.A_Solid2(X1, Y1, X2, Y2: Double);
begin
  Check(m428_add_solid2(FH, nil, X1, Y1, X2, Y2));
end;

procedure TJGdata.A_LGrp(LGrp: Int32);
begin
  Check(m428_a_lgrp(FH, LGrp));
end;

procedure TJGdata.A_Lay(Lay: Int32);
begin
  Check(m428_a_lay(FH, Lay));
end;

procedure TJGdata.A_Col(Col, Mode: Int32);
begin
  Check(m428_a_col(FH, Col, Mode));
end;

procedure TJGdata.A_Ltp(Ltp, Mode: Int32);
begin
  Check(m428_a_ltp(FH, Ltp, Mode));
end;

procedure TJGdata.A_Wid(Wid: Int32);
begin
  Check(m428_a_wid(FH, Wid));
end;

procedure TJGdata.A_Mjs(Mjs: Int32; Mw, Mh, Md: Double; Col, Mode: Int32);
begin
  Check(m428_a_mjs(FH, Mjs, Mw, Mh, Md, Col, Mode));
end;

procedure TJGdata.A_Font(const Font: TM428String);
var
  U: UTF8String;
begin
  U := ToUtf8(Font);
  Check(m428_a_font(FH, PAnsiChar(U), Length(U)));
end;

procedure TJGdata.S_Init;
begin
  Check(m428_s_init(FH));
end;

procedure TJGdata.SendMem(const Line: TM428String);
var
  U: UTF8String;
begin
  U := ToUtf8(Line);
  Check(m428_send_mem(FH, PAnsiChar(U), Length(U)));
end;

procedure TJGdata.S_EntAll;
begin
  Check(m428_s_ent_all(FH, nil));
end;

procedure TJGdata.S_EntAllp;
begin
  Check(m428_s_ent_allp(FH, nil));
end;

// After a save: an exception with the save's result when it failed.
procedure TJGdata.Saved(Status: TM428Status);
var
  E: EM428SaveError;
begin
  if Status = M428_OK then
    Exit;
  E := EM428SaveError.CreateStatus(Status, FromUtf8Z(@FLastSave.reason[0]));
  E.Result := FLastSave;
  raise E;
end;

procedure TJGdata.SaveAnswer(const FileName: TM428String);
var
  U: UTF8String;
begin
  U := ToUtf8(FileName);
  FillChar(FLastSave, SizeOf(FLastSave), 0);
  FLastSave.size := SizeOf(FLastSave);
  Saved(m428_save_answer(FH, PAnsiChar(U), Length(U), nil, @FLastSave));
end;

procedure TJGdata.SaveTempFile(const FileName: TM428String);
var
  U: UTF8String;
begin
  U := ToUtf8(FileName);
  FillChar(FLastSave, SizeOf(FLastSave), 0);
  FLastSave.size := SizeOf(FLastSave);
  Saved(m428_save(FH, PAnsiChar(U), Length(U), @FLastSave));
end;

function TJGdata.SaveWarnings: TM428Warnings;
begin
  Result := WarningsOf(FLastSave.warnings);
end;

procedure TJGdata.SetRefuseReplacement(Value: Boolean);
begin
  Check(m428_set_refuse_replacement(FH, Ord(Value)));
end;

procedure TJGdata.LinesToSolids;
begin
  Check(m428_lines_to_solids(FH));
end;

end.
