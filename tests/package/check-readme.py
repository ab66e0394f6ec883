#!/usr/bin/env python3
"""The Japanese readme's lines as an editor shows them.

check-readme.py README...

The readme gives each paragraph one line and leaves the wrapping to the
editor, so a line may break only where a paragraph, a list item or a heading
ends. Checked for each README:

- no line starts with a character that Japanese line breaking keeps off the
  start of a line (closing brackets, punctuation, the long-vowel mark, small
  kana, iteration marks);
- no word of katakana runs on from one line to the next;
- no sentence runs on from one line to the next: a line that ends in the
  middle of Japanese text and a next line that goes on with it are one
  paragraph wrapped by hand.

Before the files, the rules are run on a table of lines that they must
refuse and lines that they must let through, so a rule that stopped finding
anything fails here.
"""
import pathlib
import sys

# Kept off the start of a line (JIS X 4051's 行頭禁則, with the ASCII ones).
NOT_AT_LINE_START = set(
    "、。，．・：；？！゛゜ー―‐〜～…‥"
    "）］｝〕〉》」』】〙〗〟’”｠»"
    "ヽヾゝゞ々〻"
    "ぁぃぅぇぉっゃゅょゎゕゖ"
    "ァィゥェォッャュョヮヵヶㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿ"
    "ｧｨｩｪｫｬｭｮｯｰ､｡｣"
    ")]},.;:!?"
)
LEADING_BLANKS = " \t\u3000"


def is_katakana(ch):
    return "\u30a1" <= ch <= "\u30ff" or "\u31f0" <= ch <= "\u31ff" or "\uff66" <= ch <= "\uff9f"


def is_hiragana(ch):
    return "\u3041" <= ch <= "\u309f"


def is_japanese_letter(ch):
    """Kana or kanji: what a sentence goes on with, as opposed to its
    punctuation, brackets, digits and Latin words."""
    return (is_hiragana(ch) or is_katakana(ch) or "\u4e00" <= ch <= "\u9fff"
            or ch in "々〆")


def problems(lines):
    """(line number, what is wrong) for each fault in lines (without their
    line ends)."""
    found = []
    for number, line in enumerate(lines, 1):
        text = line.lstrip(LEADING_BLANKS)
        if text and text[0] in NOT_AT_LINE_START:
            found.append((number, "starts with %r, which may not start a line: %s" % (text[0], line)))
    for number in range(1, len(lines)):
        before = lines[number - 1].rstrip(LEADING_BLANKS)
        after = lines[number].lstrip(LEADING_BLANKS)
        if not before or not after:
            continue
        if is_katakana(before[-1]) and is_katakana(after[0]):
            found.append((number + 1, "a katakana word split across lines: %s / %s"
                          % (before[-8:], after[:8])))
        elif is_japanese_letter(after[0]) and (
                is_japanese_letter(before[-1])
                # a Latin word, then the particle after it
                or (before[-1].isascii() and before[-1].isalnum() and is_hiragana(after[0]))):
            found.append((number + 1, "a sentence broken across lines: %s / %s"
                          % (before[-8:], after[:8])))
    return found


# Lines the rules must refuse (among them the faults of the hard-wrapped
# readme) and lines they must let through.
REFUSED = [
    ["追加、削除、タイトルの変更、インポートは、「保存」を押すまでチャプタ", "ーファイルに書き込まれません。"],
    ["以前のシステムのコードページのフ", "ァイルも読み込めます。"],
    ["TVTest のウィンドウをクリ", "ックすると、キーは TVTest に戻ります。"],
    ["Tavrel_Chapter.tvtp を TVTest の Plugins フォル", "ダー にコピーします。"],
    ["下の「コマンド」をキーやリモコ", "ンのボタンに割り当てます。"],
    ["Tavrel ドライバーで再生して", "いる録画ファイルにチャプターを付けます。"],
    ["詳しくは LICENSE.txt", "をご覧ください。"],
    ["  、で始まる行"],
    ["」で始まる行"],
    ["ゃで始まる行"],
    ["。"],
    ["), closing a bracket"],
]
ACCEPTED = [
    ["■ コマンド", "", "次のチャプター (NextChapter)", "再生位置より後にある最初のチャプターへ移動します。"],
    ["「チャプターをコピー」", "チャプターを text 形式でクリップボードにコピーします。"],
    ["  Tavrel_Chapter.tvtp       プラグイン本体", "  Tavrel_ChapterExport.exe  チャプターファイルを書き出す"],
    ["- 一つ目の項目です。", "- 二つ目の項目です。"],
    ["終了コード:", "  0  書き出しました。"],
    ["Tavrel_ChapterExport.exe FORMAT CHAPTER_FILE OUTPUT_FILE", "チャプターファイルを書き出します。"],
]


def check_rules():
    failures = []
    for lines in REFUSED:
        if not problems(lines):
            failures.append("the rules let through %r" % lines)
    for lines in ACCEPTED:
        for number, what in problems(lines):
            failures.append("the rules refuse %r (line %d: %s)" % (lines, number, what))
    return failures


def main():
    failures = check_rules()
    for failure in failures:
        print("FAIL: " + failure)
    for path in map(pathlib.Path, sys.argv[1:]):
        data = path.read_bytes()
        text = data.decode("utf-8-sig")
        lines = text.replace("\r\n", "\n").split("\n")
        found = problems(lines)
        for number, what in found:
            print("FAIL: %s:%d: %s" % (path, number, what))
        failures += found
        if not found:
            print("PASS: %s: %d lines, each a whole paragraph, item or heading" % (path, len(lines)))
    if len(sys.argv) < 2:
        print("usage: check-readme.py README...")
        return 2
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
