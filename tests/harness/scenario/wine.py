"""One fresh Wine prefix set up like a Japanese Windows system:

  - ANSI code page 932, through a Japanese UTF-8 locale for Wine (built with
    localedef into the scratch folder when the system has none): Wine takes
    the code page from the Unix locale, and needs a real UTF-8 one to pass
    Japanese file names on;
  - Tahoma from Wine's own fonts, linked to IPA Gothic for the Japanese
    glyphs the way Windows links Tahoma to its Japanese UI font, and the
    dialog font ("MS Shell Dlg", used by the message box and the captions)
    mapped to Tahoma so that it takes the same link;
  - a virtual desktop, so that Wine draws the captions and the screenshots
    show the whole window, title included;
  - no crash dialog and no offer to install Mono or Gecko;
  - one Wine server for the whole run. By default it ends a few seconds
    after its last program, and a program that starts while it is ending
    loses it ("wine client error"): the outcome would depend on how long the
    test took between two programs. Once it runs, nothing may wait for the
    server to end (wineserver -w): it ends only when told to (close()).

The benchmarks make their prefix here too (bench/wine), outside pytest.
"""
import os
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

from .programs import Program

WINE_FONTS = Path("/usr/share/wine/fonts")


class Unavailable(Exception):
    """The system cannot make such a prefix: a tool is missing (the tests
    are skipped then)."""


def missing_32bit_half():
    """Why the prefix cannot run 32-bit programs, or None when it can. The
    prefix is the same for both (a 64-bit one runs 32-bit programs too),
    but only with Wine's 32-bit half installed: Debian's wine32, of the
    i386 architecture."""
    try:
        done = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "wine32:i386"],
                              capture_output=True, text=True)
    except OSError:
        done = None
    if done is None or "install ok installed" not in done.stdout:
        return ("Wine's 32-bit half is not installed (wine32:i386; scripts/setup.sh installs it); "
                "the 32-bit programs are not tested")
    return None


def reg_multi_sz(text):
    """A REG_MULTI_SZ value of one string, as a .reg file spells it."""
    data = text.encode("utf-16-le") + b"\0\0\0\0"
    return ",".join(f"{b:02x}" for b in data)


def japanese_locale(work):
    """The environment of a Japanese UTF-8 locale."""
    have = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    env = {"LANG": "ja_JP.UTF-8", "LC_ALL": "ja_JP.UTF-8"}
    if not any(l.lower() in ("ja_jp.utf8", "ja_jp.utf-8") for l in have):
        folder = Path(work) / "locale"
        folder.mkdir(parents=True, exist_ok=True)
        done = subprocess.run(["localedef", "-i", "ja_JP", "-f", "UTF-8",
                               str(folder / "ja_JP.UTF-8")], capture_output=True)
        if done.returncode not in (0, 1) or not (folder / "ja_JP.UTF-8").exists():
            raise Unavailable("no ja_JP.UTF-8 locale, and localedef cannot build one "
                              "(Debian package: locales)")
        env["LOCPATH"] = str(folder)
    return env


