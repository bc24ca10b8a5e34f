// The .NET binding's tests, run under Mono against the Linux library
// (tests/dotnet/test_binding.py builds and runs them):
//
//   BindingTests.exe SAMPLES GENERATED SCRATCH
//       every case below; SAMPLES: the samples folder, GENERATED: a drawing
//       of every kind (genexchange), SCRATCH: an empty folder to write in
//   BindingTests.exe --expect-mismatch TEXT
//       the library beside the binding must be refused, twice, with a
//       LibraryMismatchException whose message holds TEXT
using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using System.Text;
using System.Threading;
using M428;

static class BindingTests
{
    static string samples, generated, scratch;
    static int failures;

    // --- the runner --------------------------------------------------------

    sealed class Failure : Exception
    {
        public Failure(string message) : base(message) { }
    }

    static void True(bool condition, string what)
    {
        if (!condition) throw new Failure(what);
    }

    static void Eq<T>(T expected, T actual, string what)
    {
        if (!EqualityComparer<T>.Default.Equals(expected, actual))
            throw new Failure(string.Format("{0}: expected {1}, got {2}", what, expected, actual));
    }

    static void Run(string name, Action test)
    {
        try
        {
            test();
            Console.WriteLine("ok    " + name);
        }
        catch (Exception e)
        {
            ++failures;
            Console.WriteLine("FAIL  " + name + ": " + (e is Failure ? e.Message : e.ToString()));
        }
    }

    static string Sample(string rel) { return Path.Combine(samples, rel); }

    // A fresh copy of a sample in the scratch folder.
    static string Copy(string rel, string name)
    {
        string to = Path.Combine(scratch, name);
        File.Copy(Sample(rel), to, true);
        return to;
    }

    static Exchange Parsed(params string[] lines)
    {
        Exchange ex = new Exchange();
        foreach (string l in lines) ex.ParseLine(l);
        return ex;
    }

    // --- statuses and exceptions ---------------------------------------------

    // One call that must fail: the exception's type, the built-in type a
    // .NET author catches, its status and a part of its message.
    sealed class ErrorCase
    {
        public string Name;
        public Action<Exchange> Call;
        public Type Type, BuiltIn;
        public Status Status;
        public string Message;
    }

