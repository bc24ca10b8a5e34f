# Sourced by the window tests (not run): the Escape cases' drawing and what
# an abandoned answer may hold, the same for the Linux and Windows windows.

# circles_drawing FILE: a drawing whose answer takes several of the saver's
# 32 KiB pieces, so that the key is probed again after the first piece is on
# disk: 20,000 circles on layer group 0, layer 1, and one line to convert.
circles_drawing() {
  awk 'BEGIN { printf "lg0\r\nly1\r\n"; for (i = 0; i < 20000; i++) printf "ci %d 0 1\r\n", i
               printf "0 0 5 5\r\n" }' >"$1"
}

# abandoned_answer FILE: the answer was abandoned: neither "hd" nor any
# entity, at most the records that restate the current layer group and
# layer ("hq" when nothing remains).
abandoned_answer() {
  case $(tr -d '\r' <"$1" | tr '\n' ' ') in
    'hq ' | 'lg0 ly1 ' | 'lg0 ' | 'ly1 ') return 0 ;;
    *) return 1 ;;
  esac
}
