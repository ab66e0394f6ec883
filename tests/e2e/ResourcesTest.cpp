// The built plug-in's resources, read back from the image: the dialog
// templates' styles, texts and controls, and a layout in which every control
// can be seen and used.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testhost/TestHost.h"

namespace {

// Opens the built plug-in as a data file, finds its dialog templates, manifest and version block,
// and checks them against tables and rules of layout. ParseDialog walks a raw template with Reader
// and fills a ParsedDialog, which the tests compare with an ExpectedDialog or measure as
// rectangles. Reader keeps one moving position, so fields have to be read in exactly the order the
// template stores them. The fixture loads the module before each test and frees it afterwards, and
// the resource pointers it hands out are good only in between.
struct ExpectedControl {
    int id;
    const wchar_t *cls;
    const wchar_t *text;
    DWORD style;
};

// Has no x or y, because the test wants 0 for both in every template.
struct ExpectedDialog {
    int id;
    DWORD style;
    short cx, cy;
    const wchar_t *caption;
    std::vector<ExpectedControl> controls;
};

struct ParsedControl {
    DWORD style, exStyle;
    short x, y, cx, cy;
    int id;
    std::wstring cls, text;
};

struct ParsedDialog {
    WORD version, signature;
    DWORD exStyle, style;
    short x, y, cx, cy;
    std::wstring menu, cls, caption, face;
    WORD points, weight;
    BYTE italic, charset;
    std::vector<ParsedControl> controls;
};

// Keeps the start beside the position, because alignment is counted from the start of the
// template. It is given no length, so p has to point at a whole template.
class Reader {
public:
    explicit Reader(const BYTE *p) : m_Start(p), m_P(p) {}
    // Moves on by the size of T, so T has to be the stored type: two bytes for a WORD, four for a
    // DWORD.
    template <typename T>
    T Get() {
        T value;
        memcpy(&value, m_P, sizeof(T));
        m_P += sizeof(T);
        return value;
    }
    // Reads past the terminating zero but does not keep it; an empty string still takes up two
    // bytes.
    std::wstring String() {
        std::wstring s;
        for (WCHAR c; (c = Get<WCHAR>()) != 0;) s += c;
        return s;
    }
    // A name or an ordinal; predefined control classes by their lower-case names.
    std::wstring NameOrOrdinal() {
        // Looks at the first word without moving: unless it is 0xFFFF it already belongs to the
        // string, and String has to read it again. A first word of 0 gives an empty string, which
        // is how a template says that it has no menu or uses the default dialog class.
        WCHAR first;
        memcpy(&first, m_P, sizeof(first));
        if (first == 0xFFFF) {
            // Steps over the marker to reach the ordinal. FFFF 0080 gives "button"; FFFF 0085,
            // which has no case here, gives "#133".
            Get<WCHAR>();
            const WORD ordinal = Get<WORD>();
            switch (ordinal) {
            case 0x80:
                return L"button";
            case 0x81:
                return L"edit";
            case 0x82:
                return L"static";
            }
            return L"#" + std::to_wstring(ordinal);
        }
        return String();
    }
    // Moves up to the next multiple of four: offset 30 becomes 32, and 32 stays.
    void AlignDword() {
        while ((m_P - m_Start) % 4) ++m_P;
    }
    void Skip(size_t n) { m_P += n; }

private:
    const BYTE *m_Start;
    const BYTE *m_P;
};

// Window class names ignore case, so the test lowers both sides before it compares them.
std::wstring Lower(std::wstring s) {
    for (wchar_t &c : s) c = static_cast<wchar_t>(towlower(c));
    return s;
}

// A field skipped or read at the wrong size would shift everything after it, so the help ids are
// read too although nothing uses them.
ParsedDialog ParseDialog(const BYTE *p) {
    Reader r(p);
    ParsedDialog d;
    d.version = r.Get<WORD>();
    d.signature = r.Get<WORD>();
    r.Get<DWORD>();  // help id
    d.exStyle = r.Get<DWORD>();
    d.style = r.Get<DWORD>();
    const WORD count = r.Get<WORD>();
    d.x = r.Get<short>();
    d.y = r.Get<short>();
    d.cx = r.Get<short>();
    d.cy = r.Get<short>();
    d.menu = r.NameOrOrdinal();
    d.cls = r.NameOrOrdinal();
    d.caption = r.String();
    // The font fields are there only when the style has DS_SETFONT (0x40). The three styles the
    // test expects, ending in C8 or 48, all have that bit.
    d.points = r.Get<WORD>();
    d.weight = r.Get<WORD>();
    d.italic = r.Get<BYTE>();
    d.charset = r.Get<BYTE>();
    d.face = r.String();
    for (WORD i = 0; i < count; ++i) {
        // A control starts on a DWORD boundary, but the strings and creation data before it can
        // end between two.
        r.AlignDword();
        ParsedControl c;
        r.Get<DWORD>();  // help id
        c.exStyle = r.Get<DWORD>();
        c.style = r.Get<DWORD>();
        c.x = r.Get<short>();
        c.y = r.Get<short>();
        c.cx = r.Get<short>();
        c.cy = r.Get<short>();
        // Stored as 32 bits, so 0xFFFFFFFF turns into the -1 of the expected tables.
        c.id = static_cast<int>(r.Get<DWORD>());
        c.cls = r.NameOrOrdinal();
        c.text = r.NameOrOrdinal();
        // The word is the size in bytes of the creation data behind it. It is read before Skip
        // moves, so the jump starts after the word itself.
        r.Skip(r.Get<WORD>());
        d.controls.push_back(c);
    }
    return d;
}

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Path = CTestHost::FindBuiltPlugin();
        ASSERT_FALSE(m_Path.empty());
        // Loaded as a data file, the DLL does not run its DllMain and its imports are not
        // resolved, so none of the plug-in's code starts here.
        m_Module = ::LoadLibraryExW(m_Path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(nullptr, m_Module);
    }
    void TearDown() override {
        // TearDown also runs when an assertion in SetUp has failed, and the module can then still
        // be null.
        if (m_Module) ::FreeLibrary(m_Module);
    }
    // Returns null when the resource is not found and then leaves *pSize as it was. The pointer
    // leads into the loaded module, so the caller does not free it.
    const BYTE *Find(LPCWSTR type, LPCWSTR name, WORD lang, DWORD *pSize = nullptr) {
        HRSRC res = ::FindResourceExW(m_Module, type, name, lang);
        if (res == nullptr) return nullptr;
        if (pSize) *pSize = ::SizeofResource(m_Module, res);
        return static_cast<const BYTE *>(::LockResource(::LoadResource(m_Module, res)));
    }

