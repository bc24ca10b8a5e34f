// M428.Exchange: the m428 exchange library for C# and Visual Basic.
//
// The idiomatic layer over the C interface of m428_exchange.h: open the
// exchange file JWC_TEMP.TXT that the CAD host writes for an external tool,
// read what it holds in bulk into arrays of plain structs, change it, add
// entities, write the answer and save it. The records and the P/Invoke
// declarations are generated from the header (M428.Exchange.Native.cs).
//
//   using (Exchange ex = Exchange.Open("JWC_TEMP.TXT")) {
//       foreach (Line l in ex.Lines()) ex.AddCircle(l.X1, l.Y1, 5.0, l.Att);
//       ex.SaveAnswer("JWC_TEMP.TXT");       // "hd", every held entity, saved
//   }
//
// The names are those of the C interface and of the Python package in
// PascalCase (m428_s_ent_all: SEntAll, m428_add_circle: AddCircle, the
// record field x1: X1); the header is the manual for what each one does.
// Positions count from 0. An Exchange may be used from several threads:
// the library takes their calls one at a time, and the SafeHandle keeps the
// handle alive while a call runs (Dispose waits for it).
//
// Finding the native library. Every function is imported from
// "m428_exchange", in the platform's own convention
// (CallingConvention.Winapi: stdcall in a 32-bit Windows process, the one
// convention of 64-bit Windows, cdecl elsewhere):
//   - Windows: m428_exchange.dll, the 32-bit or the 64-bit one as the
//     process is (this assembly is built for any CPU). A program built for
//     x86 or x64 has the DLL of its kind beside it; a program built for
//     any CPU may have both, in the folders x86\ and x64\ beside this
//     assembly, and the one of the process's kind is loaded from there.
//   - Linux with Mono: M428.Exchange.dll.config, beside this assembly, maps
//     the name to the library's soname libm428_exchange.so.3 (Mono's
//     dllmap). Mono looks for it beside this assembly first, then where the
//     dynamic loader finds any library: LD_LIBRARY_PATH, or the system's
//     folders after cmake --install (run ldconfig for /usr/local/lib).
//   - Linux with .NET (Core) 3 and later, which reads no dllmap: the name
//     resolves to libm428_exchange.so, the link that cmake --install puts
//     beside libm428_exchange.so.3.
// On first use the library's major version and the size of every record
// are compared with this file's declarations; a library they do not match
// is refused with a LibraryMismatchException that says which.
//
// Texts cross as UTF-8, converted here, never by the marshaller (which
// would use the system's ANSI code page): a string that has no UTF-8 form
// (a lone surrogate) is refused with a BadTextException, never altered.
// Failures throw the exception a .NET author expects, each carrying the
// library's Status (IExchangeException): RangeException is an
// ArgumentOutOfRangeException, InvalidArgumentException and
// BadTextException ArgumentExceptions, NoMemoryException an
// OutOfMemoryException, LoadException and SaveException IOExceptions with
// the load's or save's result. A save whose answer's order is a likely slip
// says so in its result's Warnings.
using System;
using System.IO;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Text;

[assembly: CLSCompliant(true)]
[assembly: AssemblyTitle("M428.Exchange")]
[assembly: AssemblyDescription("The m428 exchange library (JWC_TEMP.TXT) for .NET")]

namespace M428
{
    // ------------------------------------------------------------------------
    // Codes

    /// <summary>What a call of the C interface returned (m428_status).</summary>
    public enum Status
    {
        Ok = Native.M428_OK,
        Argument = Native.M428_E_ARGUMENT,  // a value out of range, an unknown kind, a record of another kind
        Range = Native.M428_E_RANGE,  // first/count outside what is held
        BadText = Native.M428_E_BAD_TEXT,  // a text that is not UTF-8, or holds a NUL, CR or LF
        NoMemory = Native.M428_E_NO_MEMORY,  // out of memory
        Load = Native.M428_E_LOAD,  // the file could not be read
        Save = Native.M428_E_SAVE,  // the answer was not saved
        Small = Native.M428_E_SMALL,  // a buffer too small (the binding sizes its own)
        Internal = Native.M428_E_INTERNAL,  // an unexpected failure inside the library
        Handle = Native.M428_E_HANDLE  // the handle is not live (the Exchange was disposed)
    }

    /// <summary>Entity kinds: the code of an index entry.</summary>
    public enum Kind
    {
        Removed = Native.M428_KIND_REMOVED,  // an index entry whose entity left (skipped everywhere)
        Line = Native.M428_KIND_LINE,
        Circle = Native.M428_KIND_CIRCLE,
        Arc = Native.M428_KIND_ARC,
        Text = Native.M428_KIND_TEXT,
        Point = Native.M428_KIND_POINT,
        Mark = Native.M428_KIND_MARK,
        Dim = Native.M428_KIND_DIM,  // dimension
        Block = Native.M428_KIND_BLOCK,  // block reference: read, never written back
        Solid2 = Native.M428_KIND_SOLID2,  // "sl" with two points: a line solid
        Solid3 = Native.M428_KIND_SOLID3,
        Solid4 = Native.M428_KIND_SOLID4,
        SolidC = Native.M428_KIND_SOLIDC,  // arc solid "sc"
        SolidE = Native.M428_KIND_SOLIDE,  // arc solid "se"
        SolidO = Native.M428_KIND_SOLIDO,  // ring solid "so"
        SolidG = Native.M428_KIND_SOLIDG  // ring solid "sg"
    }

    /// <summary>The encoding of the file read (and so of the answer).</summary>
    public enum FileEncoding
    {
        Ansi = 0,     // no byte-order mark: CP932 (the system's code page on Windows)
        Utf8 = 1,
        Utf16LE = 2,
        Utf16BE = 3
    }

    public enum LoadStatus
    {
        Ok = 0,
        NotFound = 1,
        OpenFailed = 2,
        ReadFailed = 3,
        DecodeFailed = 4,  // see LoadResult.ErrorOffset
        TooLarge = 5,
        NoMemory = 6,
        NotTried = 7       // refused before the file was tried (a bad path)
    }

    public enum SaveStatus
    {
        Ok = 0,
        Failed = 1,    // not written (the system's reason, or an incomplete answer)
        Refused = 2,   // a character of a text would have become "?"
        NotTried = 3   // refused before anything was written (a bad path)
    }

    /// <summary>Which string of a text, dimension or block.</summary>
    public enum StringField
    {
        Text = 0,  // the text (dimensions: their text; blocks: the name)
        Font = 1   // the font name (texts and dimensions)
    }

    // ------------------------------------------------------------------------
    // Records: laid out as in the header, they are generated with it
    // (M428.Exchange.Native.cs: Attributes, EntNo, Line, Circle, Arc,
    // TextRecord, Point, Mark, DimRecord, BlockRecord, Solid2, Solid3, Solid4,
    // SolidArc, SolidRing, IPoint, Mojisyu, Header, Current, ReplayCounts).
    // They are blittable: arrays of them go to the library as they are.

    public partial struct ReplayCounts
    {
        /// <summary>Every held entity the replays did not write, whatever the reason.</summary>
        public int NotWritten
        {
            get { return Degenerate + NotFinite + BadCode + BlankText + Blocks + NotHeld; }
        }
    }

