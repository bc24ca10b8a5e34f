{ mark_midpoints: marks the middle of every selected line with a point.
  The CAD starts it with JWC_TEMP.TXT beside it; a FILE argument is for tests.
  Build: fpc -Fu<bindings/pascal> mark_midpoints.pas (Delphi: dcc32 or dcc64) }
program mark_midpoints;

{$ifdef FPC}{$mode delphi}{$H+}{$endif}
{$ifdef MSWINDOWS}{$apptype console}{$endif}

uses
  SysUtils, m428exchangeapi, m428exchange;

var
  Path: TM428String;
  jg: TJGdata;
  l: TM428Line;
  w: TM428Warning;
begin
  if ParamTextCount > 0 then
    Path := ParamText(1)
  else
    Path := TempFileBesideProgram;
  jg := nil;
  try
    try
      jg := TJGdata.Create;  // checks the library's record sizes against ours
      jg.OpenTempFile(Path);
      if jg.EntLineN = 0 then
      begin
        WriteLn(ErrOutput, 'no line selected: the drawing stays as it is');
        ExitCode := 1;
        Exit;
      end;
      for l in jg.EntLine do
        jg.A_Point(l.att, (l.x1 + l.x2) / 2, (l.y1 + l.y2) / 2);
      // "hd", then every held entity, the points last: the whole answer, saved
      jg.SaveAnswer(Path);
      for w in jg.SaveWarnings do  // saved, but in an order that usually is a slip
        WriteLn(ErrOutput, 'warning: ', w.Text);
    except
      on e: EM428LoadError do begin WriteLn(ErrOutput, e.Reason); ExitCode := 2; end;  // nothing written
      on e: EM428SaveError do begin WriteLn(ErrOutput, e.Reason); ExitCode := 3; end;  // file untouched
      on e: EM428Error do begin WriteLn(ErrOutput, e.Reason); ExitCode := 2; end;  // a library not ours
    end;
  finally
    jg.Free;
  end;
end.
