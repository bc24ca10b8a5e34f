{ move_texts: moves every selected text DX to the right (default 10) and gives
  every selected entity back. Each text keeps its size, colour, font and its
  place among the entities; nothing else changes.
    move_texts [FILE] [DX]    (default: JWC_TEMP.TXT beside the program, 10)
  Build: fpc -Fu<bindings/pascal> move_texts.pas (Delphi: dcc32 or dcc64) }
program move_texts;

{$ifdef FPC}{$mode delphi}{$H+}{$endif}
{$ifdef MSWINDOWS}{$apptype console}{$endif}

uses
  SysUtils, m428exchangeapi, m428exchange;

var
  Path: TM428String;
  Dx: Double;
  jg: TJGdata;
  Texts: TM428Texts;
  i, Bad: Integer;
  w: TM428Warning;
begin
  Path := TempFileBesideProgram;
  Dx := 10;
  if ParamTextCount > 0 then
    Path := ParamText(1);
  if ParamTextCount > 1 then
  begin
    Val(ParamStr(2), Dx, Bad);  // "." whatever the regional settings
    if Bad <> 0 then
    begin
      WriteLn(ErrOutput, 'move_texts: DX is not a number: ', ParamStr(2));
      ExitCode := 2;
      Exit;
    end;
  end;
  jg := nil;
  try
    try
      jg := TJGdata.Create;  // checks the library's record sizes against ours
      jg.OpenTempFile(Path);
      Texts := jg.EntText;  // every held text, in one copy
      for i := 0 to High(Texts) do
        Texts[i].x1 := Texts[i].x1 + Dx;
      jg.WriteEnt(Texts);  // back in place, settings and order kept

      // "hd", then everything back, the texts moved; atomic: on failure
      // the file keeps the CAD's bytes
      jg.SaveAnswer(Path);
      for w in jg.SaveWarnings do  // saved, but in an order that is a slip
        WriteLn(ErrOutput, 'move_texts: warning: ', w.Text);
      WriteLn(Length(Texts), ' texts moved');
    except
      on e: EM428LoadError do begin WriteLn(ErrOutput, 'move_texts: ', e.Reason); ExitCode := 2; end;
      on e: EM428SaveError do begin WriteLn(ErrOutput, 'move_texts: ', e.Reason); ExitCode := 3; end;
      on e: EM428Error do begin WriteLn(ErrOutput, 'move_texts: ', e.Reason); ExitCode := 2; end;
    end;
  finally
    jg.Free;
  end;
end.
