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
                ex.SInit();     // the written attributes start afresh
                ex.Send("hd");  // the host drops what it handed over ...
                foreach (Line l in lines)
                    ex.AddPoint((l.X1 + l.X2) / 2, (l.Y1 + l.Y2) / 2, l.Att);
                ex.SEntAll();   // ... and gets it all back, the points last
                ex.Save(path);
            }
        }
        catch (LoadException e) { Console.Error.WriteLine(e.Message); return 2; }  // nothing written
        catch (SaveException e) { Console.Error.WriteLine(e.Message); return 3; }  // file untouched
        return 0;
    }
}