    // ------------------------------------------------------------------------
    // Held entities with their strings, and the results of loads and saves

    /// <summary>A held text: its record and its two strings.</summary>
    public sealed class TextEntity
    {
        public TextRecord Record;
        public string Text;
        public string Font;
    }

    /// <summary>A held dimension: its record (line and text) and its text's strings.</summary>
    public sealed class DimEntity
    {
        public DimRecord Record;
        public string Text;
        public string Font;
    }

    /// <summary>A held block reference (read, never written back).</summary>
    public sealed class BlockEntity
    {
        public BlockRecord Record;
        public string Name;
    }

    /// <summary>What a load found.</summary>
    public sealed class LoadResult
    {
        public LoadStatus Status { get; internal set; }
        public FileEncoding Encoding { get; internal set; }
        public long Bytes { get; internal set; }
        public long ErrorOffset { get; internal set; }  // DecodeFailed: offset of the first bad byte
        public string Reason { get; internal set; }     // one sentence for a user
        public bool Ok { get { return Status == LoadStatus.Ok; } }
    }

    /// <summary>How a save ended.</summary>
    public sealed class SaveResult
    {
        public SaveStatus Status { get; internal set; }
        public string Reason { get; internal set; }
        // Characters of the answer that its encoding cannot hold: how many,
        // the first one (a code point) and its line of the answer (from 1).
        public long Replaced { get; internal set; }
        public int FirstReplaced { get; internal set; }
        public long FirstReplacedLine { get; internal set; }
        // The warnings of the answer's order: it was saved, but its order is
        // one that usually is a slip (none: an empty array).
        public AnswerWarning[] Warnings { get; internal set; }
        public bool Ok { get { return Status == SaveStatus.Ok; } }
    }

    /// <summary>A call order that saves an answer the host applies as it
    /// stands, but that usually is a slip ("hd" and nothing after it,
    /// entities twice, ...). Name: its short name ("nothing-back", ...);
    /// Text: what it means, in a sentence; Flag: its bit (M428_WARN_*).</summary>
    public sealed class AnswerWarning
    {
        public string Name { get; private set; }
        public string Text { get; private set; }
        public int Flag { get; private set; }
        public override string ToString() { return Name + ": " + Text; }

        // Every warning whose bit is set in bits.
        internal static AnswerWarning[] Of(uint bits)
        {
            System.Collections.Generic.List<AnswerWarning> all =
                new System.Collections.Generic.List<AnswerWarning>();
            for (int i = 0; i < 32; ++i)
            {
                uint bit = 1u << i;
                if ((bits & bit) == 0) continue;
                IntPtr name = Native.m428_warning_name(bit);
                if (name == IntPtr.Zero) continue;
                all.Add(new AnswerWarning {
                    Name = Utf8.FromNative(name), Text = Utf8.FromNative(Native.m428_warning_text(bit)),
                    Flag = (int)bit
                });
            }
            return all.ToArray();
        }
    }

    /// <summary>The overrides of a replay: each attribute left null keeps
    /// every entity's own.</summary>
    public sealed class ReplayOptions
    {
        public int? Lgrp { get; set; }     // 0..15
        public int? Lay { get; set; }      // 0..15
        public int? Col { get; set; }      // host code; 10 on solids: SolidRgb
        public int? Ltp { get; set; }
        public int? Wid { get; set; }
        public int? TextCol { get; set; }  // texts then take an explicit size
        public int? Cc { get; set; }       // the texts' "cc" digit 0..8
        public int SolidRgb { get; set; }  // the packed RGB value solids take when Col is 10
    }

    // ------------------------------------------------------------------------
    // Exceptions: the built-in kinds, each carrying the library's status

    /// <summary>Implemented by every exception that stands for a failed call.</summary>
    public interface IExchangeException
    {
        Status Status { get; }
    }

    /// <summary>An argument the library refused: an unknown kind, a record
    /// of another kind, a value out of range.</summary>
    public class InvalidArgumentException : ArgumentException, IExchangeException
    {
        public InvalidArgumentException(string message) : base(message) { }
        public Status Status { get { return Status.Argument; } }
    }

    /// <summary>Positions outside what is held.</summary>
    public class RangeException : ArgumentOutOfRangeException, IExchangeException
    {
        public RangeException(string message) : base(message, (Exception)null) { }
        public Status Status { get { return Status.Range; } }
    }

    /// <summary>A text that has no UTF-8 form (a string with a lone surrogate).</summary>
    public class BadTextException : ArgumentException, IExchangeException
    {
        public BadTextException(string message, Exception inner) : base(message, inner) { }
        public Status Status { get { return Status.BadText; } }
    }

    /// <summary>The library ran out of memory; nothing half-done was kept.</summary>
    public class NoMemoryException : OutOfMemoryException, IExchangeException
    {
        public NoMemoryException(string message) : base(message) { }
        public Status Status { get { return Status.NoMemory; } }
    }

    /// <summary>The file could not be read; Result says why.</summary>
    public class LoadException : IOException, IExchangeException
    {
        public LoadException(string message, LoadResult result) : base(message) { Result = result; }
        public Status Status { get { return Status.Load; } }
        public LoadResult Result { get; private set; }
    }

    /// <summary>The answer was not saved, and the file keeps its previous
    /// bytes; Result says why.</summary>
    public class SaveException : IOException, IExchangeException
    {
        public SaveException(string message, SaveResult result) : base(message) { Result = result; }
        public Status Status { get { return Status.Save; } }
        public SaveResult Result { get; private set; }
    }

    /// <summary>An unexpected failure inside the library.</summary>
    public class InternalException : InvalidOperationException, IExchangeException
    {
        public InternalException(string message, Status status) : base(message) { status_ = status; }
        readonly Status status_;
        public Status Status { get { return status_; } }
    }

    /// <summary>The native library is not the one this assembly was built
    /// for: another major version, or records of other sizes.</summary>
    public class LibraryMismatchException : InvalidOperationException
    {
        public LibraryMismatchException(string message, Exception inner) : base(message, inner) { }
    }

    // ------------------------------------------------------------------------
    // The library itself

    /// <summary>The loaded native library: its version, and the check that
    /// it matches this assembly.</summary>
    public static class Library
    {
        /// <summary>The major version of the C interface this assembly declares.</summary>
        public const int Major = Native.M428_EXCHANGE_VERSION_MAJOR;

        /// <summary>The record type of each kind: index 0 the index entry,
        /// 1..15 the kinds' records. The one table the bulk calls and the
        /// size check go by.</summary>
        internal static readonly Type[] RecordTypes = {
            typeof(EntNo), typeof(Line), typeof(Circle), typeof(Arc), typeof(TextRecord),
            typeof(Point), typeof(Mark), typeof(DimRecord), typeof(BlockRecord), typeof(Solid2),
            typeof(Solid3), typeof(Solid4), typeof(SolidArc), typeof(SolidArc), typeof(SolidRing),
            typeof(SolidRing)
        };

        static readonly object gate = new object();
        static bool loaded;
        static Exception failure;

        /// <summary>The version of the loaded library.</summary>
        public static Version Version
        {
            get
            {
                EnsureLoaded();
                uint v = Native.m428_version();
                return new Version((int)(v >> 16), (int)((v >> 8) & 0xFF), (int)(v & 0xFF));
            }
        }