    std::wstring m_Path;
    HMODULE m_Module = nullptr;
};

// Sublanguage 1 shifted up ten bits plus primary language 0x11: 1024 + 17 = 1041.
const WORD kJapanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);

TEST_F(ResourcesTest, DialogTemplatesAreJapaneseWithTheirStylesAndControlsInTabOrder) {
    EXPECT_EQ(1041, kJapanese);
    const ExpectedDialog expectedDialogs[] = {
        {101,
         0x80CA00C8,
         243,
         164,
         L"チャプターの編集",
         {
             {1001, L"SysListView32", L"", 0x5081180D},
             {1002, L"button", L"追加", 0x50010000},
             {1003, L"button", L"削除", 0x50010000},
             // Shown while an import runs.
             {1007, L"msctls_progress32", L"", 0x40800000},
             {1008, L"button", L"中止", 0x40010000},
             {-1, L"button", L"チャプタータイトルの編集", 0x50000007},
             {1004, L"edit", L"", 0x50810080},
             {1005, L"button", L"設定", 0x50010000},
             {1, L"button", L"保存", 0x50010000},
             {2, L"button", L"キャンセル", 0x50010001},
         }},
        {102,
         0x80CE0048,
         184,
         166,
         L"チャプターの選択",
         {
             {1006, L"SysListView32", L"", 0x5081180D},
         }},
        {103,
         0x80C800C8,
         260,
         284,
         L"Tavrel_Chapter の設定",
         {
             {1010, L"button", L"録画ファイルの横にあるチャプターリストを取り込む", 0x50010003},
             {-1, L"static",
              L"録画ファイルと同じフォルダーで、次の名前のファイルを上から順に探します。1行に1つ"
              L"書いてください。{name} は録画ファイルの拡張子を除いた名前になります。",
              0x50000000},
             {1011, L"edit", L"", 0x50A110C4},
             {1012, L"button", L"既定に戻す", 0x50010000},
             {1013, L"button", L"再生中、次のタイトルのチャプターをスキップする", 0x50010003},
             {-1, L"static",
              L"当てはまるチャプターから、当てはまらない次のチャプターまでを飛ばします。1行に1つ"
              L"書いてください。タイトル全体で比べ、大文字と小文字、全角と半角は区別しません。* "
              L"は任意の文字列、? は任意の1文字に当たります。",
              0x50000000},
             {1014, L"edit", L"", 0x50A110C4},
             {1, L"button", L"OK", 0x50010001},
             {2, L"button", L"キャンセル", 0x50010000},
         }},
    };
    // A missing template or a different number of controls ends the test, since going on would use
    // a null pointer or run past the shorter list. Other differences are all reported, under the
    // ids of the dialog and the control.
    for (const ExpectedDialog &want : expectedDialogs) {
        SCOPED_TRACE(want.id);
        const BYTE *p = Find(RT_DIALOG, MAKEINTRESOURCEW(want.id), kJapanese);
        ASSERT_NE(nullptr, p);
        const ParsedDialog d = ParseDialog(p);
        EXPECT_EQ(1, d.version);
        EXPECT_EQ(0xFFFF, d.signature);  // extended template
        EXPECT_EQ(0u, d.exStyle);
        EXPECT_EQ(want.style, d.style);
        // Without WS_VISIBLE a new dialog stays hidden until it is shown; ShellTest expects this
        // of the two dialogs it finds after enabling.
        EXPECT_FALSE(d.style & WS_VISIBLE);
        EXPECT_EQ(0, d.x);
        EXPECT_EQ(0, d.y);
        EXPECT_EQ(want.cx, d.cx);
        EXPECT_EQ(want.cy, d.cy);
        EXPECT_EQ(L"", d.menu);
        EXPECT_EQ(L"", d.cls);
        EXPECT_EQ(want.caption, d.caption);
        EXPECT_EQ(8, d.points);
        EXPECT_EQ(400, d.weight);
        EXPECT_EQ(0, d.italic);
        EXPECT_EQ(1, d.charset);
        EXPECT_EQ(L"MS Shell Dlg", d.face);
        ASSERT_EQ(want.controls.size(), d.controls.size());
        // Compares by index because the order in the template is the tab order: two controls that
        // change places fail even if nothing else about them differs.
        for (size_t i = 0; i < want.controls.size(); ++i) {
            const ExpectedControl &e = want.controls[i];
            const ParsedControl &c = d.controls[i];
            SCOPED_TRACE(e.id);
            EXPECT_EQ(e.id, c.id);
            EXPECT_EQ(Lower(e.cls), Lower(c.cls));
            EXPECT_EQ(e.text, c.text);
            EXPECT_EQ(e.style, c.style);
            EXPECT_EQ(0u, c.exStyle);
        }
    }
}

