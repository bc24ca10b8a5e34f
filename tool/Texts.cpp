// The texts the user sees, in one place for both window layers and the
// headless converter. Every text is Japanese; the few characters that look
// like ASCII but are not are spelled out beside each text.
#include "tool/Texts.h"

#include <iterator>
#include <string>
#include <string_view>

namespace Texts {

// The hyphen after "m428" is the full-width hyphen-minus U+FF0D.
const std::u16string Title = u"m428\uFF0D線を線ソリッドに変更";
const std::u16string Label1 = u"◆線データを線ソリッドデータに変換します";
const std::u16string Label3 = u"※線種は無効化され実線状態となります";
// Ends in the full-width colon U+FF1A; the line count follows it.
const std::u16string CountPrefix = u"選択した線数\uFF1A";
// Full-width "OK", a half-width blank, then the accelerator Y marked by "&".
const std::u16string OkCaption = u"\uFF2F\uFF2B (&Y)";
const std::u16string CancelCaption = u"キャンセル (&N)";
const std::u16string NoLines = u"線は選択されていませんので何もせず終了します";
const std::u16string StatusBusy = u"処理中です";
// The arrow is U+2192, the blank before "変更" the full-width blank U+3000.
const std::u16string StatusConverting = u"線\u2192線ソリッド\u3000変更中です";
const std::u16string StatusWriting = u"ファイル生成中です";

// --- Messages with details --------------------------------------------------

namespace {

std::u16string Ascii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

std::u16string Number(size_t n) { return Ascii(std::to_string(n)); }

// "U+20B0B", and the character itself in full-width brackets when it can be
// shown (not a lone surrogate, not a control).
std::u16string CharacterName(char32_t c) {
  std::u16string s = Ascii(CodePointName(c));
  const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
  if (!surrogate && c >= 0x20 && c != 0x7F && c <= 0x10FFFF) {
    s += u'（';
    if (c >= 0x10000) {
      s += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      s += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      s += static_cast<char16_t>(c);
    }
    s += u'）';
  }
  return s;
}

}  // namespace

std::u16string FileNotRead(const std::u16string& path, const LoadResult& why) {
  // Short lines: the message box is as wide as its longest line.
  std::u16string reason, todo;
  switch (why.status) {
    case LoadResult::Ok:
    case LoadResult::NotFound:
      return std::u16string();
    case LoadResult::DecodeFailed:
      if (why.cause == LoadResult::Cause::Nul) {
        reason = u"ファイルの " + Number(why.errorOffset + 1) +
                 u" バイト目に、CADが書くはずのない\nNUL文字（0x00）があります。ファイルが壊れています。";
        todo = u"CADから、もう一度実行してください。";
        break;
      }
      reason = u"ファイルの " + Number(why.errorOffset + 1) + u" バイト目が、\n文字コード " +
               Ascii(EncodingName(why.encoding)) + u" の文字として読めません。";
      todo = u"CADから、もう一度実行してください。\n"
             u"繰り返し起きるときは、選択した図形の文字に\n読めない文字がないか確かめてください。";
      break;
    case LoadResult::OpenFailed:
      reason = u"ファイルを開けません（読み取りの権限がないか、\nほかのプログラムが使っています）。";
      todo = u"ファイルとフォルダーの権限を確かめ、ファイルを使っている\n"
             u"プログラムを閉じてから、もう一度実行してください。";
      break;
    case LoadResult::ReadFailed:
      if (why.cause == LoadResult::Cause::Changed) {
        reason = u"読み込んでいる間に、ファイルが書き換えられました。";
        todo = u"ほかのプログラムがファイルを書き換えていないか確かめ、\n"
               u"CADから、もう一度実行してください。";
      } else {
        reason = u"読み込みの途中でエラーが起きました。";
        todo = u"ファイルのあるドライブを確かめてから、もう一度実行してください。";
      }
      break;
    case LoadResult::NoMemory:
      reason = u"メモリが足りません。";
      todo = u"ほかのプログラムを閉じるか、選択する図形を減らして、\nもう一度実行してください。";
      break;
    case LoadResult::TooLarge:
      reason = u"ファイルが大きすぎます（" + Number(why.bytes) + u" バイト。\n読み込めるのは " +
               Number(MaxLoadBytes) + u" バイトまでです）。";
      todo = u"選択する図形を減らして、もう一度実行してください。";
      break;
  }
  return u"次のファイルを読み込めなかったため、何も変更せずに終了します。\n" + path +
         u"\n\n理由：" + reason + u"\n\n" + todo;
}

std::u16string AnswerNotSaved(const std::u16string& path, const SaveResult& why,
                              std::string_view encoding) {
  const std::u16string enc = Ascii(encoding);
  return u"変換結果を保存しませんでした（図面は何も変わりません）。\n\n文字 " +
         CharacterName(why.firstReplaced) + u" は文字コード " + enc +
         u" で書けないため、\n保存すると「?」に変わってしまいます（変換結果の " +
         Number(why.firstReplacedLine) + u" 行目）。\nファイルは元のままです：\n" + path +
         u"\n\nこの文字を " + enc + u" で書ける文字に直してから、\nもう一度実行してください。";
}

std::u16string SaveFailed(const std::u16string& path, const SaveResult& why) {
  // Whatever the cause, the host finds its own file: the drawing does not
  // change, and running the tool again from the host is the way back.
  struct Advice {
    SaveResult::Cause cause;
    const char16_t* reason;
    const char16_t* todo;  // followed by "CADから、もう一度実行してください。"
  };
  static const Advice kAdvice[] = {
      {SaveResult::Cause::ReadOnly, u"ファイルが読み取り専用になっています。",
       u"ファイルのプロパティで「読み取り専用」を外してから、"},
      {SaveResult::Cause::Denied, u"ファイルかフォルダーに書き込む権限がないか、\n書き込めない場所です。",
       u"ファイルとフォルダーの権限を確かめてから、"},
      {SaveResult::Cause::DiskFull, u"ディスクの空き容量が足りません。",
       u"不要なファイルを削除して空き容量を増やしてから、"},
      {SaveResult::Cause::Busy,
       u"ほかのプログラムがファイルを使っているか、\nファイルを書き換える権限がありません。",
       u"ファイルを使っているプログラムを閉じてから、"},
      {SaveResult::Cause::NoMemory, u"メモリが足りません。",
       u"ほかのプログラムを閉じるか、選択する図形を減らしてから、"},
      {SaveResult::Cause::Other, u"書き込みの途中でエラーが起きました。",
       u"ファイルのあるドライブを確かめてから、"},
  };
  const Advice* a = &kAdvice[std::size(kAdvice) - 1];  // Other
  for (const Advice& candidate : kAdvice) {
    if (candidate.cause == why.cause) a = &candidate;
  }
  return u"変換結果を保存できませんでした。図面は変わりません。\n" + path + u"\n\n理由：" +
         a->reason + u"\n\n" + a->todo + u"\nCADから、もう一度実行してください。";
}

}  // namespace Texts
