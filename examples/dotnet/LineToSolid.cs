// LineToSolid: the line-to-solid conversion as an external tool in C#, over
// the M428.Exchange binding. Its answers are byte for byte those of the
// line2solid program:
//
//   LineToSolid.exe [-o OUT] [FILE]
//
// Every held line becomes a two-point line solid with the same end points,
// layer group, layer, colour and width, the solid line type (1), no
// attribute bits and colour 0, after every other entity; the answer ("hd",
// then every held entity) is written over FILE (default: JWC_TEMP.TXT in
// the current folder), or to OUT.
//
// Exit status: 0 the answer was written; 1 FILE holds no line (nothing is
// written); 2 bad arguments, FILE could not be read, or the exchange library
// could not be loaded (nothing is written); 3 the answer could not be saved
// (the target keeps its bytes). Unlike line2solid it reads no standard
// input: FILE "-" is a file of that name.
//
// Build: mcs -platform:x64 -r:M428.Exchange.dll LineToSolid.cs
// (bindings/dotnet/build.sh builds both).
using System;
using M428;

static class LineToSolid
{
    // The tool's message when the file holds no line.
    const string NoLinesMessage = "線は選択されていませんので何もせず終了します";

    const int Converted = 0, NoLines = 1, BadInput = 2, SaveFailed = 3;

    const string Usage =
        "Usage: LineToSolid.exe [-o OUT] [FILE]\n" +
        "Turns every line of the exchange file FILE (default JWC_TEMP.TXT) into a\n" +
        "two-point line solid and writes the answer for the host over FILE, or to OUT.";

    static int Fail(int status, string message)
    {
        Console.Error.WriteLine("LineToSolid: " + message);
        return status;
    }

    // Turns the held lines into two-point solids after every other entity.
    static void Convert(Exchange ex)
    {
        Line[] lines = ex.Lines();  // every held line, in one array
        Solid2[] solids = new Solid2[lines.Length];
        for (int i = 0; i < lines.Length; ++i)
        {
            solids[i].Att = lines[i].Att;
            solids[i].Att.Ltp = 1;   // the solid line type
            solids[i].Att.Attr = 0;  // the line's attribute bits are dropped
            solids[i].Color = 0;
            solids[i].X1 = lines[i].X1;
            solids[i].Y1 = lines[i].Y1;
            solids[i].X2 = lines[i].X2;
            solids[i].Y2 = lines[i].Y2;
        }
        ex.RemoveKind(Kind.Line);
        ex.AppendSolid2s(solids);
    }

    static int Main(string[] args)
    {
        string file = null, output = null;
        for (int i = 0; i < args.Length; ++i)
        {
            string a = args[i];
            if (a == "-h" || a == "--help")
            {
                Console.WriteLine(Usage);
                return Converted;
            }
            if (a == "-o" || a == "--output")
            {
                if (++i >= args.Length) return Fail(BadInput, "option '" + a + "' needs a file name");
                output = args[i];
            }
            else if (a.StartsWith("-") && a.Length > 1)
                return Fail(BadInput, "unknown option '" + a + "'");
            else if (file != null)
                return Fail(BadInput, "more than one FILE given");
            else
                file = a;
        }
        file = file ?? "JWC_TEMP.TXT";
        if (file.Length == 0 || output == "") return Fail(BadInput, "the file name is empty");

        Exchange ex;
        try
        {
            ex = Exchange.Open(file);
        }
        catch (LoadException e)  // e.Result: status, encoding, byte offset, reason
        {
            return Fail(BadInput, e.Message + ". Nothing was written.");
        }
        catch (DllNotFoundException e)  // the exchange library is not beside the program
        {
            return Fail(BadInput, e.Message);
        }
        catch (LibraryMismatchException e)  // ... or is not the one the binding was built for
        {
            return Fail(BadInput, e.Message);
        }
        using (ex)
        {
            // The answer never changes a text: a character its encoding
            // cannot hold refuses the save instead of becoming "?".
            ex.RefuseReplacement = true;
            if (ex.Count(Kind.Line) == 0) return Fail(NoLines, NoLinesMessage);
            try
            {
                Convert(ex);
                // "hd" (the host drops what it handed over), then everything
                // back, the solids last, written while it is made
                SaveResult r = ex.SaveAnswer(output ?? file);
                foreach (AnswerWarning w in r.Warnings)
                    Console.Error.WriteLine("LineToSolid: warning: " + w.Text);
            }
            catch (SaveException e)
            {
                SaveResult r = e.Result;
                if (r.Status == SaveStatus.Refused)
                    return Fail(SaveFailed, string.Format(
                        "refused to write the answer for {0}: the character U+{1:X4} of a text " +
                        "(line {2} of the answer) has no code in the answer's encoding and would " +
                        "become \"?\".", file, r.FirstReplaced, r.FirstReplacedLine));
                return Fail(SaveFailed, e.Message + ". The file keeps its previous bytes.");
            }
            catch (OutOfMemoryException e)
            {
                return Fail(SaveFailed, e.Message + ". The file keeps its previous bytes.");
            }
        }
        return Converted;
    }
}