    static void ErrorsCarryStatusAndReason()
    {
        string missing = Path.Combine(scratch, "no such file.txt");
        string badBytes = Path.Combine(scratch, "bad.txt");
        File.WriteAllBytes(badBytes, new byte[] { 0x61, 0x0D, 0x0A, 0x81, 0x20 });
        ErrorCase[] cases = {
            new ErrorCase { Name = "positions outside what is held",
                Call = ex => ex.Read<Line>(Kind.Line, 2, 5),
                Type = typeof(RangeException), BuiltIn = typeof(ArgumentOutOfRangeException),
                Status = Status.Range, Message = "Read(Line): first 2 and count 5 lie outside the 2 held" },
            new ErrorCase { Name = "a record of another kind",
                Call = ex => ex.Read<Line>(Kind.Circle),
                Type = typeof(InvalidArgumentException), BuiltIn = typeof(ArgumentException),
                Status = Status.Argument, Message = "Line records where entities of kind Circle need Circle" },
            new ErrorCase { Name = "writing records of another kind",
                Call = ex => ex.Write(Kind.SolidO, new SolidArc[1]),
                Type = typeof(InvalidArgumentException), BuiltIn = typeof(ArgumentException),
                Status = Status.Argument, Message = "SolidArc records where entities of kind SolidO need SolidRing" },
            new ErrorCase { Name = "strings of a kind without strings (the library refuses)",
                Call = ex => ex.Strings(Kind.Line),
                Type = typeof(InvalidArgumentException), BuiltIn = typeof(ArgumentException),
                Status = Status.Argument, Message = "Strings(Line): kind 1 has no string 0" },
            new ErrorCase { Name = "an unknown kind",
                Call = ex => ex.Count((Kind)16),
                Type = typeof(InvalidArgumentException), BuiltIn = typeof(ArgumentException),
                Status = Status.Argument, Message = "unknown kind 16" },
            new ErrorCase { Name = "a text without a UTF-8 form",
                Call = ex => ex.Send("a\uD800b"),
                Type = typeof(BadTextException), BuiltIn = typeof(ArgumentException),
                Status = Status.BadText, Message = "lone surrogate (U+D800 at index 1)" },
            new ErrorCase { Name = "a missing file",
                Call = ex => ex.Load(missing),
                Type = typeof(LoadException), BuiltIn = typeof(IOException),
                Status = Status.Load, Message = "cannot read " + missing + ": " },
            new ErrorCase { Name = "bytes that do not decode",
                Call = ex => ex.Load(badBytes),
                Type = typeof(LoadException), BuiltIn = typeof(IOException),
                Status = Status.Load, Message = "offset 3" },
            new ErrorCase { Name = "a save into a folder that is not there",
                Call = ex => ex.Save(Path.Combine(missing, "answer.txt")),
                Type = typeof(SaveException), BuiltIn = typeof(IOException),
                Status = Status.Save, Message = "cannot save " + Path.Combine(missing, "answer.txt") + ": " },
            new ErrorCase { Name = "a null path",
                Call = ex => ex.Load(null),
                Type = typeof(ArgumentNullException), BuiltIn = typeof(ArgumentException) },
        };
        foreach (ErrorCase c in cases)
        {
            using (Exchange ex = Parsed("0 0 1 0", "1 1 2 2", "ci 0 0 5"))
            {
                Exception got = null;
                try { c.Call(ex); } catch (Exception e) { got = e; }
                True(got != null, c.Name + ": nothing was thrown");
                Eq(c.Type, got.GetType(), c.Name + ": exception type");
                True(c.BuiltIn.IsInstanceOfType(got), c.Name + ": not a " + c.BuiltIn.Name);
                if (c.Message != null)
                {
                    IExchangeException e = got as IExchangeException;
                    True(e != null, c.Name + ": carries no status");
                    Eq(c.Status, e.Status, c.Name + ": status");
                    True(got.Message.Contains(c.Message),
                         c.Name + ": message '" + got.Message + "' lacks '" + c.Message + "'");
                }
            }
        }
    }

    static void LoadAndSaveResultsSayWhy()
    {
        using (Exchange ex = new Exchange())
        {
            string bad = Path.Combine(scratch, "bad.txt");
            File.WriteAllBytes(bad, new byte[] { 0x61, 0x0D, 0x0A, 0x81, 0x20 });
            try { ex.Load(bad); throw new Failure("the undecodable file was read"); }
            catch (LoadException e)
            {
                Eq(LoadStatus.DecodeFailed, e.Result.Status, "load status");
                Eq(3L, e.Result.ErrorOffset, "offset of the bad byte");
                True(e.Result.Reason.Length > 0, "no reason");
                Eq(LoadStatus.DecodeFailed, ex.LastLoad.Status, "LastLoad");
            }
        }
        // A character the answer's code page cannot hold: written as "?" and
        // counted by default, refused (the file keeps its bytes) when asked.
        string file = Copy("JWC_TEMP.TXT", "replace.txt");
        byte[] before = File.ReadAllBytes(file);
        using (Exchange ex = Exchange.Open(file))
        {
            ex.SInit();
            ex.Send("hd");
            ex.AddText(0, 0, 0, 1, 0, "A\U0001F600");
            ex.SEntAll();
            ex.RefuseReplacement = true;
            try { ex.Save(file); throw new Failure("the answer was not refused"); }
            catch (SaveException e)
            {
                Eq(SaveStatus.Refused, e.Result.Status, "save status");
                Eq(0x1F600, e.Result.FirstReplaced, "the character named");
                True(e.Result.FirstReplacedLine > 1, "its line of the answer");
            }
            True(BytesEqual(before, File.ReadAllBytes(file)), "the refused save changed the file");
            ex.RefuseReplacement = false;
            SaveResult r = ex.Save(file);
            Eq(SaveStatus.Ok, r.Status, "save status");
            Eq(1L, r.Replaced, "characters written as ?");
        }
    }