        /// <summary>A short English name of a status code.</summary>
        public static string StatusText(Status status)
        {
            EnsureLoaded();
            return Utf8.FromNative(Native.m428_status_text((int)status));
        }

        /// <summary>Loads the library and checks that it matches this
        /// assembly, once; every Exchange does it first.</summary>
        internal static void EnsureLoaded()
        {
            lock (gate)
            {
                if (!loaded)
                {
                    failure = Check();
                    loaded = true;
                }
            }
            if (failure is DllNotFoundException)
                throw new DllNotFoundException(failure.Message, failure.InnerException);
            if (failure != null)
                throw new LibraryMismatchException(failure.Message, failure.InnerException);
        }

        /// <summary>Where a program built for any CPU puts the native library
        /// of a process whose pointers take pointerSize bytes (IntPtr.Size):
        /// the folder x64 or x86 of assemblyFolder, the folder of
        /// M428.Exchange.dll. On Windows the binding loads it from there when
        /// it is there.</summary>
        public static string BitnessFolder(string assemblyFolder, int pointerSize)
        {
            return Path.Combine(assemblyFolder, pointerSize == 8 ? "x64" : "x86");
        }

        [DllImport("kernel32.dll", CharSet = CharSet.Unicode, SetLastError = true)]
        static extern IntPtr LoadLibraryW(string path);

        // On Windows, the DLL of the process's kind from x86\ or x64\ beside
        // this assembly, when it is there: loaded first, so that every import
        // of "m428_exchange" takes that module.
        static void LoadForBitness()
        {
            if (Environment.OSVersion.Platform != PlatformID.Win32NT)
                return;
            string here = Path.GetDirectoryName(typeof(Library).Assembly.Location);
            if (string.IsNullOrEmpty(here))
                return;
            string dll = Path.Combine(BitnessFolder(here, IntPtr.Size), "m428_exchange.dll");
            if (File.Exists(dll))
                LoadLibraryW(dll);
        }

        // The reason the library cannot be used, or null.
        static Exception Check()
        {
            uint version;
            try
            {
                LoadForBitness();
                version = Native.m428_version();
            }
            catch (BadImageFormatException e)
            {
                int bits = IntPtr.Size * 8;
                return new DllNotFoundException(string.Format(
                    "The m428_exchange.dll that was found is not for {0}-bit processes, and " +
                    "this process is {0}-bit: put the {0}-bit m428_exchange.dll (the SDK's " +
                    "win{1} zip) beside the program, or, for a program built for any CPU, " +
                    "both DLLs in the folders x86 and x64 beside M428.Exchange.dll.", bits,
                    bits == 64 ? "64" : "32"), e);
            }
            catch (DllNotFoundException e)
            {
                return new DllNotFoundException(
                    "The m428 exchange library was not found: put m428_exchange.dll beside the " +
                    "program (Windows), or, under Mono on Linux, libm428_exchange.so." +
                    Major + " and " +
                    "M428.Exchange.dll.config beside M428.Exchange.dll (or the library where " +
                    "the system finds libraries: LD_LIBRARY_PATH, or cmake --install and " +
                    "ldconfig).", e);
            }
            string loaded = Utf8.FromNative(Native.m428_version_string());
            if (version >> 16 != Major)
                return new LibraryMismatchException(string.Format(
                    "M428.Exchange.dll needs version {0} of the m428 exchange library, but " +
                    "version {1} was loaded: use the M428.Exchange.dll that came with that library.",
                    Major, loaded), null);
            for (int kind = 0; kind < RecordTypes.Length; ++kind)
            {
                int native;
                try
                {
                    native = Native.m428_record_size(kind);
                }
                catch (EntryPointNotFoundException e)
                {
                    return new LibraryMismatchException(
                        "The exchange library " + loaded + " that was loaded cannot tell its " +
                        "record sizes (it has no m428_record_size): it is older than " +
                        "M428.Exchange.dll; use a library of the same release.", e);
                }
                int own = Marshal.SizeOf(RecordTypes[kind]);
                if (own != native)
                    return new LibraryMismatchException(string.Format(
                        "M428.Exchange.dll does not match the exchange library {0} that was " +
                        "loaded: the record of kind {1} ({2}) is {3} bytes here and {4} bytes in " +
                        "the library. Use the M428.Exchange.dll that came with the library.",
                        loaded, (Kind)kind, RecordTypes[kind].FullName, own, native), null);
            }
            return null;
        }
    }

    // ------------------------------------------------------------------------
    // Texts: UTF-8 both ways, converted here

    internal static class Utf8
    {
        // Throws on a lone surrogate instead of writing U+FFFD for it.
        static readonly UTF8Encoding Strict = new UTF8Encoding(false, true);

        // A text handed to the library: its UTF-8 bytes (no NUL; the length
        // goes beside them).
        internal static byte[] In(string text, string what)
        {
            if (text == null) throw new ArgumentNullException(what);
            try
            {
                return Strict.GetBytes(text);
            }
            catch (EncoderFallbackException e)
            {
                throw new BadTextException(string.Format(
                    "{0}: the text holds a lone surrogate (U+{1:X4} at index {2}) and has no " +
                    "UTF-8 form; nothing was changed", what,
                    (int)(e.CharUnknown != '\0' ? e.CharUnknown : e.CharUnknownHigh), e.Index), e);
            }
        }

        internal static UIntPtr Len(byte[] bytes) { return new UIntPtr((ulong)bytes.Length); }

        // UTF-8 bytes up to the first NUL.
        internal static string FromBytes(byte[] bytes)
        {
            int n = Array.IndexOf(bytes, (byte)0);
            return Encoding.UTF8.GetString(bytes, 0, n < 0 ? bytes.Length : n);
        }

        // A static NUL-terminated UTF-8 text of the library.
        internal static string FromNative(IntPtr p)
        {
            if (p == IntPtr.Zero) return "";
            int n = 0;
            while (Marshal.ReadByte(p, n) != 0) ++n;
            byte[] bytes = new byte[n];
            Marshal.Copy(p, bytes, 0, n);
            return Encoding.UTF8.GetString(bytes);
        }
    }

    // ------------------------------------------------------------------------
    // The handle

    /// <summary>One m428_exchange handle, freed with m428_destroy.</summary>
    internal sealed class ExchangeHandle : SafeHandle
    {
        ExchangeHandle() : base(IntPtr.Zero, true) { }

        public override bool IsInvalid { get { return handle == IntPtr.Zero; } }

        protected override bool ReleaseHandle()
        {
            Native.m428_destroy(handle);
            return true;
        }
    }

    // ------------------------------------------------------------------------
    // Exchange

    /// <summary>One drawing's exchange data: what a file held, entities
    /// added in code, and the records of an answer.</summary>
    public sealed class Exchange : IDisposable
    {
        readonly ExchangeHandle h;
        bool refuseReplacement;

        /// <summary>A fresh, empty container.</summary>
        public Exchange()
        {
            Library.EnsureLoaded();
            h = Native.m428_create();
            if (h.IsInvalid) throw new NoMemoryException("m428_create: out of memory");
        }

