#!/usr/bin/perl
# Writes a corpus of small exchange files for comparing the Windows and the
# Linux line2solid byte for byte:
#
#   rnd-cp932-NNN.TXT  random drawings in CP932 (no byte-order mark)
#   rnd-utf8-NNN.TXT   random drawings in UTF-8 with its mark, some texts
#                      with characters CP932 lacks
#   rnd-utf16-NNN.TXT  random drawings in UTF-16 LE with its mark (the answer
#                      is then written in the ANSI code page)
#   cp932-NAME.TXT     one file per CP932 character or row that code page
#                      tables are known to disagree on: the characters that
#                      Microsoft maps differently from JIS (U+FF5E, U+2225,
#                      U+FF0D, U+FFE0, ...), NEC row 13, the NEC-selected and
#                      the IBM extensions, the user-defined area
#   utf16-UXXXX.TXT    one file per Unicode character whose way into CP932
#                      differs between tables (U+301C, U+2016, U+2212, U+00A2,
#                      ...), or that CP932 lacks
#   bad-NAME.TXT       bytes that do not decode (both programs must refuse
#                      the file the same way)
#
# Usage: gencorpus.pl OUTDIR [COUNT [SEED]]   (COUNT random files, default 240)
# The same COUNT and SEED always give the same files. Needs iconv.
use strict;
use warnings;

my ($out, $count, $seed) = @ARGV;
die "usage: gencorpus.pl OUTDIR [COUNT [SEED]]\n" unless defined $out;
$count = 240 unless defined $count;
$seed = 428 unless defined $seed;
mkdir $out unless -d $out;

# --- a small random source, the same on every machine ----------------------------
my $state = $seed % 4294967296;
sub rnd {    # 0 <= result < n
  my ($n) = @_;
  $state = ($state * 1103515245 + 12345) % 4294967296;
  return int(($state >> 8) * $n / 16777216);
}
sub pick { return $_[rnd(scalar @_)]; }
sub chance { return rnd(100) < $_[0]; }

# --- numbers in the forms a host writes, and a few it should not ---------------------
sub num {
  my $k = rnd(100);
  return rnd(40001) - 20000 if $k < 30;
  if ($k < 65) {
    my $d = 1 + rnd(6);
    return sprintf('%.*f', $d, (rnd(2000001) - 1000000) / 37.0);
  }
  return sprintf('%d.%de%s%d', rnd(10), rnd(1000), pick('', '+', '-'), rnd(12)) if $k < 70;
  return sprintf('%dE-%d', 1 + rnd(9), 1 + rnd(20)) if $k < 75;
  return sprintf('0.%06d', rnd(1000000)) if $k < 82;
  return sprintf('%d.%09d%06d', rnd(100000), rnd(1000000000), rnd(1000000)) if $k < 90;
  return pick('0', '-0', '1e-12', '123456789012345678', '.5', '5.', '-.25', '1,5', '12abc',
              '1e400', '$1F', '0x10');
}
sub nums { return join(' ', map { num() } 1 .. $_[0]); }

# --- CP932 text, as bytes ------------------------------------------------------------
sub dbcs { return chr($_[0]) . chr($_[1]); }
sub trail { my $t = 0x40 + rnd(188); $t++ if $t >= 0x7F; return $t; }    # 0x40-0x7E, 0x80-0xFC
my @pools = (
  sub { dbcs(0x82, 0x9F + rnd(0x53)) },                            # hiragana
  sub { my $t = 0x40 + rnd(0x56); $t++ if $t >= 0x7F; dbcs(0x83, $t) },   # katakana
  sub { dbcs(0x89 + rnd(15), trail()) },                           # kanji, level 1
  sub { dbcs(pick(0x99 .. 0x9F, 0xE0 .. 0xE9), trail()) },         # kanji, level 2
  sub { dbcs(0x82, pick(0x4F .. 0x58, 0x60 .. 0x79, 0x81 .. 0x9A)) },   # full-width alphanumerics
  sub { dbcs(0x81, pick(0x40 .. 0x7E, 0x80 .. 0xAC, 0xB8 .. 0xBF, 0xC8 .. 0xCE, 0xDA .. 0xE8,
                        0xF0 .. 0xF7, 0xFC)) },                    # symbols
  sub { chr(0xA1 + rnd(0x3F)) },                                   # half-width katakana
  sub { pick('A', 'b', 'Z9', ' ', '  ', '\\', '~', '=', '"', "'", '$', '#', '-', '.') },
);
sub jtext {
  my ($n) = @_;
  my $s = '';
  $s .= pick(@pools)->() for 1 .. $n;
  return $s;
}