    static bool BytesEqual(byte[] a, byte[] b)
    {
        if (a.Length != b.Length) return false;
        for (int i = 0; i < a.Length; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }

    // --- the handle -----------------------------------------------------------

    static void DisposedExchangeRefusesCalls()
    {
        Exchange ex = Exchange.Open(Sample("JWC_TEMP.TXT"));
        ex.Dispose();
        ex.Dispose();  // twice is harmless
        Action<Exchange>[] calls = {
            e => e.Count(), e => e.Lines(), e => e.SInit(), e => e.Save("x.txt"),
            e => { Header h = e.Header; }, e => e.AddLine(0, 0, 1, 1)
        };
        foreach (Action<Exchange> call in calls)
        {
            try { call(ex); throw new Failure("a disposed Exchange answered"); }
            catch (ObjectDisposedException) { }
        }
    }

    static void UndisposedExchangesAreFreedByTheCollector()
    {
        // Each holds the sample; the SafeHandle's finalizer frees what a
        // program forgot to dispose, without touching freed memory.
        for (int i = 0; i < 200; ++i) Exchange.Open(Sample("JWC_TEMP.TXT")).SInit();
        GC.Collect();
        GC.WaitForPendingFinalizers();
        using (Exchange ex = Exchange.Open(Sample("JWC_TEMP.TXT"))) Eq(7, ex.Count(Kind.Line), "lines");
    }

    // --- texts ----------------------------------------------------------------------

    static void JapaneseTextsRoundTrip()
    {
        using (Exchange ex = Exchange.Open(Sample("JWC_TEMP.TXT")))
        {
            Eq("C:\\設計\\図面\\1階 平面図", ex.ZumenFile, "file=");
            Eq("壁 外周", ex.LayerName(0, 1), "layer name");
            Eq("詳細図 A-1", ex.LayerGroupName(2), "layer group name");
            string[] texts = ex.Strings(Kind.Text);
            Eq("居間・食堂 LDK", texts[0], "text");
            Eq("寝室 \"6畳\"=約10㎡", texts[1], "text with quotes");
            Eq("ＭＳ ゴシック", ex.Texts()[0].Font, "font");
        }
        // Through a UTF-8 answer and a Japanese file name: a text beyond the
        // BMP (a surrogate pair in .NET) comes back as it went.
        const string text = "日本語の文字 𠀋 ①";
        string dir = Path.Combine(scratch, "図面 フォルダ");
        Directory.CreateDirectory(dir);
        string file = Path.Combine(dir, "答え.txt");
        File.Copy(Sample("utf8/JWC_TEMP.TXT"), file, true);
        using (Exchange ex = Exchange.Open(file))
        {
            Eq(FileEncoding.Utf8, ex.LastLoad.Encoding, "encoding");
            ex.SInit();
            ex.Send("hd");
            ex.AFont("ＭＳ 明朝");
            ex.AddText(0, 10, 20, 1, 0, text);
            ex.SEntAll();
            ex.Save(file);
        }
        using (Exchange ex = Exchange.Open(file))
        {
            TextEntity[] t = ex.Texts();
            Eq(text, t[t.Length - 1].Text, "the text read back");
            Eq("ＭＳ 明朝", t[t.Length - 1].Font, "the font read back");
            string[] changed = { "", "二\U0002000B" };
            ex.WriteStrings(Kind.Text, changed, StringField.Text, t.Length - 2);
            string[] back = ex.Strings(Kind.Text, StringField.Text, t.Length - 2, 2);
            for (int i = 0; i < 2; ++i) Eq(changed[i], back[i], "written string " + i);
        }
    }

    // --- bulk reads ------------------------------------------------------------------

    static void BulkReadsEqualPerRecordReads()
    {
        using (Exchange ex = Exchange.Open(generated))
        {
            EntNo[] index = ex.Index();
            int[] inIndex = new int[16];
            foreach (EntNo e in index) ++inIndex[(int)e.Kind];
            for (Kind k = Kind.Line; k <= Kind.SolidG; ++k)
            {
                Eq(inIndex[(int)k], ex.Count(k), "index entries of " + k);
                True(k == Kind.Block || ex.Count(k) > 0, "the drawing holds no " + k);
            }
            Same<Line>(ex, Kind.Line);
            Same<Circle>(ex, Kind.Circle);
            Same<Arc>(ex, Kind.Arc);
            Same<TextRecord>(ex, Kind.Text);
            Same<Point>(ex, Kind.Point);
            Same<Mark>(ex, Kind.Mark);
            Same<DimRecord>(ex, Kind.Dim);
            Same<BlockRecord>(ex, Kind.Block);
            Same<Solid2>(ex, Kind.Solid2);
            Same<Solid3>(ex, Kind.Solid3);
            Same<Solid4>(ex, Kind.Solid4);
            Same<SolidArc>(ex, Kind.SolidC);
            Same<SolidArc>(ex, Kind.SolidE);
            Same<SolidRing>(ex, Kind.SolidO);
            Same<SolidRing>(ex, Kind.SolidG);
            foreach (Kind k in new[] { Kind.Text, Kind.Dim })
            {
                string[] all = ex.Strings(k, StringField.Font);
                for (int i = 0; i < all.Length; ++i)
                    Eq(ex.Strings(k, StringField.Font, i, 1)[0], all[i], k + " font " + i);
            }
        }
        // Values that a wrong layout would scramble, from the sample.
        using (Exchange ex = Exchange.Open(Sample("JWC_TEMP.TXT")))
        {
            Line l = ex.Lines()[0];
            Eq(0.0, l.X1, "x1");
            Eq(-500.0, l.Y1, "y1");
            Eq(8500.0, l.Y2, "y2");
            Eq(5, l.Att.Ltp, "line type");
            Arc a = ex.Arcs()[1];
            Eq(0.5, a.He, "flatness ratio");
            Eq(30.0, a.Ka, "axis angle");
            DimRecord d = ex.Read<DimRecord>(Kind.Dim)[0];
            Eq(12000.0, d.Lin.X2, "dimension line");
            Eq(5500.0, d.Txt.X1, "dimension text");
            Header h = ex.Header;
            Eq(50.0, h.LgrpScale[2], "scale of layer group 2");
            Eq(841.0, h.ZumenXsize, "sheet width");
            Eq(10.0, h.Mojisyu[9].Mw, "width of text type 10");
            Eq(5, h.Mojisyu[9].Mc, "colour of text type 10");
            Eq(255, h.Rgb[1], "hrgb 2");
            IPoint[] p = ex.IndicatedPoints();
            Eq(1, p[1].Flg, "point 2 given");
            Eq(2, p[1].Sta, "point 2 suffix");
            Eq(12000.0, p[1].X, "point 2 x");
            Eq(0, p[2].Flg, "point 3 given");
        }
    }

    // Kind k read whole equals k read one record at a time.
    static void Same<T>(Exchange ex, Kind k) where T : struct
    {
        T[] all = ex.Read<T>(k);
        for (int i = 0; i < all.Length; ++i)
            True(all[i].Equals(ex.Read<T>(k, i, 1)[0]), k + " " + i + " differs when read alone");
    }

    // --- in-place writes --------------------------------------------------------------

    static void TextsMovedInPlaceKeepTheirPlace()
    {
        string file = Copy("JWC_TEMP.TXT", "move.txt");
        EntNo[] index;
        TextEntity[] before;
        using (Exchange ex = Exchange.Open(file))
        {
            index = ex.Index();
            before = ex.Texts();
            TextRecord[] texts = ex.Read<TextRecord>(Kind.Text);
            for (int i = 0; i < texts.Length; ++i) texts[i].X1 += 10;
            ex.Write(Kind.Text, texts);
            try { ex.Write(Kind.Text, texts, 1); throw new Failure("a write past the end"); }
            catch (RangeException) { }
            ex.SInit();
            ex.Send("hd");
            ex.SEntAll();
            ex.Save(file);
        }
        using (Exchange ex = Exchange.Open(file))
        {
            EntNo[] after = ex.Index();
            TextEntity[] moved = ex.Texts();
            Eq(before.Length, moved.Length, "texts");
            for (int i = 0; i < moved.Length; ++i)
            {
                // (A text of a type of the header takes its size from the
                // header, which an answer does not carry: sizes may differ.)
                TextRecord was = before[i].Record, now = moved[i].Record;
                Eq(was.X1 + 10, now.X1, "text " + i + ": x1");
                True(was.Y1 == now.Y1 && was.X2 == now.X2 && was.Y2 == now.Y2 && was.No == now.No &&
                     was.Cn == now.Cn && was.Att.Equals(now.Att), "text " + i + " changed otherwise");
                Eq(before[i].Text, moved[i].Text, "text " + i);
            }
            // The texts stand where they stood among the other entities (the
            // answer leaves out the block, and the arc solid of a bad code).
            int t = 0;
            foreach (EntNo e in after)
                if (e.Kind == Kind.Text) ++t;
            Eq(moved.Length, t, "texts in the index");
            Eq(PositionsOf(index, Kind.Text, Kind.Block, Kind.SolidC),
               PositionsOf(after, Kind.Text, Kind.Block, Kind.SolidC), "the texts' places");
        }
    }

    // Where the entries of kind stand, counting only the entries of the
    // kinds every answer carries back.
    static string PositionsOf(EntNo[] index, Kind kind, Kind left1, Kind left2)
    {
        StringBuilder s = new StringBuilder();
        int n = 0;
        foreach (EntNo e in index)
        {
            if (e.Kind == left1 || e.Kind == left2 || e.Kind == Kind.Removed) continue;
            if (e.Kind == kind) s.Append(n).Append(' ');
            ++n;
        }
        return s.ToString();
    }

    static void ConversionAndReplayCounts()
    {
        // (The conversion written over the bulk calls is LineToSolid.exe,
        // compared with line2solid by dotnet_line2solid.)
        using (Exchange ex = Exchange.Open(Sample("JWC_TEMP.TXT")))
        {
            ex.SInit();
            ex.Send("hd");
            ex.LinesToSolids();
            Eq(0, ex.Count(Kind.Line), "lines left");
            Eq(1 + 7, ex.Count(Kind.Solid2), "two-point solids");
            ex.SEntAll();
            ReplayCounts c = ex.ReplayCounts;
            Eq(22, c.Written, "entities written");
            Eq(1, c.Blocks, "blocks not written");
            Eq(1, c.BadCode, "arc solids of a bad code not written");
            Eq(2, c.NotWritten, "not written");
            byte[] answer = ex.AnswerBytes();
            Eq(ex.AnswerLines, Encoding.ASCII.GetString(answer).Split('\n').Length - 1, "answer lines");
            Eq("hd\r\n", Encoding.ASCII.GetString(answer, 0, 4), "the answer's first line");
        }
        // Overrides: every entity in layer group 3.
        using (Exchange ex = Parsed("lg1", "ly2", "0 0 1 1"))
        {
            ex.SInit();
            ex.SEntAll(new ReplayOptions { Lgrp = 3 });
            Eq("lg3\r\nly2\r\n", Encoding.ASCII.GetString(ex.AnswerBytes()).Substring(0, 10),
               "the answer's start");
        }
    }

    // --- the answer's protocol ---------------------------------------------------------

    static void SlipsInTheAnswersOrderAreSavedAndTold()
    {
        string file = Path.Combine(scratch, "order.txt");
        using (Exchange ex = Parsed("lg0", "ly0", "lc1", "lt1", "0 0 1 1", "ci 0 0 5"))
        {
            // "hd" alone: the host would delete the whole selection.
            ex.Send("hd");
            Eq("nothing-back", ex.AnswerWarnings[0].Name, "the warning before the save");
            SaveResult r = ex.Save(file);
            True(r.Ok && r.Warnings.Length == 1, "saved, with one warning");
            Eq("nothing-back", r.Warnings[0].Name, "its name");
            True(r.Warnings[0].Text.Contains("deletes the whole selection"), "its sentence");
            Eq("hd\r\n", File.ReadAllText(file), "what was saved");
            // The one call refuses an answer that holds lines already ...
            try { ex.SaveAnswer(file); throw new Failure("an answer begun by hand was taken"); }
            catch (InvalidArgumentException e) { True(e.Message.Contains("already holds"), e.Message); }
            // ... and on an empty one writes the whole answer, without a word.
            ex.Stop();
            r = ex.SaveAnswer(file);
            Eq(0, r.Warnings.Length, "warnings of the one call");
            True(File.ReadAllText(file).StartsWith("hd\r\nlg0\r\n"), "the one call's answer");
        }
    }

    static void OneEntityLeavesTheOthersKeepTheirPlace()
    {
        using (Exchange ex = Parsed("0 0 1 1", "ci 0 0 5", "2 2 3 3"))
        {
            ex.RemoveEntity(1);
            EntNo[] index = ex.Index();
            True(index[0].Kind == Kind.Line && index[1].Kind == Kind.Removed &&
                 index[2].Kind == Kind.Line && index[2].No == 1, "the index after the removal");
            try { ex.RemoveEntity(3); throw new Failure("a position past the index"); }
            catch (RangeException e) { True(e.Message.Contains("outside the entity index"), e.Message); }
        }
    }

    static void TextsWithLineEndsAndSizesThatAreNoNumbersAreRefused()
    {
        using (Exchange ex = Parsed("ch 0 0 1 0 \"A"))
        {
            foreach (string t in new[] { "a\nb", "a\rb", "a\0b" })
            {
                try { ex.Send(t); throw new Failure("a text with a line end was taken"); }
                catch (BadTextException e)
                {
                    Eq(Status.BadText, e.Status, "status");
                    True(e.Message.Contains("would end a line of the answer"), e.Message);
                }
                try { ex.AddText(0, 0, 0, 1, 0, t); throw new Failure("a text added with a line end"); }
                catch (BadTextException) { }
            }
            TextRecord[] texts = ex.Read<TextRecord>(Kind.Text);
            texts[0].Mw = double.NaN;
            try { ex.Write(Kind.Text, texts); throw new Failure("a text size of NaN was written"); }
            catch (InvalidArgumentException e) { True(e.Message.Contains("finite"), e.Message); }
            Eq(1, ex.Count(Kind.Text), "texts");
            Eq(0, ex.AnswerLines, "answer lines");
        }
    }

    static void OneExchangeFromTwoThreads()
    {
        using (Exchange ex = new Exchange())
        {
            Exception failed = null;
            ThreadStart add = delegate {
                try
                {
                    for (int i = 0; i < 2000; ++i)
                    {
                        ex.AddLine(0, i, 1, i);
                        ex.Count(Kind.Line);
                    }
                }
                catch (Exception e) { failed = e; }
            };
            Thread a = new Thread(add), b = new Thread(add);
            a.Start();
            b.Start();
            a.Join();
            b.Join();
            True(failed == null, "a call failed: " + failed);
            Eq(4000, ex.Count(Kind.Line), "lines added from two threads");
        }
        // Disposed while another thread saves: the save ends whole first, or
        // finds the Exchange disposed; never a crash, never half an answer.
        string file = Path.Combine(scratch, "threads.txt");
        Exchange big = new Exchange();
        for (int i = 0; i < 50000; ++i) big.AddLine(0, i, 1, i);
        object outcome = null;
        ThreadStart save = delegate {
            try { outcome = big.SaveAnswer(file); }
            catch (ObjectDisposedException e) { outcome = e; }
        };
        Thread saver = new Thread(save);
        saver.Start();
        big.Dispose();
        saver.Join();
        SaveResult r = outcome as SaveResult;
        if (r != null)
            True(r.Ok && File.ReadAllText(file).StartsWith("hd\r\n"), "the save ended whole");
        else
            True(outcome is ObjectDisposedException && !File.Exists(file), "outcome: " + outcome);
    }

    static void VersionsAgree()
    {
        Version assembly = typeof(Exchange).Assembly.GetName().Version;
        Version library = Library.Version;
        Eq(Library.Major, library.Major, "major version");
        Eq(new Version(library.Major, library.Minor, library.Build, 0), assembly,
           "the binding's version");
        Eq("range outside what is held", Library.StatusText(Status.Range), "status text");
    }

    // --- a library that does not match ------------------------------------------------

    static int ExpectMismatch(string text)
    {
        for (int attempt = 1; attempt <= 2; ++attempt)
        {
            try
            {
                new Exchange().Dispose();
                Console.WriteLine("FAIL  the library was accepted (attempt " + attempt + ")");
                return 1;
            }
            catch (LibraryMismatchException e)
            {
                if (!e.Message.Contains(text))
                {
                    Console.WriteLine("FAIL  message '" + e.Message + "' lacks '" + text + "'");
                    return 1;
                }
                if (attempt == 2) Console.WriteLine("ok    refused: " + e.Message);
            }
        }
        return 0;
    }

    // A program built for any CPU keeps both DLLs, each in the folder of
    // its process's kind; this process (Mono's, 64-bit) takes x64. The
    // binding is built for any CPU, so it runs in either process.
    static void TheDllOfTheProcesssKindIsTaken()
    {
        string here = Path.Combine("tool", "folder");
        Eq(Path.Combine(here, "x64"), Library.BitnessFolder(here, 8), "64-bit process");
        Eq(Path.Combine(here, "x86"), Library.BitnessFolder(here, 4), "32-bit process");
        PortableExecutableKinds kinds;
        ImageFileMachine machine;
        typeof(Library).Assembly.ManifestModule.GetPEKind(out kinds, out machine);
        Eq(PortableExecutableKinds.ILOnly, kinds, "M428.Exchange.dll's kind (any CPU)");
    }

    static int Main(string[] args)
    {
        if (args.Length == 2 && args[0] == "--expect-mismatch") return ExpectMismatch(args[1]);
        if (args.Length != 3)
        {
            Console.Error.WriteLine("usage: BindingTests.exe SAMPLES GENERATED SCRATCH");
            return 2;
        }
        samples = args[0];
        generated = args[1];
        scratch = args[2];
        Run("errors carry their status and reason", ErrorsCarryStatusAndReason);
        Run("load and save results say why", LoadAndSaveResultsSayWhy);
        Run("a disposed Exchange refuses calls", DisposedExchangeRefusesCalls);
        Run("undisposed Exchanges are freed by the collector", UndisposedExchangesAreFreedByTheCollector);
        Run("Japanese texts round trip", JapaneseTextsRoundTrip);
        Run("bulk reads equal per-record reads", BulkReadsEqualPerRecordReads);
        Run("texts moved in place keep their place", TextsMovedInPlaceKeepTheirPlace);
        Run("conversion and replay counts", ConversionAndReplayCounts);
        Run("versions agree", VersionsAgree);
        Run("slips in the answer's order are saved and told", SlipsInTheAnswersOrderAreSavedAndTold);
        Run("one entity leaves, the others keep their place", OneEntityLeavesTheOthersKeepTheirPlace);
        Run("texts with line ends and sizes that are no numbers are refused",
            TextsWithLineEndsAndSizesThatAreNoNumbersAreRefused);
        Run("one Exchange from two threads", OneExchangeFromTwoThreads);
        Run("the DLL of the process's kind is taken", TheDllOfTheProcesssKindIsTaken);
        Console.WriteLine(failures == 0 ? "all passed" : failures + " failed");
        return failures == 0 ? 0 : 1;
    }
}
