// Texts: what the user sees, in one place for both window layers and the
// headless converter: the window's texts and the messages that say why the
// exchange file was not read or the answer not saved.
#pragma once

#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace Texts {
// Window caption and application title: "m428－線を線ソリッドに変更".
extern const std::u16string Title;
extern const std::u16string Label1;         // "◆線データを線ソリッドデータに変換します"
extern const std::u16string Label3;         // "※線種は無効化され実線状態となります"
extern const std::u16string CountPrefix;    // "選択した線数："
extern const std::u16string OkCaption;      // "ＯＫ (&Y)"
extern const std::u16string CancelCaption;  // "キャンセル (&N)"
extern const std::u16string NoLines;        // "線は選択されていませんので何もせず終了します"
extern const std::u16string StatusBusy;     // "処理中です"
extern const std::u16string StatusConverting;  // "線→線ソリッド　変更中です"
extern const std::u16string StatusWriting;     // "ファイル生成中です"

// OK's message when the exchange file at path exists but was not read (why):
// the file, the reason and what to do. Empty when why is Ok or NotFound,
// which keep the message NoLines.
std::u16string FileNotRead(const std::u16string& path, const LoadResult& why);
// The message when the answer was not saved because a character of it has
// no code in the answer's encoding (why.replaced != 0): the character, its
// line of the answer, the file, and what to do.
std::u16string AnswerNotSaved(const std::u16string& path, const SaveResult& why,
                              std::string_view encoding);
// The message when saving the answer failed (why.status() is Failed): the
// drawing does not change, the file, the reason and what to do.
std::u16string SaveFailed(const std::u16string& path, const SaveResult& why);
}  // namespace Texts