RECT RectOf(const ParsedControl &c) {
    RECT rc = {c.x, c.y, c.x + c.cx, c.y + c.cy};
    return rc;
}

// Shared edges count as inside, so a control may reach right up to the dialog's border.
bool Inside(const RECT &inner, const RECT &outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Push buttons, check boxes and group boxes share one class and differ in the low style bits:
// 0x50000007 gives 7, a group box, and 0x50010000 gives 0, a push button.
bool IsGroupBox(const ParsedControl &c) {
    return Lower(c.cls) == L"button" && (c.style & BS_TYPEMASK) == BS_GROUPBOX;
}

// In dialog units, as the templates give them.
TEST_F(ResourcesTest, EveryControlLiesInsideItsDialogAndOnlyTheGroupBoxFramesOthers) {
    for (int id : {101, 102}) {
        SCOPED_TRACE(id);
        const BYTE *p = Find(RT_DIALOG, MAKEINTRESOURCEW(id), kJapanese);
        ASSERT_NE(nullptr, p);
        const ParsedDialog d = ParseDialog(p);
        const RECT client = {0, 0, d.cx, d.cy};
        // Visibility plays no part, so the edit dialog's progress bar and its button, hidden until
        // an import runs, need room of their own too.
        for (size_t i = 0; i < d.controls.size(); ++i) {
            const ParsedControl &a = d.controls[i];
            SCOPED_TRACE(a.id);
            EXPECT_GT(a.cx, 0);
            EXPECT_GT(a.cy, 0);
            EXPECT_TRUE(Inside(RectOf(a), client)) << "cut off by the dialog's edge";
            // Starting at i + 1 takes each pair once, so either of the two may turn out to be the
            // frame.
            for (size_t j = i + 1; j < d.controls.size(); ++j) {
                const ParsedControl &b = d.controls[j];
                RECT common;
                const RECT ra = RectOf(a), rb = RectOf(b);
                // IntersectRect returns zero for an empty area, so controls that only touch along
                // an edge pass.
                if (!::IntersectRect(&common, &ra, &rb)) continue;
                const bool framed =
                    (IsGroupBox(a) && Inside(rb, ra)) || (IsGroupBox(b) && Inside(ra, rb));
                EXPECT_TRUE(framed) << "control " << a.id << " covers control " << b.id;
            }
        }
    }
}

// The title box and its Set button sit in the frame that names them.
TEST_F(ResourcesTest, TheEditDialogsTitleGroupFramesTheTitleBoxAndSetButton) {
    const BYTE *p = Find(RT_DIALOG, MAKEINTRESOURCEW(101), kJapanese);
    ASSERT_NE(nullptr, p);
    const ParsedDialog d = ParseDialog(p);
    // Points into d.controls, which must not grow while it is used. The loop below also compares
    // addresses with it to leave out the group box itself.
    const ParsedControl *group = nullptr;
    for (const ParsedControl &c : d.controls)
        if (IsGroupBox(c)) group = &c;
    ASSERT_NE(nullptr, group);
    int framed = 0;
    for (const ParsedControl &c : d.controls) {
        const RECT inner = RectOf(c), outer = RectOf(*group);
        if (&c == group || !Inside(inner, outer)) continue;
        EXPECT_TRUE(c.id == 1004 || c.id == 1005) << c.id;
        ++framed;
    }
    // The id check alone would pass if one of the two controls had moved out of the frame; the
    // count would then be 1.
    EXPECT_EQ(2, framed);
}

// The select dialog's list keeps the margins it starts with as the dialog is
// resized; they are the same on every side.
TEST_F(ResourcesTest, TheSelectListLeavesAnEqualMarginAllRound) {
    const BYTE *p = Find(RT_DIALOG, MAKEINTRESOURCEW(102), kJapanese);
    ASSERT_NE(nullptr, p);
    const ParsedDialog d = ParseDialog(p);
    ASSERT_EQ(1u, d.controls.size());
    const ParsedControl &list = d.controls[0];
    EXPECT_GT(list.x, 0);
    EXPECT_EQ(list.x, list.y);
    // The right and bottom margins are what the list leaves over. In 184 by 166 units, a margin of
    // 7 would go with a list of 170 by 152.
    EXPECT_EQ(list.x, d.cx - (list.x + list.cx));
    EXPECT_EQ(list.y, d.cy - (list.y + list.cy));
}

TEST_F(ResourcesTest, ManifestTwoHasAnEmptyAssembly) {
    DWORD size = 0;
    const BYTE *p = Find(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(2), kJapanese, &size);
    // The manifest may be stored as Japanese or as language-neutral.
    if (p == nullptr)
        p = Find(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(2),
                 MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), &size);
    ASSERT_NE(nullptr, p);
    // Resource data has no terminating zero to rely on, so the length comes from the resource's
    // size.
    const std::string text(reinterpret_cast<const char *>(p), size);
    const size_t open = text.find("<assembly");
    ASSERT_NE(std::string::npos, open);
    const size_t openEnd = text.find('>', open);
    const size_t close = text.find("</assembly>");
    ASSERT_NE(std::string::npos, close);
    // The first character after the opening tag that is not white space has to begin the closing
    // tag; a child element would be found sooner and give a smaller position.
    EXPECT_EQ(close, text.find_first_not_of(" \t\r\n", openEnd + 1));
}