# Characters outside CP932, written as placeholders and put in after the
# conversion to UTF-8 or UTF-16.
my @extras = (0x00E9, 0x301C, 0x2016, 0x2212, 0x00A2, 0x00A5, 0x20AC, 0x1F600, 0x2603, 0x00A0);
sub extra { return sprintf('@@U%X@@', pick(@extras)); }

# --- records ---------------------------------------------------------------------------
sub header {
  my @r;
  push @r, 'file=C:\\Drawings\\' . jtext(3 + rnd(5)) . ' ' . jtext(2) . '.drw' if chance(70);
  push @r, 'hk ' . num() if chance(40);
  push @r, 'hs ' . nums(16) if chance(60);
  push @r, 'hzs ' . pick('1189 841', '841 594', '594 420', '420 297') if chance(60);
  if (chance(60)) {
    push @r, 'hcw ' . nums(10), 'hch ' . nums(10), 'hcd ' . nums(10),
      'hcc ' . join(' ', map { 1 + rnd(9) } 1 .. 10);
  }
  push @r, 'bz' if chance(15);
  push @r, 'hn ' . nums(4) if chance(40);
  push @r, 'hrgb ' . join(' ', map { rnd(16777216) } 1 .. 8 + rnd(6)) if chance(30);
  return @r;
}

sub attribute {
  my $k = rnd(14);
  return sprintf('lg%X%s', rnd(16), chance(50) ? ' ' . rnd(3) : '') if $k == 0;
  return sprintf('ly%X%s', rnd(16), chance(50) ? ' ' . rnd(3) : '') if $k == 1;
  return 'lgn' . jtext(1 + rnd(6)) if $k == 2;
  return 'lyn' . jtext(1 + rnd(6)) if $k == 3;
  return chance(30) ? 'lc10 ' . rnd(16777216) : 'lc' . pick(0 .. 9, 10, 11, 100, 255) if $k == 4;
  return 'lt' . pick(1 .. 9, 11, 20) if $k == 5;
  return 'lw' . rnd(30) if $k == 6;
  return 'cn"$' . jtext(2 + rnd(5)) if $k == 7;
  return chance(40) ? 'cn0 ' . nums(3) . ' ' . rnd(9) : 'cn' . pick(1 .. 10, 11) if $k == 8;
  return 'cc' . rnd(10) if $k == 9;
  return 'z' . (1 + rnd(5)) if $k == 10;
  return 'pn' . rnd(10) if $k == 11;
  return 'hhp' . (1 + rnd(99)) . pick('', 'ln', 'ci', 'ch') if $k == 12;
  return 'hp' . (1 + rnd(99)) . pick('', '-', 'ln', 'ci', 'ch') . ' ' . nums(2);
}

sub entity {
  my ($utf) = @_;
  my $k = rnd(100);
  return nums(4) if $k < 45;                                       # bare line
  return pick('0 0 0 0', '5 5 5 5', '1e-11 0 0 0') if $k < 47;     # zero length
  if ($k < 52) {                                                   # curve run
    my @r = ('pl');
    push @r, nums(4) for 1 .. 2 + rnd(4);
    push @r, '#' if chance(50);
    return @r;
  }
  return 'ci ' . nums(3) if $k < 58;
  return 'ci ' . nums(7) if $k < 62;
  if ($k < 74) {
    my $t = jtext(1 + rnd(12));
    $t .= extra() if $utf && chance(40);
    return pick(qw(ch cv cs cr co cp ct ck cz c2)) . ' ' . nums(4) . ' "' . $t;
  }
  return 'msg', nums(4), 'cs ' . nums(4) . ' "' . jtext(1 + rnd(4)) if $k < 77;
  return 'pt ' . nums(2) if $k < 80;
  return 'pt ' . nums(4) . ' ' . rnd(20) if $k < 82;
  return 'BL ' . nums(2) . ' ' . jtext(1 + rnd(4)) if $k < 84;
  return 'sl ' . nums(pick(4, 6, 8)) if $k < 92;
  return pick('sc', 'se') . ' ' . nums(7) . ' ' . rnd(4) if $k < 96;
  return pick('so', 'sg') . ' ' . nums(8);
}

