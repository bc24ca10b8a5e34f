#!/usr/bin/env bash
# m428.exe at the screen resolutions Japanese laptops ship with, under Wine:
# 96, 120, 144 and 192 DPI (100, 125, 150 and 200 %). One Wine prefix for
# all of them, with a virtual desktop large enough for 192 DPI; the DPI is
# the prefix's LogPixels, which every new process reads.
#
# First the manifest: m428.exe carries tool/win32/m428.manifest, which asks
# for per-monitor (v2) DPI awareness with the system-aware fallback.
# Then, at each DPI, the tool is started on the sample with an m428.dat
# holding (120, 40), and once its window is painted:
#   - windump.exe reads the running window (its controls are no X windows)
#     and windowcheck.py checks the screen against it: the client area is
#     the design's 291 x 171 times DPI/96 (within 1 px), the whole title
#     shows, every text's ink lies inside its control and is drawn whole at
#     this DPI's size;
#   - the window's outer corner stands at (120, 40) in the screen's pixels;
#   - a screenshot of the window is kept (m428-win-dpi-DPI.png);
#   - at 96 DPI the window is pixel for pixel the one the tool showed before
#     it knew about DPIs (tests/e2e-win/reference/m428-win-96dpi.png);
#   - Enter converts: the answer is the Linux line2solid's, m428.dat holds
#     (120, 40) again, nothing else is written (nothing_beside in lib.sh).
#
# Usage: dpi.sh [--build-win DIR] [--line2solid LINUX_LINE2SOLID]
#               [--artifacts DIR] [DPI ...]
# Defaults as m428.sh's; every DPI above. Exit status 77 (skip) when Wine,
# Xvfb or xdotool is missing; M428_E2E_KEEP=1 keeps the scratch folder.
name=e2e-win-dpi
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"