        /// <summary>A new Exchange holding the file at path; LoadException
        /// when it cannot be read (its Result says why).</summary>
        public static Exchange Open(string path)
        {
            Exchange ex = new Exchange();
            try
            {
                ex.Load(path);
                return ex;
            }
            catch
            {
                ex.Dispose();
                throw;
            }
        }

        /// <summary>Frees what is held; the object cannot be used afterwards
        /// (twice is harmless).</summary>
        public void Dispose() { h.Dispose(); }

        /// <summary>The last load's result (null before the first).</summary>
        public LoadResult LastLoad { get; private set; }

        /// <summary>The last save's result (null before the first).</summary>
        public SaveResult LastSave { get; private set; }

        ExchangeHandle H
        {
            get
            {
                if (h.IsClosed) throw new ObjectDisposedException("Exchange");
                return h;
            }
        }

        // The size of one record as this binding declares it: what every
        // bulk call hands the library, which refuses any other.
        static UIntPtr Size(Type record) { return new UIntPtr((uint)Marshal.SizeOf(record)); }

        void Check(int status, string what)
        {
            if (status != (int)Status.Ok) throw Error(status, what, Reason());
        }

        // Why the last call failed, in the library's words (without the C
        // function's name they start with); null when it cannot tell.
        string Reason()
        {
            UIntPtr len;
            int status = Native.m428_last_error(h, null, UIntPtr.Zero, out len);
            if (status != (int)Status.Small && status != (int)Status.Ok) return null;
            byte[] buf = new byte[(int)len.ToUInt64() + 1];
            if (Native.m428_last_error(h, buf, Utf8.Len(buf), out len) != (int)Status.Ok) return null;
            string why = Utf8.FromBytes(buf);
            int colon = why.IndexOf(": ", StringComparison.Ordinal);
            return why.StartsWith("m428_", StringComparison.Ordinal) && colon > 0
                       ? why.Substring(colon + 2) : (why.Length > 0 ? why : null);
        }

        // The exception for a failed call: what names the call, detail (when
        // given) says why in place of the status's own words.
        static Exception Error(int status, string what, string detail)
        {
            string message = what + ": " + (detail ?? Library.StatusText((Status)status));
            switch ((Status)status)
            {
                case Status.Argument: return new InvalidArgumentException(message);
                case Status.Range: return new RangeException(message);
                case Status.BadText: return new BadTextException(message, null);
                case Status.NoMemory: return new NoMemoryException(message);
                default: return new InternalException(message, (Status)status);
            }
        }

        // --- reading ---------------------------------------------------------

        /// <summary>Reads the file at path into this object, all or nothing.</summary>
        public LoadResult Load(string path)
        {
            byte[] p = Utf8.In(path, "path");
            Native.LoadResult r = new Native.LoadResult { reason = new byte[512] };
            r.size = (uint)Marshal.SizeOf(typeof(Native.LoadResult));
            int status = Native.m428_open(H, p, Utf8.Len(p), ref r);
            LastLoad = new LoadResult {
                Status = (LoadStatus)r.status, Encoding = (FileEncoding)r.encoding,
                Bytes = (long)r.bytes, ErrorOffset = (long)r.error_offset,
                Reason = Utf8.FromBytes(r.reason)
            };
            string why = "cannot read " + path;
            if (status == (int)Status.Load)
                throw new LoadException(why + ": " + LastLoad.Reason.TrimEnd('.'), LastLoad);
            if (status != (int)Status.Ok) throw Error(status, why, LastLoad.Reason.TrimEnd('.'));
            return LastLoad;
        }

        /// <summary>Empties what is held, as if fresh (RefuseReplacement stays).</summary>
        public void Clear() { Check(Native.m428_clear(H), "Clear"); }

        /// <summary>Reads one line of an exchange file, as if it were a line of the file.</summary>
        public void ParseLine(string line)
        {
            byte[] b = Utf8.In(line, "ParseLine");
            Check(Native.m428_parse_line(H, b, Utf8.Len(b)), "ParseLine");
        }

        /// <summary>The header values.</summary>
        public Header Header
        {
            get
            {
                // The arrays at their C lengths, for the marshaller to copy into.
                Header r = new Header {
                    LgrpScale = new double[16], Mojisyu = new Mojisyu[10], Rgb = new int[356],
                    LgrpStat = new int[16], LayStat = new int[256]
                };
                r.size = (uint)Marshal.SizeOf(typeof(Header));
                Check(Native.m428_get_header(H, ref r), "Header");
                return r;
            }
        }

        /// <summary>The host's current attributes.</summary>
        public Current Current
        {
            get
            {
                Current r = new Current();
                r.size = (uint)Marshal.SizeOf(typeof(Current));
                Check(Native.m428_get_current(H, ref r), "Current");
                return r;
            }
        }

        /// <summary>The indicated points: index i is point number i + 1
        /// (1..99), Flg 1 where the host gave one.</summary>
        public IPoint[] IndicatedPoints()
        {
            IPoint[] points = new IPoint[99];
            Check(Native.m428_read_ipoints(H, 0, points.Length, points, Size(typeof(IPoint))),
                  "IndicatedPoints");
            return points;
        }

        string HeaderText(int which, int index)
        {
            UIntPtr len;
            int status = Native.m428_get_text(H, which, index, null, UIntPtr.Zero, out len);
            if (status != (int)Status.Small) Check(status, "text of the header");
            byte[] buf = new byte[(int)len.ToUInt64() + 1];
            Check(Native.m428_get_text(H, which, index, buf, Utf8.Len(buf), out len),
                  "text of the header");
            return Utf8.FromBytes(buf);
        }

        /// <summary>The drawing's file name ("file=").</summary>
        public string ZumenFile { get { return HeaderText(0, 0); } }

        /// <summary>The host's current font.</summary>
        public string CurrentFont { get { return HeaderText(1, 0); } }

        public string LayerGroupName(int group) { return HeaderText(2, group); }

        public string LayerName(int group, int layer) { return HeaderText(3, group * 16 + layer); }

        // --- held entities in bulk -------------------------------------------

        /// <summary>How many of a kind are held; Kind.Removed: the index's length.</summary>
        public int Count(Kind kind)
        {
            int n = Native.m428_count(H, (int)kind);
            if (n < 0) throw new InvalidArgumentException("Count: unknown kind " + (int)kind);
            return n;
        }

        /// <summary>The entity index's length.</summary>
        public int Count() { return Count(Kind.Removed); }

        /// <summary>The entity index in file order, in one array.</summary>
        public EntNo[] Index()
        {
            EntNo[] index = new EntNo[Count()];
            Check(Native.m428_read_index(H, 0, index.Length, index, Size(typeof(EntNo))), "Index");
            return index;
        }

        // The kind's record type, or an exception when it has none or T is
        // another type.
        static void CheckRecord(Type t, Kind kind, string what)
        {
            if (kind < Kind.Line || kind > Kind.SolidG)
                throw new InvalidArgumentException(what + ": no entities of kind " + kind);
            Type want = Library.RecordTypes[(int)kind];
            if (t != want)
                throw new InvalidArgumentException(string.Format(
                    "{0}: {1} records where entities of kind {2} need {3}", what, t.Name, kind,
                    want.Name));
        }