sub random_drawing {
  my ($utf) = @_;
  my @r = chance(80) ? header() : ();
  my $n = 3 + rnd(40);
  for (1 .. $n) {
    push @r, chance(30) ? attribute() : entity($utf);
  }
  push @r, '' if chance(10);
  push @r, '   ' . nums(4) . '   ' if chance(10);
  return @r;
}

# --- writing ---------------------------------------------------------------------------
sub put {
  my ($name, $bytes) = @_;
  open(my $fh, '>:raw', "$out/$name") or die "$out/$name: $!\n";
  print $fh $bytes;
  close $fh or die "$out/$name: $!\n";
}

sub iconv_from_cp932 {
  my ($bytes, $to) = @_;
  my $tmp = "$out/.gencorpus.tmp";
  put('.gencorpus.tmp', $bytes);
  my $converted = `iconv -f CP932 -t $to "$tmp"`;
  die "iconv failed\n" if $?;
  unlink $tmp;
  return $converted;
}

sub utf8_of {
  my ($cp) = @_;
  my $s = chr($cp);
  utf8::encode($s);
  return $s;
}

sub utf16le_of {
  my ($cp) = @_;
  return pack('v', $cp) if $cp < 0x10000;
  my $v = $cp - 0x10000;
  return pack('vv', 0xD800 + ($v >> 10), 0xDC00 + ($v & 0x3FF));
}

sub lines_crlf { return join('', map { "$_\r\n" } @_); }