window_test_args "$@"
dpis=("${positional[@]}")
[ ${#dpis[@]} -gt 0 ] || dpis=(96 120 144 192)

need_tools wine wineboot wineserver Xvfb xdotool import convert compare python3
exe=$build_win/tool/m428.exe
windump=$build_win/tests/windump.exe
manifest=$repo_root/tool/win32/m428.manifest
reference=$e2e_dir/reference/m428-win-96dpi.png
sample=$repo_root/samples/JWC_TEMP.TXT
for f in "$exe" "$windump"; do
  [ -f "$f" ] || fail "no $f (scripts/build-windows.sh m428 windump builds it)"
done
[ -x "$linux" ] || fail "no Linux line2solid at $linux (the answers are compared with its own)"
mkdir -p "$artifacts"

title='m428－線を線ソリッドに変更'
bom=$'\xEF\xBB\xBF'

# --- the manifest ----------------------------------------------------------------------
# Per-monitor v2 where Windows knows it, system-aware before (dpiAwareness
# falls back along its list; older Windows read dpiAware), and the program
# carries exactly this manifest.
python3 - "$manifest" "$exe" <<'PY' || fail "the manifest does not ask for per-monitor DPI awareness"
import sys
import xml.etree.ElementTree as ET
manifest, exe = sys.argv[1], sys.argv[2]
settings = {}
for e in ET.parse(manifest).iter():
    ns, _, tag = e.tag[1:].partition("}")
    if tag in ("dpiAware", "dpiAwareness", "activeCodePage"):
        settings[tag] = (ns, (e.text or "").strip())
want = {
    "dpiAwareness": ("http://schemas.microsoft.com/SMI/2016/WindowsSettings", "PerMonitorV2, System"),
    "dpiAware": ("http://schemas.microsoft.com/SMI/2005/WindowsSettings", "true"),
}
ok = settings == want
with open(manifest, "rb") as f, open(exe, "rb") as g:
    embedded = f.read() in g.read()
print(f"manifest: {settings}; embedded in m428.exe: {embedded}")
sys.exit(0 if ok and embedded else 1)
PY
log "manifest: per-monitor v2, system-aware fallback, embedded in m428.exe"

start_xvfb 1280x1024x24
desktop=1024x768
make_prefix
check_code_page

case_end() { nothing_beside; }

# The pointer rests off the window, even at 192 DPI.
mouse_rest="1010 750"

# The DPI every new process of the prefix takes.
set_dpi() {
  local key
  for key in 'HKCU\Control Panel\Desktop' \
    'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
    w reg add "$key" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 ||
      case_fail "could not set LogPixels to $1"
  done
}

# The window as windump.exe reads it; sets the fields of its outer
# rectangle (win_l win_t win_r win_b) and of its client area's origin.
read_window() {
  w "$windump" window "$title" >"$work/$case_name.windump" 2>/dev/null || return 1
  read -r _ win_l win_t win_r win_b < <(grep '^window ' "$work/$case_name.windump")
  read -r _ org_x org_y < <(grep '^origin ' "$work/$case_name.windump")
  read -r _ cli_w cli_h < <(grep '^client ' "$work/$case_name.windump")
  [ -n "${cli_h:-}" ]
}

# Painted: an empty spot of the client area (right of the labels, as far
# into it as (280, 70) is into the design's 291 x 171) shows the background,
# and the first label and both buttons' captions hold ink. The screen is
# kept in screen.png.
ink_in() {  # X0 Y0 X1 Y1: a box of the design, scaled to the client area
  local x0=$((cli_w * $1 / 291)) y0=$((cli_h * $2 / 171)) x1=$((cli_w * $3 / 291)) y1=$((cli_h * $4 / 171))
  [ "$(convert "$work/screen.png" -crop "$((x1 - x0))x$((y1 - y0))+$((org_x + x0))+$((org_y + y0))" \
    +repage -colorspace gray -threshold 45% -format '%[fx:int(w*h*(1-mean))]' info:)" -gt 20 ]
}
window_painted() {
  read_window || return 1
  background_at "$((org_x + cli_w * 280 / 291)) $((org_y + cli_h * 70 / 171))" &&
    ink_in 8 8 208 24 && ink_in 12 142 80 162 && ink_in 108 142 222 162
}

dpi_case() {
  new_app "$work/$case_name"
  cp "$sample" "$app/JWC_TEMP.TXT"
  printf '%s120\r\n40\r\n' "$bom" >"$app/m428.dat"
  "$linux" -o "$work/$case_name.expected" "$sample" >/dev/null 2>&1 ||
    case_fail "the Linux line2solid failed on the sample"
  set_dpi "$dpi"
  start_tool
  wait_until window_painted || case_fail "the window was never painted (windump: $(cat "$work/$case_name.windump" 2>/dev/null))"
  local shot=$artifacts/m428-win-dpi-$dpi.png
  convert "$work/screen.png" -crop "$((win_r - win_l))x$((win_b - win_t))+$win_l+$win_t" +repage "$shot"
  log "screenshot: $shot"

  convert "$work/screen.png" "$work/screen.ppm"
  python3 "$e2e_dir/windowcheck.py" "$work/screen.ppm" "$work/$case_name.windump" "$dpi" \
    >"$work/$case_name.checks" || {
    cat "$work/$case_name.checks"
    case_fail "the window at $dpi DPI failed its checks"
  }
  sed "s/^/[$name] $dpi DPI: /" "$work/$case_name.checks"
  [ "$win_l $win_t" = "120 40" ] ||
    case_fail "the window's corner stands at ($win_l, $win_t), remembered (120, 40)"
  if [ "$dpi" = 96 ]; then
    local diff
    diff=$(compare -metric AE "$reference" "$shot" null: 2>&1) || true
    [ "$diff" = 0 ] ||
      case_fail "at 96 DPI the window differs from $reference in $diff pixels"
    log "96 DPI: pixel for pixel the reference window"
  fi

  send_keys Return
  wait_tool_end
  expect_same_file "$app/JWC_TEMP.TXT" "$work/$case_name.expected" "the answer"
  printf '%s120\r\n40\r\n' "$bom" >"$work/dat.expected"
  expect_same_file "$app/m428.dat" "$work/dat.expected" "m428.dat"
}

for d in "${dpis[@]}"; do
  [[ $d =~ ^[0-9]+$ ]] || fail "not a DPI: $d"
  eval "case_dpi$d() { dpi=$d; dpi_case; }"
done
run_cases "${dpis[@]/#/dpi}"
