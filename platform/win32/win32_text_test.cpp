#include "platform/win32/win32_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace lumivane::platform::win32 {
namespace {

struct CommandLineCase {
  std::wstring_view Line;
  std::wstring_view Arguments;
};

TEST(ArgumentsAfterProgram, SkipsTheProgramTokenAndTheBlanksAfterIt) {
  constexpr CommandLineCase kCases[] = {
      {L"", L""},
      {L"lumivane.scr", L""},
      {L"lumivane.scr /s", L"/s"},
      {L"lumivane.scr \t  /p 1234", L"/p 1234"},
      {L"C:\\saver\\lumivane.scr /c:4660", L"/c:4660"},
      {L"\"C:\\Program Files\\lumivane.scr\" /s", L"/s"},
      // The token ends at its closing quote, blank or not.
      {L"\"C:\\a b\\lumivane.scr\"/c", L"/c"},
      // An unclosed quote takes the whole line.
      {L"\"C:\\a b\\lumivane.scr /s", L""},
      // What follows the first argument stays as it stands, blanks included.
      {L"lumivane.scr /a  42  ", L"/a  42  "},
      {L"lumivane.scr\t/S", L"/S"},
  };
  for (const CommandLineCase& c : kCases) {
    EXPECT_EQ(ArgumentsAfterProgram(c.Line), c.Arguments) << WideToUtf8(c.Line);
  }
}

TEST(TextConversion, RoundTripsJapaneseText) {
  // "ＭＳ Ｐゴシック"
  const std::string name =
      "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";
  const std::wstring wide = Utf8ToWide(name);
  EXPECT_EQ(wide, L"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF");
  EXPECT_EQ(WideToUtf8(wide), name);
}

}  // namespace
}  // namespace lumivane::platform::win32