TEST_F(ResourcesTest, VersionBlockNamesThePlugIn) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(m_Path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> data(size);
    ASSERT_TRUE(::GetFileVersionInfoW(m_Path.c_str(), 0, size, data.data()));
    // Points into data, as pValue does below, so the buffer has to outlive both.
    VS_FIXEDFILEINFO *pFixed = nullptr;
    UINT len = 0;
    ASSERT_TRUE(::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void **>(&pFixed), &len));
    EXPECT_EQ(VFT_DLL, pFixed->dwFileType);
    EXPECT_NE(0u, pFixed->dwFileVersionMS | pFixed->dwFileVersionLS);

    const struct {
        const wchar_t *key;
        const wchar_t *value;  // null: any non-empty text
    } rows[] = {
        {L"ProductName", L"Tavrel_Chapter"},
        {L"InternalName", L"Tavrel_Chapter"},
        {L"OriginalFilename", L"Tavrel_Chapter.tvtp"},
        {L"CompanyName", nullptr},
        {L"LegalCopyright", nullptr},
        {L"FileVersion", nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key);
        // The block is named by language and code page in hex: 0411 is 1041, Japanese, and 04b0 is
        // 1200, Unicode.
        const std::wstring query = std::wstring(L"\\StringFileInfo\\041104b0\\") + row.key;
        wchar_t *pValue = nullptr;
        ASSERT_TRUE(
            ::VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void **>(&pValue), &len));
        if (row.value)
            EXPECT_STREQ(row.value, pValue);
        else
            EXPECT_GT(wcslen(pValue), 0u);
    }
}

}  // namespace
