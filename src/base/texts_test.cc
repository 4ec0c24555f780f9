// Every text the program writes, against its readable form: the bytes must be exactly the
// Shift-JIS (code page 932) encoding of the text a user reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/diagnostics.h"
#include "base/output_charset.h"
#include "base/texts.h"
#include "driver/driver.h"
#include "sequence/file_copy.h"
#include "sequence/sequence_conversion.h"
#include "sequence/sequence_header.h"
#include "sequence/sequence_listing.h"
#include "test_support.h"
#include "util/path.h"
#include "util/text.h"

namespace {

struct TextCase {
  const char* name;
  const char* bytes;
  const char* decoded;  // UTF-8
};

TEST(TextsTest, MessagesAreTheirShiftJisForms) {
  const TextCase cases[] = {
      {"not found", diagnostic_message(DIAG_NOT_FOUND), "[%s]ファイルが見つかりません！\n"},
      {"short file", diagnostic_message(DIAG_SHORT_FILE),
       "[%s]ファイルが短いですねえ。まあいいか、続行！\n"},
      {"cannot open", diagnostic_message(DIAG_CANNOT_OPEN), "[%s]ファイルがオープンできません！\n"},
      {"not MT-32 sequence", diagnostic_message(DIAG_NOT_MT32_SEQUENCE),
       "[%s]MT-32(CM-]用の RCP file ではありません。COPY だけします！\n"},
      {"not MT-32 control", diagnostic_message(DIAG_NOT_MT32_CONTROL),
       "[%s]MT-32(CM-]用コントロールファイルでは、ありません！\n"},
      {"already D-series", diagnostic_message(DIAG_ALREADY_D_SERIES),
       "[%s]既に D-series用の file です。COPY だけします！\n"},
      {"cannot write", diagnostic_message(DIAG_CANNOT_WRITE), "[%s]書き込み続行できません。！\n"},
      {"overwrite", diagnostic_message(DIAG_OVERWRITE), "[%s]重ね書きします。！\n"},
      {"not copied", diagnostic_message(DIAG_NOT_COPIED), "[%s]コピーしませんでした。！\n"},
      {"searching", searching_format, "ファイル[%s]を検索中..."},
      {"found count", found_count_format, "%d個のファイルがあります。\n"},
      {"finished", finished_text, "終了しました。\n"},
      {"file block", file_block_format, "\nFILE [%s]\nCTRLF[%s]\nTITLE[%s]\n"},
      {"control line", control_line_format, "MT-32 Controle FILE [%s.CM6]\n"},
      {"track label", track_label_text, "Track="},
      {"track number", track_number_format, "[%d]"},
      {"listing line", listing_line_format, "%-*s,%-*s,%8ld,%s\n"},
  };
  for (const TextCase& text : cases) {
    ASSERT_NE(text.bytes, nullptr) << text.name;
    EXPECT_EQ(std::string(text.bytes), to_sjis(text.decoded)) << text.name;
  }
  EXPECT_EQ(diagnostic_message(0), nullptr);
  EXPECT_EQ(diagnostic_message(9), nullptr);
}

TEST(TextsTest, UsageLinesAreTheirShiftJisForms) {
  const char* const decoded[] = {
      "==== Convert .RCP .CM6 to .RCP .110(.D20) for RCM-PC98 Ver.2 ================",
      " 使用法：KAVO [-t][-p][-cCNF_FILE] ORG_FILE[.rcp]",
      "-----------------------------------------------------------------------------",
      "<Option> -t:         file name, title, controle file表示のみ。",
      "         -p:         変換テーブルを表示。",
      "         -cCNF_FILE: 変換テーブルをCNF_FILEから読み込む。",
      "<Caution> 変換後のファイルはカレントディレクトリに作られます。同名のファイル ",
      "          がある場合、重ね書きされます。",
      "<Purpose> .RCP -- Control File名を D-series用に Set.",
      "          .CM6 → .110(.D20) PCM音源番号、音色Patchを MT-series相当に変換。",
      "<Return>  0  : Success or Usage Only",
      "          1～: Error count",
      "==============================================================================",
  };
  int count = 0;
  while (usage_lines[count][0] != '\0') ++count;
  ASSERT_EQ(count, 16);
  for (std::size_t i = 0; i < std::size(decoded); ++i) {
    EXPECT_EQ(std::string(usage_lines[i]), to_sjis(decoded[i])) << "line " << i + 1;
  }
  EXPECT_EQ(std::strlen(usage_lines[0]), 77u);
  EXPECT_EQ(std::strlen(usage_lines[2]), 77u);
  EXPECT_EQ(std::strlen(usage_lines[12]), 78u);
  for (int i = 13; i < 16; ++i) {
    for (const char* c = usage_lines[i]; *c != '\0'; ++c) EXPECT_GT(*c, 0) << "line " << i + 1;
  }
}

TEST(TextsTest, BannerIsOneLineWithTheVersionAndTwentyEightBlanks) {
  std::string banner = banner_text;
  const std::string head = "KAVO version 2.3" + std::string(28, ' ');
  ASSERT_EQ(banner.compare(0, head.size(), head), 0);
  EXPECT_NE(banner[head.size()], ' ');
  EXPECT_EQ(banner.find('\n'), banner.size() - 1);
  EXPECT_NE(banner.find("2026"), std::string::npos);
}

}  // namespace
