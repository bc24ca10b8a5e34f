// MoveTexts: moves every selected text DX to the right (default 10) and gives
// every selected entity back. Each text keeps its size, colour, font and its
// place among the entities; nothing else changes.
//   MoveTexts.exe [FILE] [DX]    (default: JWC_TEMP.TXT beside the program, 10)
// Build: csc /platform:x64 /r:M428.Exchange.dll MoveTexts.cs (Mono: mcs -platform:x64 ...)
using System;
using System.Globalization;
using System.IO;
using M428;

static class MoveTexts
{
    static int Main(string[] args)
    {
        string path = args.Length > 0 ? args[0]
            : Path.Combine(AppDomain.CurrentDomain.BaseDirectory, "JWC_TEMP.TXT");
        double dx = args.Length > 1 ? double.Parse(args[1], CultureInfo.InvariantCulture) : 10;
        try
        {
            using (Exchange ex = Exchange.Open(path))
            {
                TextRecord[] texts = ex.Read<TextRecord>(Kind.Text);  // every held text, in one copy
                for (int i = 0; i < texts.Length; ++i)
                    texts[i].X1 += dx;
                ex.Write(Kind.Text, texts);  // back in place, settings and order kept

                // "hd", then everything back, the texts moved; atomic: on
                // failure the file keeps the host's bytes
                SaveResult r = ex.SaveAnswer(path);
                foreach (AnswerWarning w in r.Warnings)  // saved, but in an order that is a slip
                    Console.Error.WriteLine("MoveTexts: warning: " + w.Text);
                Console.WriteLine(texts.Length + " texts moved");
            }
        }
        catch (LoadException e) { Console.Error.WriteLine("MoveTexts: " + e.Message); return 2; }
        catch (SaveException e) { Console.Error.WriteLine("MoveTexts: " + e.Message); return 3; }
        return 0;
    }
}