        /// <summary>Every held entity of a kind, as one array of its record
        /// (T: the kind's record: Line for Kind.Line, SolidArc for
        /// Kind.SolidC and Kind.SolidE, ...).</summary>
        public T[] Read<T>(Kind kind) where T : struct
        {
            CheckRecord(typeof(T), kind, "Read");
            return Read<T>(kind, 0, Count(kind));
        }

        /// <summary>The held entities first .. first + count - 1 of a kind;
        /// RangeException outside what is held.</summary>
        public T[] Read<T>(Kind kind, int first, int count) where T : struct
        {
            string what = "Read(" + kind + ")";
            CheckRecord(typeof(T), kind, what);
            // Room only for what can be held: a count beyond it is refused by
            // the library before it touches the array.
            T[] items = new T[count >= 0 && count <= Count(kind) ? count : 0];
            ExchangeHandle hh = H;
            object o = items;
            int k = (int)kind;
            UIntPtr z = Size(typeof(T));  // the library refuses a record of another size
            int status;
            switch (kind)
            {
                case Kind.Line: status = Native.m428_read_lines(hh, first, count, (Line[])o, z); break;
                case Kind.Circle: status = Native.m428_read_circles(hh, first, count, (Circle[])o, z); break;
                case Kind.Arc: status = Native.m428_read_arcs(hh, first, count, (Arc[])o, z); break;
                case Kind.Text: status = Native.m428_read_texts(hh, first, count, (TextRecord[])o, z); break;
                case Kind.Point: status = Native.m428_read_points(hh, first, count, (Point[])o, z); break;
                case Kind.Mark: status = Native.m428_read_marks(hh, first, count, (Mark[])o, z); break;
                case Kind.Dim: status = Native.m428_read_dims(hh, first, count, (DimRecord[])o, z); break;
                case Kind.Block: status = Native.m428_read_blocks(hh, first, count, (BlockRecord[])o, z); break;
                case Kind.Solid2: status = Native.m428_read_solid2s(hh, first, count, (Solid2[])o, z); break;
                case Kind.Solid3: status = Native.m428_read_solid3s(hh, first, count, (Solid3[])o, z); break;
                case Kind.Solid4: status = Native.m428_read_solid4s(hh, first, count, (Solid4[])o, z); break;
                case Kind.SolidC:
                case Kind.SolidE: status = Native.m428_read_solid_arcs(hh, k, first, count, (SolidArc[])o, z); break;
                default: status = Native.m428_read_solid_rings(hh, k, first, count, (SolidRing[])o, z); break;
            }
            Check(status, what);
            return items;
        }

        /// <summary>Puts items (records of the kind, as Read gives them) over
        /// the held entities first .. first + items.Length - 1, in place: each
        /// keeps its place in the index and every field is taken as given.
        /// Texts and dimensions keep their strings (WriteStrings changes those).</summary>
        public void Write<T>(Kind kind, T[] items, int first = 0) where T : struct
        {
            string what = "Write(" + kind + ")";
            CheckRecord(typeof(T), kind, what);
            if (items == null) throw new ArgumentNullException("items");
            ExchangeHandle hh = H;
            object o = items;
            int k = (int)kind, n = items.Length;
            UIntPtr z = Size(typeof(T));
            int status;
            switch (kind)
            {
                case Kind.Line: status = Native.m428_write_lines(hh, first, n, (Line[])o, z); break;
                case Kind.Circle: status = Native.m428_write_circles(hh, first, n, (Circle[])o, z); break;
                case Kind.Arc: status = Native.m428_write_arcs(hh, first, n, (Arc[])o, z); break;
                case Kind.Text: status = Native.m428_write_texts(hh, first, n, (TextRecord[])o, z); break;
                case Kind.Point: status = Native.m428_write_points(hh, first, n, (Point[])o, z); break;
                case Kind.Mark: status = Native.m428_write_marks(hh, first, n, (Mark[])o, z); break;
                case Kind.Dim: status = Native.m428_write_dims(hh, first, n, (DimRecord[])o, z); break;
                case Kind.Block: status = Native.m428_write_blocks(hh, first, n, (BlockRecord[])o, z); break;
                case Kind.Solid2: status = Native.m428_write_solid2s(hh, first, n, (Solid2[])o, z); break;
                case Kind.Solid3: status = Native.m428_write_solid3s(hh, first, n, (Solid3[])o, z); break;
                case Kind.Solid4: status = Native.m428_write_solid4s(hh, first, n, (Solid4[])o, z); break;
                case Kind.SolidC:
                case Kind.SolidE: status = Native.m428_write_solid_arcs(hh, k, first, n, (SolidArc[])o, z); break;
                default: status = Native.m428_write_solid_rings(hh, k, first, n, (SolidRing[])o, z); break;
            }
            Check(status, what);
        }

        public Line[] Lines() { return Read<Line>(Kind.Line); }
        public Circle[] Circles() { return Read<Circle>(Kind.Circle); }
        public Arc[] Arcs() { return Read<Arc>(Kind.Arc); }
        public Point[] Points() { return Read<Point>(Kind.Point); }
        public Mark[] Marks() { return Read<Mark>(Kind.Mark); }
        public Solid2[] Solid2s() { return Read<Solid2>(Kind.Solid2); }
        public Solid3[] Solid3s() { return Read<Solid3>(Kind.Solid3); }
        public Solid4[] Solid4s() { return Read<Solid4>(Kind.Solid4); }
        public SolidArc[] SolidCs() { return Read<SolidArc>(Kind.SolidC); }
        public SolidArc[] SolidEs() { return Read<SolidArc>(Kind.SolidE); }
        public SolidRing[] SolidOs() { return Read<SolidRing>(Kind.SolidO); }
        public SolidRing[] SolidGs() { return Read<SolidRing>(Kind.SolidG); }

        /// <summary>Every held text with its text and font.</summary>
        public TextEntity[] Texts()
        {
            TextRecord[] r = Read<TextRecord>(Kind.Text);
            string[] s = Strings(Kind.Text), f = Strings(Kind.Text, StringField.Font);
            TextEntity[] all = new TextEntity[r.Length];
            for (int i = 0; i < r.Length; ++i)
                all[i] = new TextEntity { Record = r[i], Text = s[i], Font = f[i] };
            return all;
        }

        /// <summary>Every held dimension with its text and font.</summary>
        public DimEntity[] Dims()
        {
            DimRecord[] r = Read<DimRecord>(Kind.Dim);
            string[] s = Strings(Kind.Dim), f = Strings(Kind.Dim, StringField.Font);
            DimEntity[] all = new DimEntity[r.Length];
            for (int i = 0; i < r.Length; ++i)
                all[i] = new DimEntity { Record = r[i], Text = s[i], Font = f[i] };
            return all;
        }

        /// <summary>Every held block reference with its name.</summary>
        public BlockEntity[] Blocks()
        {
            BlockRecord[] r = Read<BlockRecord>(Kind.Block);
            string[] s = Strings(Kind.Block);
            BlockEntity[] all = new BlockEntity[r.Length];
            for (int i = 0; i < r.Length; ++i) all[i] = new BlockEntity { Record = r[i], Name = s[i] };
            return all;
        }