class Prefix:
    def __init__(self, work, base_env, desktop="640x480", log=print):
        self.work = Path(work)
        self.path = self.work / "prefix"
        self.log = log
        self.env = dict(base_env, WINEPREFIX=str(self.path),
                        WINEDEBUG=os.environ.get("WINEDEBUG", "-all"),
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d",
                        **japanese_locale(self.work))
        self.server_started = False
        t0 = time.monotonic()
        log("creating a Wine prefix (wineboot)")
        try:
            done = self.run("wineboot", "-i")
            (self.work / "wineboot.log").write_text(done.said())
            if done.returncode and self.boot_never_started(done):
                # Wine itself failed to start its first process (it could
                # not load its own kernel32.dll: seen once under a heavily
                # loaded machine); nothing of ours has run yet. The prefix
                # is made once more, from nothing, and said.
                log(f"note: wineboot failed before any program ran ({done.said().strip()}); "
                    "the prefix is made once more")
                self.run("wineserver", "-k")
                shutil.rmtree(self.path, ignore_errors=True)
                done = self.run("wineboot", "-i")
                (self.work / "wineboot-again.log").write_text(done.said())
            if done.returncode:
                raise AssertionError(f"wineboot failed: {done.said()}")
            self.run("wineserver", "-w")
            self._fonts()
            self._settings(desktop)
            # One server for the whole run, ended by close().
            assert self.run("wineserver", "-p").returncode == 0, "the Wine server did not start"
        except BaseException:
            self.close()  # what the set-up had started
            raise
        self.server_started = True
        log(f"prefix ready in {time.monotonic() - t0:.0f} s")

    def _fonts(self):
        # Wine's own Tahoma (and Marlett, the caption buttons' glyphs) as
        # system fonts.
        fonts = self.path / "drive_c" / "windows" / "Fonts"
        fonts.mkdir(parents=True, exist_ok=True)
        for f in ("tahoma.ttf", "tahomabd.ttf", "marlett.ttf"):
            if (WINE_FONTS / f).is_file():
                shutil.copy(WINE_FONTS / f, fonts / f)
        listed = subprocess.run(["fc-list", "IPAGothic", "file"], capture_output=True, text=True)
        if not listed.stdout.strip():
            self.log("note: IPA Gothic is not installed (fonts-ipafont-gothic); "
                     "Japanese shows as boxes")

    def _settings(self, desktop):
        link = reg_multi_sz("ipag.ttf,IPAGothic")
        text = "\r\n".join([
            "Windows Registry Editor Version 5.00", "",
            r"[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink]",
            f'"Tahoma"=hex(7):{link}', f'"Tahoma Bold"=hex(7):{link}', "",
            r"[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]",
            '"MS Shell Dlg"="Tahoma"', '"MS UI Gothic"="IPAGothic"', "",
            r"[HKEY_CURRENT_USER\Software\Wine\Explorer]", '"Desktop"="Default"', "",
            r"[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]", f'"Default"="{desktop}"', "",
            r"[HKEY_CURRENT_USER\Software\Wine\WineDbg]", '"ShowCrashDialog"=dword:00000000',
            ""])
        # A version 5 registry file: UTF-16 little-endian with its mark.
        reg = self.work / "setup.reg"
        reg.write_bytes(b"\xff\xfe" + text.encode("utf-16-le"))
        # The font links are written under the same locale as every later
        # run: Wine rewrites them whenever the code page changes.
        #
        # The import is a fixed, valid file into a fresh prefix: it succeeds
        # but for the rare process start that Wine itself fails (seen once in
        # some forty prefixes made right after a full test run). Such a
        # failure says nothing about the programs under test, so the import
        # is made once more, and logged; a status of 0 means the whole file
        # was imported.
        for attempt in (1, 2):
            done = self.run("wine", "regedit", "/S", reg)
            if done.returncode == 0:
                break
            said = done.said().splitlines()[:5]
            self.log(f"regedit failed (status {done.returncode}, attempt {attempt}): "
                     f"{' '.join(said)}")
            self.run("wineserver", "-w")
        assert done.returncode == 0, \
            f"regedit could not import the settings (status {done.returncode}); wineboot said: " \
            f"{(self.work / 'wineboot.log').read_text()[-2000:]}"
        self.run("wineserver", "-w")

    def run(self, *argv, cwd=None, env=None):
        """Runs a program in the prefix to its end; returns the
        CompletedProcess (bytes), with said() for its output."""
        # Files, not pipes: a Wine server that the program starts, and that
        # outlives it, would keep a pipe open and the run from ending.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            done = subprocess.run([str(a) for a in argv], cwd=cwd,
                                  env=dict(self.env, **(env or {})), stdout=out, stderr=err,
                                  stdin=subprocess.DEVNULL)
            out.seek(0)
            err.seek(0)
            done.stdout, done.stderr = out.read(), err.read()
        done.said = lambda: (done.stdout + done.stderr).decode("utf-8", "replace").replace(
            "\r", "").strip()
        return done

    def wine(self, *argv, cwd=None, env=None):
        return self.run("wine", *argv, cwd=cwd, env=env)

    def start(self, argv, *, cwd, log, env=None, what=None):
        """Starts `wine ARGV` in the background."""
        return Program(["wine", *argv], cwd=cwd, env=dict(self.env, **(env or {})), log=log,
                       what=what)

    @staticmethod
    def boot_never_started(done):
        """wineboot ended because Wine could not load its own kernel32.dll
        (status c0000135), before any process of the prefix ran."""
        return "could not load kernel32.dll" in done.said()

    @staticmethod
    def never_started(program):
        """Wine failed to start the program at all (it ended with status 1,
        its launcher saying that ShellExecuteEx failed): a start of Wine's
        own that fails now and then under load, before any code of the
        program ran; the same start made again succeeds."""
        return program.poll() == 1 and b"ShellExecuteEx" in program.log.read_bytes()

    def check_code_page(self):
        """ANSI code page 932: without it every comparison with the Linux
        programs would be meaningless."""
        out = self.wine("reg", "query", r"HKLM\System\CurrentControlSet\Control\Nls\CodePage",
                        "/v", "ACP").stdout.decode(errors="replace")
        acp = next((l.split()[2] for l in out.replace("\r", "").splitlines()
                    if l.split()[:1] == ["ACP"] and len(l.split()) >= 3), "")
        assert acp == "932", f"the Wine prefix has ANSI code page '{acp}', not 932"

    def windows_path(self, path):
        return self.run("winepath", "-w", path).stdout.decode().strip()

    def restart(self):
        """Ends every program of the prefix (a case that failed may leave
        its tool behind) and starts the server again."""
        self.run("wineserver", "-k")
        self.run("wineserver", "-w")
        assert self.run("wineserver", "-p").returncode == 0, "the Wine server did not start"

    def close(self):
        # Ends the server of this prefix and every process it runs: all of
        # them were started by this run.
        if self.path.is_dir():
            self.run("wineserver", "-k")
