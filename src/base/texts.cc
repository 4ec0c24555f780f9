// The console texts of the program beside its diagnostics. Every text is kept as the
// Shift-JIS bytes that the program writes, with its decoded form in the comment above it.
#include "base/texts.h"

// "KAVO version 2.3", 28 blanks, the notice.
const char banner_text[] =
    "KAVO version 2.3"
    "                            "
    "Copyright (C) 2026 the KAVO developers\n";

const char* const usage_lines[] = {
    "==== Convert .RCP .CM6 to .RCP .110(.D20) for RCM-PC98 Ver.2 ================",
    //  使用法：KAVO [-t][-p][-cCNF_FILE] ORG_FILE[.rcp]
    " \x8eg\x97p\x96@\x81"
    "FKAVO [-t][-p][-cCNF_FILE] ORG_FILE[.rcp]",
    "-----------------------------------------------------------------------------",
    // <Option> -t:         file name, title, controle file表示のみ。
    "<Option> -t:         file name, title, controle file\x95\\\x8e\xa6\x82\xcc\x82\xdd\x81"
    "B",
    //          -p:         変換テーブルを表示。
    "         -p:         \x95\xcf\x8a\xb7\x83"
    "e\x81[\x83u\x83\x8b\x82\xf0\x95\\\x8e\xa6\x81"
    "B",
    //          -cCNF_FILE: 変換テーブルをCNF_FILEから読み込む。
    "         -cCNF_FILE: \x95\xcf\x8a\xb7\x83"
    "e\x81[\x83u\x83\x8b\x82\xf0"
    "CNF_FILE\x82\xa9\x82\xe7\x93\xc7\x82\xdd\x8d\x9e\x82\xde\x81"
    "B",
    // <Caution> 変換後のファイルはカレントディレクトリに作られます。同名のファイル
    "<Caution> \x95\xcf\x8a\xb7\x8c\xe3\x82\xcc\x83t\x83@\x83"
    "C\x83\x8b\x82\xcd\x83J\x83\x8c\x83\x93\x83g\x83"
    "f\x83"
    "B\x83\x8c\x83N\x83g\x83\x8a\x82\xc9\x8d\xec\x82\xe7\x82\xea\x82\xdc\x82\xb7\x81"
    "B\x93\xaf\x96\xbc\x82\xcc\x83t\x83@\x83"
    "C\x83\x8b ",
    //           がある場合、重ね書きされます。
    "          \x82\xaa\x82\xa0\x82\xe9\x8f\xea\x8d\x87\x81"
    "A\x8f"
    "d\x82\xcb\x8f\x91\x82\xab\x82\xb3\x82\xea\x82\xdc\x82\xb7\x81"
    "B",
    // <Purpose> .RCP -- Control File名を D-series用に Set.
    "<Purpose> .RCP -- Control File\x96\xbc\x82\xf0 D-series\x97p\x82\xc9 Set.",
    //           .CM6 → .110(.D20) PCM音源番号、音色Patchを MT-series相当に変換。
    "          .CM6 \x81\xa8 .110(.D20) PCM\x89\xb9\x8c\xb9\x94\xd4\x8d\x86\x81"
    "A\x89\xb9\x90"
    "FPatch\x82\xf0 MT-series\x91\x8a\x93\x96\x82\xc9\x95\xcf\x8a\xb7\x81"
    "B",
    "<Return>  0  : Success or Usage Only",
    //           1～: Error count
    "          1\x81`: Error count",
    "==============================================================================",
    "Free software: use, copy and pass it on,     Problems and questions: see the",
    "changed or not, with this notice. There is   README.md that comes with KAVO,",
    "no warranty: keep a copy of your songs.      under \"Reporting problems\".",
    "",
};

// ファイル[%s]を検索中...
const char searching_format[] =
    "\x83t\x83@\x83"
    "C\x83\x8b[%s]\x82\xf0\x8c\x9f\x8d\xf5\x92\x86...";
// %d個のファイルがあります。\n
const char found_count_format[] =
    "%d\x8c\xc2\x82\xcc\x83t\x83@\x83"
    "C\x83\x8b\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb7\x81"
    "B\n";
// 終了しました。\n
const char finished_text[] =
    "\x8fI\x97\xb9\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81"
    "B\n";