        /// <summary>The strings (texts or fonts) of every held text, dimension
        /// or block.</summary>
        public string[] Strings(Kind kind, StringField field = StringField.Text)
        {
            return Strings(kind, field, 0, Count(kind));
        }

        /// <summary>The strings of the entities first .. first + count - 1.</summary>
        public string[] Strings(Kind kind, StringField field, int first, int count)
        {
            string what = "Strings(" + kind + ")";
            int n = count >= 0 && count <= Count(kind) ? count : 0;  // as in Read
            UIntPtr[] offsets = new UIntPtr[n + 1];
            // The strings come as UTF-16, .NET's own form: one pool, cut at the
            // offsets. A pool that most drawings' strings fit comes first;
            // when it is too small the library says how large and writes
            // nothing.
            char[] pool = new char[Math.Max(16 * (n + 1), 64)];
            UIntPtr needed;
            int status = Native.m428_read_strings16(H, (int)kind, (int)field, first, count, pool,
                                                    new UIntPtr((ulong)pool.Length), offsets,
                                                    out needed);
            if (status == (int)Status.Small)
            {
                pool = new char[(int)needed.ToUInt64()];
                status = Native.m428_read_strings16(H, (int)kind, (int)field, first, count, pool,
                                                    needed, offsets, out needed);
            }
            Check(status, what);
            string[] strings = new string[n];
            for (int i = 0; i < n; ++i)
            {
                int from = (int)offsets[i].ToUInt64();
                strings[i] = new string(pool, from, (int)offsets[i + 1].ToUInt64() - from);
            }
            return strings;
        }

        /// <summary>New strings for the texts, dimensions or blocks from first
        /// on, all or nothing.</summary>
        public void WriteStrings(Kind kind, string[] strings, StringField field = StringField.Text,
                                 int first = 0)
        {
            if (strings == null) throw new ArgumentNullException("strings");
            string what = "WriteStrings(" + kind + ")";
            byte[][] encoded = new byte[strings.Length][];
            UIntPtr[] offsets = new UIntPtr[strings.Length + 1];
            long total = 0;
            for (int i = 0; i < strings.Length; ++i)
            {
                encoded[i] = Utf8.In(strings[i], what);
                total += encoded[i].Length;
                offsets[i + 1] = new UIntPtr((ulong)total);
            }
            byte[] pool = new byte[total];
            for (int i = 0; i < strings.Length; ++i)
                Buffer.BlockCopy(encoded[i], 0, pool, (int)offsets[i].ToUInt64(), encoded[i].Length);
            Check(Native.m428_write_strings(H, (int)kind, (int)field, first, strings.Length, pool,
                                            Utf8.Len(pool), offsets), what);
        }

        /// <summary>Appends lines as given (attributes included, no geometry test).</summary>
        public void AppendLines(Line[] items)
        {
            if (items == null) throw new ArgumentNullException("items");
            Check(Native.m428_append_lines(H, items, items.Length, Size(typeof(Line))), "AppendLines");
        }

        /// <summary>Appends two-point solids as given (attributes and colour included).</summary>
        public void AppendSolid2s(Solid2[] items)
        {
            if (items == null) throw new ArgumentNullException("items");
            Check(Native.m428_append_solid2s(H, items, items.Length, Size(typeof(Solid2))),
                  "AppendSolid2s");
        }

        /// <summary>Every entity of a kind leaves the held data (the index
        /// keeps its entries, marked removed).</summary>
        public void RemoveKind(Kind kind) { Check(Native.m428_remove_kind(H, (int)kind), "RemoveKind"); }

        /// <summary>The entity at position index of the entity index leaves the
        /// answer (its entry becomes Kind.Removed); every other entity keeps
        /// its place. RangeException outside the index.</summary>
        public void RemoveEntity(int index)
        {
            Check(Native.m428_remove_entity(H, index), "RemoveEntity");
        }

        // --- attribute setters: what entities added without attributes take ---

        public void ALgrp(int lgrp) { Check(Native.m428_a_lgrp(H, lgrp), "ALgrp"); }
        public void ALay(int lay) { Check(Native.m428_a_lay(H, lay), "ALay"); }
        public void ACol(int col, int mode = 0) { Check(Native.m428_a_col(H, col, mode), "ACol"); }
        public void ALtp(int ltp, int mode = 0) { Check(Native.m428_a_ltp(H, ltp, mode), "ALtp"); }
        public void AWid(int wid) { Check(Native.m428_a_wid(H, wid), "AWid"); }
        public void AMjs(int mjs, double mw, double mh, double md, int col, int mode = 0)
        {
            Check(Native.m428_a_mjs(H, mjs, mw, mh, md, col, mode), "AMjs");
        }
        public void AMbs(int mbs) { Check(Native.m428_a_mbs(H, mbs), "AMbs"); }
        public void AFont(string font)
        {
            byte[] b = Utf8.In(font, "AFont");
            Check(Native.m428_a_font(H, b, Utf8.Len(b)), "AFont");
        }
        public void APcol(int col, int mode = 0) { Check(Native.m428_a_pcol(H, col, mode), "APcol"); }
        public void AScol(int col) { Check(Native.m428_a_scol(H, col), "AScol"); }
        public void AScolRgb(int r, int g, int b) { Check(Native.m428_a_scol_rgb(H, r, g, b), "AScolRgb"); }
        public void AAttr(int attr) { Check(Native.m428_a_attr(H, attr), "AAttr"); }

        // --- adders: attr null takes the setters' attributes -----------------

        // The attributes as the adders take them: no array (NULL) or one.
        static Attributes[] At(Attributes? attr)
        {
            return attr.HasValue ? new[] { attr.Value } : null;
        }

