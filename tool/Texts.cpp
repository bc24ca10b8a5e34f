// The texts the user sees, in one place for both window layers and the
// headless converter. Every text is Japanese; the few characters that look
// like ASCII but are not are spelled out beside each text.
#include "tool/Unit1.h"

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

}  // namespace Texts
