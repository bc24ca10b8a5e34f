{ A Pascal host keeps its floating-point exceptions unmasked, as Delphi and
  Free Pascal programs do (invalid operation, division by zero, overflow):
  values that are not finite, handed to the library, must be refused or
  left out of the answer as in a C program, never end the program with an
  exception raised inside the library; and afterwards the program's own
  settings hold as before (a division by zero still raises EZeroDivide).
    floats FILE    (rewrites FILE: the answer; prints one line per check) }
program floats;

{$ifdef FPC}{$mode delphi}{$H+}{$endif}
{$ifdef MSWINDOWS}{$apptype console}{$endif}

uses
  SysUtils, Math, m428exchangeapi, m428exchange;

var
  Failed: Integer = 0;

procedure Check(Ok: Boolean; const What: string);
begin
  if Ok then
    WriteLn('ok: ', What)
  else
  begin
    WriteLn('FAIL: ', What);
    Inc(Failed);
  end;
end;

var
  jg: TJGdata;
  Before: TFPUExceptionMask;
  Counts: TM428ReplayCounts;
  Zero, Q: Double;
  Refused: Boolean;
begin
  Before := GetExceptionMask;
  Check(not (exInvalidOp in Before) and not (exZeroDivide in Before),
    'the program starts with invalid operation and division by zero unmasked');
  jg := TJGdata.Create;
  try
    jg.OpenTempFile(ParamText(1));
    jg.A_Circle(0, 0, NaN);
    jg.A_Circle(Infinity, 0, 5);
    jg.A_Line(NaN, 0, 1, 1);
    jg.A_Arc(0, 0, 5, 0, Infinity, 1, 0);
    jg.A_Solid2(0, 0, NegInfinity, 1);
    jg.A_Point(NaN, NaN);
    Refused := False;
    try
      jg.A_Mjs(0, NaN, 1, 1, 1);
    except
      on e: EM428Error do Refused := e.Status = M428_E_ARGUMENT;
    end;
    Check(Refused, 'a text size NaN is refused with M428_E_ARGUMENT');
    jg.SaveAnswer(ParamText(1));
    Counts := jg.Replayed;
    Check(Counts.not_finite = 6, Format('the six entities that are not finite are left out ' +
      '(counted: %d)', [Counts.not_finite]));
  finally
    jg.Free;
  end;
  Check(GetExceptionMask = Before, 'the program''s exception mask is as it was');
  Zero := 0;
  Refused := False;
  try
    Q := 1 / Zero;
    WriteLn(Q);
  except
    on EZeroDivide do Refused := True;
    on EInvalidOp do Refused := True;  // some targets report 1/0 so
  end;
  Check(Refused, 'a division by zero of the program still raises its exception');
  WriteLn(5 - Failed, ' passed, ', Failed, ' failed');
  if Failed > 0 then
    ExitCode := 1;
end.