        public void AddLine(double x1, double y1, double x2, double y2, Attributes? attr = null)
        {
            Check(Native.m428_add_line(H, At(attr), x1, y1, x2, y2), "AddLine");
        }
        public void AddPoint(double x, double y, Attributes? attr = null)
        {
            Check(Native.m428_add_point(H, At(attr), x, y), "AddPoint");
        }
        public void AddMark(double x, double y, double bai, double ang, int cod, Attributes? attr = null)
        {
            Check(Native.m428_add_mark(H, At(attr), x, y, bai, ang, cod), "AddMark");
        }
        public void AddCircle(double x, double y, double r, Attributes? attr = null)
        {
            Check(Native.m428_add_circle(H, At(attr), x, y, r), "AddCircle");
        }
        public void AddArc(double x, double y, double r, double sa, double ea, double he = 1.0,
                           double ka = 0.0, Attributes? attr = null)
        {
            Check(Native.m428_add_arc(H, At(attr), x, y, r, sa, ea, he, ka), "AddArc");
        }
        public void AddText(int no, double x1, double y1, double x2, double y2, string text,
                            Attributes? attr = null)
        {
            byte[] b = Utf8.In(text, "AddText");
            Check(Native.m428_add_text(H, At(attr), no, x1, y1, x2, y2, b, Utf8.Len(b)), "AddText");
        }
        public void AddDim(double lx1, double ly1, double lx2, double ly2, double tx1, double ty1,
                           double tx2, double ty2, string text, Attributes? attr = null)
        {
            byte[] b = Utf8.In(text, "AddDim");
            Check(Native.m428_add_dim(H, At(attr), lx1, ly1, lx2, ly2, tx1, ty1, tx2, ty2, b,
                                      Utf8.Len(b)), "AddDim");
        }
        public void AddSolid2(double x1, double y1, double x2, double y2, Attributes? attr = null)
        {
            Check(Native.m428_add_solid2(H, At(attr), x1, y1, x2, y2), "AddSolid2");
        }
        public void AddSolid3(double x1, double y1, double x2, double y2, double x3, double y3,
                              Attributes? attr = null)
        {
            Check(Native.m428_add_solid3(H, At(attr), x1, y1, x2, y2, x3, y3), "AddSolid3");
        }
        public void AddSolid4(double x1, double y1, double x2, double y2, double x3, double y3,
                              double x4, double y4, Attributes? attr = null)
        {
            Check(Native.m428_add_solid4(H, At(attr), x1, y1, x2, y2, x3, y3, x4, y4), "AddSolid4");
        }
        /// <summary>An arc solid "sc".</summary>
        public void AddSolidc(double x, double y, double r, double he, double ka, double sa,
                              double da, int cod, Attributes? attr = null)
        {
            Check(Native.m428_add_solidc(H, At(attr), x, y, r, he, ka, sa, da, cod), "AddSolidc");
        }
        /// <summary>An arc solid "se".</summary>
        public void AddSolide(double x, double y, double r, double he, double ka, double sa,
                              double da, int cod, Attributes? attr = null)
        {
            Check(Native.m428_add_solide(H, At(attr), x, y, r, he, ka, sa, da, cod), "AddSolide");
        }
        /// <summary>A ring solid "so".</summary>
        public void AddSolido(double x, double y, double r, double he, double ka, double sa,
                              double da, double ri, Attributes? attr = null)
        {
            Check(Native.m428_add_solido(H, At(attr), x, y, r, he, ka, sa, da, ri), "AddSolido");
        }
        /// <summary>A ring solid "sg".</summary>
        public void AddSolidg(double x, double y, double r, double he, double ka, double sa,
                              double da, double ri, Attributes? attr = null)
        {
            Check(Native.m428_add_solidg(H, At(attr), x, y, r, he, ka, sa, da, ri), "AddSolidg");
        }

        // --- the answer's records --------------------------------------------

        /// <summary>Starts a new answer's attributes and replay counts.</summary>
        public void SInit() { Check(Native.m428_s_init(H), "SInit"); }

        /// <summary>Empties the answer.</summary>
        public void Stop() { Check(Native.m428_stop(H), "Stop"); }

        /// <summary>Appends one line to the answer as it stands ("hd", say).</summary>
        public void Send(string line)
        {
            byte[] b = Utf8.In(line, "Send");
            Check(Native.m428_send_mem(H, b, Utf8.Len(b)), "Send");
        }

        public void SComment(string text)
        {
            byte[] b = Utf8.In(text, "SComment");
            Check(Native.m428_s_comment(H, b, Utf8.Len(b)), "SComment");
        }
        public void SArea() { Check(Native.m428_s_area(H), "SArea"); }
        public void SLgrp(int lgrp) { Check(Native.m428_s_lgrp(H, lgrp), "SLgrp"); }
        public void SLay(int lay) { Check(Native.m428_s_lay(H, lay), "SLay"); }
        public void SCol(int col, int mode = 0) { Check(Native.m428_s_col(H, col, mode), "SCol"); }
        public void SLtp(int ltp, int mode = 0) { Check(Native.m428_s_ltp(H, ltp, mode), "SLtp"); }
        public void SWid(int wid) { Check(Native.m428_s_wid(H, wid), "SWid"); }
        public void SMjs(int mjs, double mw, double mh, double md, int col, int mode = 0)
        {
            Check(Native.m428_s_mjs(H, mjs, mw, mh, md, col, mode), "SMjs");
        }
        public void SMbs(int mbs) { Check(Native.m428_s_mbs(H, mbs), "SMbs"); }
        public void SFont(string font)
        {
            byte[] b = Utf8.In(font, "SFont");
            Check(Native.m428_s_font(H, b, Utf8.Len(b)), "SFont");
        }
        public void SPcol(int col, int mode = 0) { Check(Native.m428_s_pcol(H, col, mode), "SPcol"); }
        public void SScol(int col) { Check(Native.m428_s_scol(H, col), "SScol"); }
        public void SScolRgb(int r, int g, int b) { Check(Native.m428_s_scol_rgb(H, r, g, b), "SScolRgb"); }
        public void SAttr(int attr) { Check(Native.m428_s_attr(H, attr), "SAttr"); }

        public void SLine(double x1, double y1, double x2, double y2)
        {
            Check(Native.m428_s_line(H, x1, y1, x2, y2), "SLine");
        }
        public void SPlineStart() { Check(Native.m428_s_pline_start(H), "SPlineStart"); }
        public void SPlineEnd() { Check(Native.m428_s_pline_end(H), "SPlineEnd"); }
        public void SPline() { Check(Native.m428_s_pline(H), "SPline"); }
        public void SPlineReset() { Check(Native.m428_s_pline_reset(H), "SPlineReset"); }
        public void SPlineSet(double x1, double y1, double x2, double y2)
        {
            Check(Native.m428_s_pline_set(H, x1, y1, x2, y2), "SPlineSet");
        }
        public void SPoint(double x, double y) { Check(Native.m428_s_point(H, x, y), "SPoint"); }
        public void SMark(double x, double y, double bai, double ang, int cod)
        {
            Check(Native.m428_s_mark(H, x, y, bai, ang, cod), "SMark");
        }
        public void SCircle(double x, double y, double r) { Check(Native.m428_s_circle(H, x, y, r), "SCircle"); }
        public void SArc(double x, double y, double r, double sa, double ea, double he = 1.0,
                         double ka = 0.0)
        {
            Check(Native.m428_s_arc(H, x, y, r, sa, ea, he, ka), "SArc");
        }
        public void SText(int no, double x1, double y1, double x2, double y2, string text)
        {
            byte[] b = Utf8.In(text, "SText");
            Check(Native.m428_s_text(H, no, x1, y1, x2, y2, b, Utf8.Len(b)), "SText");
        }
        public void SDim(double lx1, double ly1, double lx2, double ly2, double tx1, double ty1,
                         double tx2, double ty2, string text)
        {
            byte[] b = Utf8.In(text, "SDim");
            Check(Native.m428_s_dim(H, lx1, ly1, lx2, ly2, tx1, ty1, tx2, ty2, b, Utf8.Len(b)), "SDim");
        }
        public void SSolid2(double x1, double y1, double x2, double y2)
        {
            Check(Native.m428_s_solid2(H, x1, y1, x2, y2), "SSolid2");
        }
        public void SSolid3(double x1, double y1, double x2, double y2, double x3, double y3)
        {
            Check(Native.m428_s_solid3(H, x1, y1, x2, y2, x3, y3), "SSolid3");
        }
        public void SSolid4(double x1, double y1, double x2, double y2, double x3, double y3,
                            double x4, double y4)
        {
            Check(Native.m428_s_solid4(H, x1, y1, x2, y2, x3, y3, x4, y4), "SSolid4");
        }
        public void SSolidc(double x, double y, double r, double he, double ka, double sa, double da,
                            int cod)
        {
            Check(Native.m428_s_solidc(H, x, y, r, he, ka, sa, da, cod), "SSolidc");
        }
        public void SSolide(double x, double y, double r, double he, double ka, double sa, double da,
                            int cod)
        {
            Check(Native.m428_s_solide(H, x, y, r, he, ka, sa, da, cod), "SSolide");
        }
        public void SSolido(double x, double y, double r, double he, double ka, double sa, double da,
                            double ri)
        {
            Check(Native.m428_s_solido(H, x, y, r, he, ka, sa, da, ri), "SSolido");
        }
        public void SSolidg(double x, double y, double r, double he, double ka, double sa, double da,
                            double ri)
        {
            Check(Native.m428_s_solidg(H, x, y, r, he, ka, sa, da, ri), "SSolidg");
        }