# Random drawings.
my $n_utf8 = int($count / 4);
my $n_utf16 = int($count / 16);
my $n_cp932 = $count - $n_utf8 - $n_utf16;
for my $i (1 .. $n_cp932) {
  my $eol = chance(85) ? "\r\n" : pick("\n", "\r");
  my $body = join('', map { "$_$eol" } random_drawing(0));
  put(sprintf('rnd-cp932-%03d.TXT', $i), $body);
}
for my $i (1 .. $n_utf8) {
  my $body = iconv_from_cp932(lines_crlf(random_drawing(1)), 'UTF-8');
  $body =~ s/\@\@U([0-9A-F]+)\@\@/utf8_of(hex $1)/ge;
  put(sprintf('rnd-utf8-%03d.TXT', $i), "\xEF\xBB\xBF" . $body);
}
for my $i (1 .. $n_utf16) {
  my $body = iconv_from_cp932(lines_crlf(random_drawing(1)), 'UTF-16LE');
  my $mark = join('', map { "$_\0" } split //, '@@U');
  $body =~ s/\Q$mark\E((?:[0-9A-F]\0)+)\@\0\@\0/utf16le_of(hex(join('', grep { $_ ne "\0" } split(m{}, $1))))/ge;
  put(sprintf('rnd-utf16-%03d.TXT', $i), "\xFF\xFE" . $body);
}

# One small drawing around a text: a line (so that there is something to
# convert), the text, and a font record holding the same characters.
sub around {
  my ($text) = @_;
  return lines_crlf('lg0', 'ly1', 'lc2', '0 0 100 0', 'cn"$' . $text, 'ch 0 0 10 0 "A' . $text . 'Z');
}

# CP932 characters and rows that tables disagree on.
my %cp932 = (
  '815F-backslash-fullwidth' => [0x815F], '8160-wave-dash' => [0x8160],
  '8161-double-vertical-line' => [0x8161], '817C-minus' => [0x817C],
  '8191-cent' => [0x8191], '8192-pound' => [0x8192], '81CA-not' => [0x81CA],
  '8150-overline' => [0x8150], '818F-yen-fullwidth' => [0x818F],
  '815C-em-dash' => [0x815C], '81E0-approx-equal' => [0x81E0],
  '5C-7E-ascii' => [0x5C, 0x7E],
);
sub row {    # every double-byte code from first to last
  my ($first, $last) = @_;
  my @c;
  for my $c ($first .. $last) {
    my $t = $c & 0xFF;
    push @c, $c if $t >= 0x40 && $t <= 0xFC && $t != 0x7F;
  }
  return \@c;
}
$cp932{'row13-nec-8740'} = [grep { $_ != 0x875E && ($_ < 0x8776 || $_ > 0x877D) } @{row(0x8740, 0x879C)}];
$cp932{'nec-selected-ibm-ed'} = row(0xED40, 0xEDFC);
$cp932{'nec-selected-ibm-ee'} = [grep { $_ <= 0xEEEC || $_ >= 0xEEEF } @{row(0xEE40, 0xEEFC)}];
$cp932{'ibm-ext-fa'} = row(0xFA40, 0xFAFC);
$cp932{'ibm-ext-fb'} = row(0xFB40, 0xFBFC);
$cp932{'ibm-ext-fc'} = row(0xFC40, 0xFC4B);
$cp932{'user-defined-f040'} = row(0xF040, 0xF0FC);
$cp932{'user-defined-f9fc'} = row(0xF940, 0xF9FC);
$cp932{'half-width-katakana'} = [0xA1 .. 0xDF];
for my $name (sort keys %cp932) {
  my $text = join('', map { $_ > 0xFF ? dbcs($_ >> 8, $_ & 0xFF) : chr($_) } @{$cp932{$name}});
  put("cp932-$name.TXT", around($text));
}

# Unicode characters whose way into CP932 differs between tables, or that it
# lacks; in UTF-16 files, whose answer is written in the ANSI code page.
my @unicode = (
  0x301C, 0xFF5E, 0x2016, 0x2225, 0x2212, 0xFF0D, 0x00A2, 0xFFE0, 0x00A3, 0xFFE1, 0x00AC,
  0xFFE2, 0x00A6, 0xFFE4, 0x2014, 0x2015, 0x00A5, 0x203E, 0xFF3C, 0x2116, 0x2121, 0x2252,
  0x2261, 0x222B, 0x221A, 0x22A5, 0x2220, 0x2235, 0x2229, 0x222A, 0x7E8A, 0x2170, 0x2160,
  0xFF07, 0xFF02, 0xE000, 0xE757, 0xE758, 0x0080, 0x00A0, 0xF8F0, 0xF8F1, 0xF8F2, 0xF8F3,
  0x00E9, 0x00C5, 0x20AC, 0x0391, 0x0410, 0xFF61, 0x3000, 0x1F600, 0x2603, 0xFFFD,
);
for my $cp (@unicode) {
  my $text = join('', map { utf16le_of($_) } (0x41, $cp, 0x5A));
  my $body = join('', map { join('', map { "$_\0" } split //, $_) . "\r\0\n\0" }
    'lg0', 'ly1', 'lc2', '0 0 100 0');
  $body .= join('', map { "$_\0" } split //, 'ch 0 0 10 0 "') . $text . "\r\0\n\0";
  put(sprintf('utf16-U%04X.TXT', $cp), "\xFF\xFE" . $body);
}
# A lone surrogate in UTF-16.
put('utf16-lone-surrogate.TXT', "\xFF\xFE" . join('', map { "$_\0" } split //, "0 0 1 1\r\nch 0 0 1 0 \"A")
  . pack('v', 0xD800) . "Z\0\r\0\n\0");

# Bytes that do not decode.
my %bad = (
  'cp932-80' => "\x80", 'cp932-A0' => "\xA0", 'cp932-FD' => "\xFD", 'cp932-FE' => "\xFE",
  'cp932-FF' => "\xFF", 'cp932-lead-blank' => "\x81 ", 'cp932-lead-7F' => "\x81\x7F",
  'cp932-8540-unassigned' => "\x85\x40", 'cp932-EF40-unassigned' => "\xEF\x40",
  'cp932-lead-at-end' => undef, 'utf8-overlong' => "\xC0\xAF", 'utf8-cut' => "\xE3\x81",
  'utf8-surrogate' => "\xED\xA0\x80",
);
for my $name (sort keys %bad) {
  my $body = lines_crlf('lg0', 'ly1', '0 0 100 0');
  if (!defined $bad{$name}) {
    $body .= "ch 0 0 1 0 \"A\x81";
  } elsif ($name =~ /^utf8/) {
    $body = "\xEF\xBB\xBF" . $body . "ch 0 0 1 0 \"A$bad{$name}Z\r\n";
  } else {
    $body .= "ch 0 0 1 0 \"A$bad{$name}Z\r\n";
  }
  put("bad-$name.TXT", $body);
}
# A NUL byte ends the text: what follows it is not read.
put('nul-in-middle.TXT', lines_crlf('0 0 1 1') . "\0" . lines_crlf('2 2 3 3'));
