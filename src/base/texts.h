// The console texts of the program beside its diagnostics, as the Shift-JIS bytes that it
// writes.
#ifndef KAVO_BASE_TEXTS_H_
#define KAVO_BASE_TEXTS_H_

// The banner, with its line end.
extern const char banner_text[];
// The usage text, ended by an empty string; each line is printed with a line end added.
extern const char* const usage_lines[];
// "ファイル[%s]を検索中..." with the search pattern.
extern const char searching_format[];
// "%d個のファイルがあります。\n" with the number of files found.
extern const char found_count_format[];
// "終了しました。\n" after the last file.
extern const char finished_text[];

#endif  // KAVO_BASE_TEXTS_H_