        // --- the replays -----------------------------------------------------

        static Native.ReplayOptions Overrides(ReplayOptions o)
        {
            const int keep = -1;
            Native.ReplayOptions n = new Native.ReplayOptions();
            n.size = (uint)Marshal.SizeOf(typeof(Native.ReplayOptions));
            o = o ?? new ReplayOptions();
            n.lgrp = o.Lgrp ?? keep;
            n.lay = o.Lay ?? keep;
            n.col = o.Col ?? keep;
            n.ltp = o.Ltp ?? keep;
            n.wid = o.Wid ?? keep;
            n.text_col = o.TextCol ?? keep;
            n.cc = o.Cc ?? keep;
            n.solid_rgb = o.SolidRgb;
            return n;
        }

        /// <summary>Writes every held entity with the attribute records it
        /// needs; options (null: keep everything) override attributes for all.</summary>
        public void SEntAll(ReplayOptions options = null)
        {
            Native.ReplayOptions o = Overrides(options);
            Check(Native.m428_s_ent_all(H, ref o), "SEntAll");
        }

        /// <summary>As SEntAll, the lines of curve runs last, each run in a "pl" block.</summary>
        public void SEntAllp(ReplayOptions options = null)
        {
            Native.ReplayOptions o = Overrides(options);
            Check(Native.m428_s_ent_allp(H, ref o), "SEntAllp");
        }

        /// <summary>What the replays since SInit wrote and did not write, by reason.</summary>
        public ReplayCounts ReplayCounts
        {
            get
            {
                ReplayCounts r = new ReplayCounts();
                r.size = (uint)Marshal.SizeOf(typeof(ReplayCounts));
                Check(Native.m428_get_replay_counts(H, ref r), "ReplayCounts");
                return r;
            }
        }

        /// <summary>The number of lines in the answer so far.</summary>
        public int AnswerLines { get { return Native.m428_answer_lines(H); } }

        /// <summary>The bytes Save would write now.</summary>
        public byte[] AnswerBytes()
        {
            UIntPtr needed;
            int status = Native.m428_answer_bytes(H, null, UIntPtr.Zero, out needed);
            if (status != (int)Status.Small) Check(status, "AnswerBytes");
            byte[] buf = new byte[(int)needed.ToUInt64()];
            Check(Native.m428_answer_bytes(H, buf, needed, out needed), "AnswerBytes");
            return buf;
        }

        // --- saving ------------------------------------------------------------

        /// <summary>When true, saving refuses an answer in which a character of
        /// a text would be written as "?" (SaveException; the file keeps its bytes).</summary>
        public bool RefuseReplacement
        {
            get { return refuseReplacement; }
            set
            {
                Check(Native.m428_set_refuse_replacement(H, value ? 1 : 0), "RefuseReplacement");
                refuseReplacement = value;
            }
        }

        delegate int SaveCall(byte[] path, UIntPtr len, ref Native.SaveResult result);

        SaveResult Saved(string path, SaveCall save)
        {
            byte[] p = Utf8.In(path, "path");
            Native.SaveResult r = new Native.SaveResult { reason = new byte[512] };
            r.size = (uint)Marshal.SizeOf(typeof(Native.SaveResult));
            int status = save(p, Utf8.Len(p), ref r);
            LastSave = new SaveResult {
                Status = (SaveStatus)r.status, Reason = Utf8.FromBytes(r.reason),
                Replaced = (long)r.replaced, FirstReplaced = (int)r.first_replaced,
                FirstReplacedLine = (long)r.first_replaced_line,
                Warnings = AnswerWarning.Of(r.warnings)
            };
            string why = "cannot save " + path;
            if (status == (int)Status.Save)
                throw new SaveException(why + ": " + LastSave.Reason.TrimEnd('.'), LastSave);
            if (status != (int)Status.Ok)
                throw Error(status, why, LastSave.Reason.Length > 0 ? LastSave.Reason.TrimEnd('.')
                                                                    : Reason());
            return LastSave;
        }

        /// <summary>The common answer in one call: "hd", every held entity
        /// (options: the replay's overrides, null keeps everything), saved
        /// atomically over path while it is made. The answer must be empty
        /// (nothing sent yet): InvalidArgumentException otherwise, and
        /// nothing is written.</summary>
        public SaveResult SaveAnswer(string path, ReplayOptions options = null)
        {
            ExchangeHandle hh = H;
            Native.ReplayOptions o = Overrides(options);
            return Saved(path, delegate(byte[] p, UIntPtr n, ref Native.SaveResult r) {
                return Native.m428_save_answer(hh, p, n, ref o, ref r);
            });
        }

        /// <summary>The warnings a save would give now.</summary>
        public AnswerWarning[] AnswerWarnings
        {
            get
            {
                uint w;
                Check(Native.m428_answer_warnings(H, out w), "AnswerWarnings");
                return AnswerWarning.Of(w);
            }
        }

        /// <summary>Writes the answer atomically over path; SaveException when
        /// it fails (the file then keeps its previous bytes).</summary>
        public SaveResult Save(string path)
        {
            ExchangeHandle hh = H;
            return Saved(path, delegate(byte[] p, UIntPtr n, ref Native.SaveResult r) {
                return Native.m428_save(hh, p, n, ref r);
            });
        }

        /// <summary>SEntAll then Save, the answer written to the file while it
        /// is made; the answer is empty afterwards.</summary>
        public SaveResult SEntAllSave(string path, ReplayOptions options = null)
        {
            ExchangeHandle hh = H;
            Native.ReplayOptions o = Overrides(options);
            return Saved(path, delegate(byte[] p, UIntPtr n, ref Native.SaveResult r) {
                return Native.m428_s_ent_all_save(hh, p, n, ref o, ref r);
            });
        }

        // --- the line-to-solid conversion (the library's own) ----------------

        public void LinesToSolids() { Check(Native.m428_lines_to_solids(H), "LinesToSolids"); }

        /// <summary>The line-to-solid tool's whole answer saved to path, as
        /// line2solid writes it.</summary>
        public SaveResult SaveLinesToSolids(string path)
        {
            ExchangeHandle hh = H;
            return Saved(path, delegate(byte[] p, UIntPtr n, ref Native.SaveResult r) {
                return Native.m428_save_lines_to_solids(hh, p, n, ref r);
            });
        }
    }
}
