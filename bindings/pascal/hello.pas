{ The smallest program of the Pascal build, for every target it makes
  (scripts/fpc.sh): it prints a Japanese line and the folder it was started
  from, both in UTF-8. On Windows the folder comes through the wide API, so
  that a name the ANSI code page cannot hold comes out whole. }
program hello;

{$mode objfpc}{$H+}
{$codepage utf8}

uses
  {$ifdef unix}cwstring,{$endif} { without it, Unicode texts come out as "?" on Linux }
  {$ifdef windows}Windows,{$endif}
  SysUtils;

function ProgramFolder: UnicodeString;
{$ifdef windows}
var
  path: array[0..32767] of WideChar;
  n: DWORD;
begin
  n := GetModuleFileNameW(0, @path[0], Length(path));
  SetString(Result, PWideChar(@path[0]), n);
  Result := ExtractFileDir(Result);
end;
{$else}
begin
  Result := UTF8Decode(ExtractFileDir(ExpandFileName(ParamStr(0))));
end;
{$endif}

begin
  SetTextCodePage(Output, CP_UTF8);
  WriteLn(UnicodeString('線を線ソリッドに変更します。'));
  WriteLn(ProgramFolder);
end.
