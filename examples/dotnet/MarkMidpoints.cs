// MarkMidpoints: marks the middle of every selected line with a point.
// The CAD starts it with JWC_TEMP.TXT beside it; a FILE argument is for tests.
// Build: csc /platform:x64 /r:M428.Exchange.dll MarkMidpoints.cs (Mono: mcs -platform:x64 ...)
using System;
using System.IO;
using M428;

static class MarkMidpoints
{
    static int Main(string[] args)
    {
        string path = args.Length > 0 ? args[0]
            : Path.Combine(AppDomain.CurrentDomain.BaseDirectory, "JWC_TEMP.TXT");
        try
        {
            using (Exchange ex = Exchange.Open(path))
            {
                Line[] lines = ex.Lines();
                if (lines.Length == 0)
                {
                    Console.Error.WriteLine("no line selected: the drawing stays as it is");
                    return 1;
                }
                foreach (Line l in lines)
                    ex.AddPoint((l.X1 + l.X2) / 2, (l.Y1 + l.Y2) / 2, l.Att);
                // "hd", then every held entity, the points last: the whole answer, saved
                SaveResult r = ex.SaveAnswer(path);
                foreach (AnswerWarning w in r.Warnings)  // saved, but in an order that is a slip
                    Console.Error.WriteLine("warning: " + w.Text);
            }
        }
        catch (LoadException e) { Console.Error.WriteLine(e.Message); return 2; }  // nothing written
        catch (SaveException e) { Console.Error.WriteLine(e.Message); return 3; }  // file untouched
        return 0;
    }
}
