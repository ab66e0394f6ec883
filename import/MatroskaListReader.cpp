// matroska: Matroska chapter XML through XmlLite, with no DTD processed.
#include <objidl.h>
#include <shlwapi.h>
#include <xmllite.h>

#include <utility>

#include "chapter/ChapterFile.h"
#include "import/ListReaders.h"
#include "win/Resource.h"

namespace {

// The owners below take a plain function as their release step, and COM's Release is a member, so
// this wraps it for both types.
void ReleaseUnknown(IUnknown *unknown) { unknown->Release(); }
typedef win::unique_any<IStream *, ReleaseUnknown> unique_stream;
typedef win::unique_any<IXmlReader *, ReleaseUnknown> unique_xml_reader;

// IID_IXmlReader, which the headers declare but no import library of
// mingw's defines.
const IID kIidXmlReader = {
    0x7279fc81, 0x709d, 0x4095, {0xb6, 0x3d, 0x69, 0xfe, 0x4b, 0x0d, 0x90, 0x30}};

// The function is looked up by name at run time, so nothing checks this signature: it must match
// the real one, calling convention included.
typedef HRESULT(WINAPI *CreateXmlReaderFunction)(REFIID, void **, IMalloc *);

// No row of the table in TagOf has kTagOther as its parent, so everything beneath an unknown
// element is unknown too and is passed over whole.
enum XmlTag {
    kTagOther,
    kTagChapters,
    kTagEdition,
    kTagEditionDefault,
    kTagAtom,
    kTagTimeStart,
    kTagHidden,
    kTagEnabled,
    kTagDisplay,
    kTagString,
    kTagLanguage,
};

// What an element is, from its name and its parent's tag.
XmlTag TagOf(ListText name, XmlTag parent, bool root) {
    // The root goes by its name alone. Below it the parent decides as well: ChapterAtom counts
    // inside EditionEntry or another ChapterAtom, but straight under Chapters it is kTagOther.
    if (root) return name == L"Chapters" ? kTagChapters : kTagOther;
    static const struct {
        XmlTag m_Parent;
        const wchar_t *m_Name;
        XmlTag m_Tag;
    } kTags[] = {
        {kTagChapters, L"EditionEntry", kTagEdition},
        {kTagEdition, L"EditionFlagDefault", kTagEditionDefault},
        {kTagEdition, L"ChapterAtom", kTagAtom},
        {kTagAtom, L"ChapterAtom", kTagAtom},
        {kTagAtom, L"ChapterTimeStart", kTagTimeStart},
        {kTagAtom, L"ChapterFlagHidden", kTagHidden},
        {kTagAtom, L"ChapterFlagEnabled", kTagEnabled},
        {kTagAtom, L"ChapterDisplay", kTagDisplay},
        {kTagDisplay, L"ChapterString", kTagString},
        {kTagDisplay, L"ChapterLanguage", kTagLanguage},
        {kTagDisplay, L"ChapLanguageIETF", kTagLanguage},
    };
    for (const auto &entry : kTags)
        if (entry.m_Parent == parent && name == entry.m_Name) return entry.m_Tag;
    return kTagOther;
}

// Takes the three-letter code, the two-letter code and the latter with a subtag, in either case:
// "JPN" and "ja-JP" match, while "jav" does not, since the hyphen is part of the prefix.
bool IsJapanese(ListText language) {
    language = Trimmed(language);
    std::wstring folded(language);
    for (wchar_t &c : folded) c = FoldAsciiLetter(c);
    return folded == L"jpn" || folded == L"ja" || StartsWith(folded, L"ja-");
}

// The defaults stand for child elements that are absent: an atom is shown and enabled unless its
// flags say otherwise.
struct CXmlAtom {
    size_t m_Parent;  // SIZE_MAX for an atom of the edition itself
    // Kept from the start tag, because a missing time is only found in Emit, when the reader has
    // long moved on.
    UINT m_Line, m_Column;
    bool m_Hidden = false;
    bool m_Enabled = true;
    bool m_HasTime = false;
    DWORD m_Time = 0;
    // Apart from m_Title, since a display with an empty string still counts as having named the
    // atom.
    bool m_HasTitle = false;
    bool m_JapaneseTitle = false;
    std::wstring m_Title;
};

struct CXmlEdition {
    bool m_Default = false;
    // Nested atoms lie flat here in document order. They refer to each other by index, as growth
    // of the vector may move them.
    std::vector<CXmlAtom> m_Atoms;
};

// The display being read: its first string and whether a language of it is
// Japanese.
struct CXmlDisplay {
    bool m_HasString = false;
    std::wstring m_String;
    bool m_Japanese = false;
};

// Read pulls the nodes and hands them to OnStart and OnEnd, which keep the stack of open elements
// and collect editions with their atoms. Only when the whole document has been read does Emit
// choose one edition and fill the list, so malformed XML adds no chapter.
class CMatroskaReader {
public:
    // The reader is borrowed and must outlive this object. The 16 is slack on top of the size: for
    // 100 bytes the budget is 116.
    CMatroskaReader(IXmlReader *reader, size_t bytes) : m_Reader(reader), m_Budget(bytes + 16) {}

    bool Read(CListBuilder &list, CProblem &problem);

private:
    bool OnStart(CProblem &problem);
    bool OnEnd(CProblem &problem);
    bool OnLeaf(XmlTag tag, CProblem &problem);
    void OnDisplayEnd();
    bool Emit(CListBuilder &list, CProblem &problem) const;
    CProblem Here(ProblemCode code) const;
    // Must agree with OnLeaf, whose last branch parses any tag it has not handled before as a
    // time.
    bool IsLeaf(XmlTag tag) const {
        return tag == kTagEditionDefault || tag == kTagTimeStart || tag == kTagHidden ||
               tag == kTagEnabled || tag == kTagString || tag == kTagLanguage;
    }

    // A failed GetValue counts as not empty, so it does not by itself end the reading.
    bool IsEmptyValue() const {
        const WCHAR *value = nullptr;
        UINT length = 0;
        return SUCCEEDED(m_Reader->GetValue(&value, &length)) && length == 0;
    }

    IXmlReader *m_Reader;
    size_t m_Budget;
    // Holds unknown elements as well, so that each end pops the entry of its own start.
    std::vector<XmlTag> m_Stack;
    // Indices into the atoms of the last edition, innermost last. One list is enough because
    // editions cannot nest.
    std::vector<size_t> m_OpenAtoms;
    std::vector<CXmlEdition> m_Editions;
    CXmlDisplay m_Display;
    // Text of the leaf being read, gathered over several nodes and cleared at every start tag.
    std::wstring m_Leaf;
    bool m_SeenRoot = false;
};

const size_t kNodesBetweenLooks = 4096;

CProblem AtXml(ProblemCode code, UINT line, UINT column) {
    CProblem problem = MakeProblem(code);
    problem.m_Line = line;
    problem.m_Column = column;
    return problem;
}

CProblem CMatroskaReader::Here(ProblemCode code) const {
    UINT line = 0, column = 0;
    m_Reader->GetLineNumber(&line);
    m_Reader->GetLinePosition(&column);
    return AtXml(code, line, column);
}

bool CMatroskaReader::Read(CListBuilder &list, CProblem &problem) {
    // Every node takes at least one byte of the input; more nodes than that
    // mean a reader that no longer moves on.
    for (size_t nodes = 0;; ++nodes) {
        // A large list takes seconds; a stop waits no longer than these
        // nodes take.
        if (nodes % kNodesBetweenLooks == 0 && list.Cancelled()) {
            problem = MakeProblem(ProblemCode::kCancelled);
            return false;
        }
        XmlNodeType type;
        const HRESULT hr = m_Reader->Read(&type);
        if (hr == S_FALSE) break;
        if (FAILED(hr) || nodes > m_Budget) {
            problem =
                Here(hr == static_cast<HRESULT>(WC_E_DTDPROHIBITED) ? ProblemCode::kXmlDtd
                                                                    : ProblemCode::kXmlMalformed);
            return false;
        }
        bool ok = true;
        if (type == XmlNodeType_Element) {
            ok = OnStart(problem);
        } else if (type == XmlNodeType_EndElement) {
            ok = OnEnd(problem);
        } else if ((type == XmlNodeType_Text || type == XmlNodeType_CDATA ||
                    type == XmlNodeType_Whitespace) &&
                   !m_Stack.empty() && IsLeaf(m_Stack.back())) {
            const WCHAR *value = nullptr;
            UINT length = 0;
            if (SUCCEEDED(m_Reader->GetValue(&value, &length)) && value)
                m_Leaf.append(value, length);
        }
        // Wine's reader, at an input that ends inside text, gives an empty
        // text node again and again; no whole document has one.
        if (ok && type == XmlNodeType_Text && IsEmptyValue()) {
            problem = Here(ProblemCode::kXmlMalformed);
            ok = false;
        }
        if (!ok) return false;
    }
    // Wine's reader also ends without an error where the input stops inside
    // an element.
    if (!m_Stack.empty()) {
        problem = Here(ProblemCode::kXmlTruncated);
        return false;
    }
    if (!m_SeenRoot) {
        problem = MakeProblem(ProblemCode::kNotAList);
        return false;
    }
    return Emit(list, problem);
}

bool CMatroskaReader::OnStart(CProblem &problem) {
    const WCHAR *name = nullptr;
    UINT length = 0;
    if (FAILED(m_Reader->GetLocalName(&name, &length)) || !name) name = L"";
    const bool root = !m_SeenRoot;
    const XmlTag tag =
        TagOf(ListText(name, length), m_Stack.empty() ? kTagOther : m_Stack.back(), root);
    // Well-formed XML of another kind is reported as not being a list, rather than as broken XML.
    if (root && tag != kTagChapters) {
        problem = MakeProblem(ProblemCode::kNotAList);
        return false;
    }
    m_SeenRoot = true;
    if (tag == kTagEdition) m_Editions.push_back(CXmlEdition());
    if (tag == kTagAtom) {
        // An edition is there for certain: TagOf gives kTagAtom only below an edition or another
        // atom.
        std::vector<CXmlAtom> &atoms = m_Editions.back().m_Atoms;
        // Counts each atom of this edition, hidden and disabled ones included, and is tested
        // before the vector grows.
        if (atoms.size() >= kMaxChapterCount) {
            problem = MakeProblem(ProblemCode::kTooManyChapters);
            problem.m_Value = kMaxChapterCount;
            return false;
        }
        CXmlAtom atom;
        // Read before the atom itself is pushed, so that it names the encloser. For an outer atom
        // at index 0 holding one at index 1, the parents are SIZE_MAX and 0.
        atom.m_Parent = m_OpenAtoms.empty() ? SIZE_MAX : m_OpenAtoms.back();
        m_Reader->GetLineNumber(&atom.m_Line);
        m_Reader->GetLinePosition(&atom.m_Column);
        atoms.push_back(std::move(atom));
        m_OpenAtoms.push_back(atoms.size() - 1);
    }
    // Without a fresh display, the string and the Japanese mark of the one before would carry
    // over.
    if (tag == kTagDisplay) m_Display = CXmlDisplay();
    m_Leaf.clear();
    // Pushed ahead of the test for an empty element, as OnEnd takes its tag from the top of the
    // stack and pops it.
    m_Stack.push_back(tag);
    // An empty element has no end of its own.
    return !m_Reader->IsEmptyElement() || OnEnd(problem);
}

bool CMatroskaReader::OnEnd(CProblem &problem) {
    // The stack is not empty here: the reader reports an end only for an element that was started,
    // and each start pushed a tag.
    const XmlTag tag = m_Stack.back();
    // The leaf's value is stored while its atom is still open, since OnLeaf finds the atom through
    // m_OpenAtoms.
    if (IsLeaf(tag) && !OnLeaf(tag, problem)) return false;
    if (tag == kTagAtom) m_OpenAtoms.pop_back();
    if (tag == kTagDisplay) OnDisplayEnd();
    m_Stack.pop_back();
    return true;
}

bool CMatroskaReader::OnLeaf(XmlTag tag, CProblem &problem) {
    const ListText value = Trimmed(m_Leaf);
    if (tag == kTagString) {
        // The first string of a display wins, even an empty one. It is stored untrimmed, unlike
        // the flags and times.
        if (!m_Display.m_HasString) m_Display.m_String = m_Leaf;
        m_Display.m_HasString = true;
        return true;
    }
    if (tag == kTagLanguage) {
        // One Japanese language among several is enough: "eng" followed by "ja" marks the display
        // as Japanese.
        m_Display.m_Japanese = m_Display.m_Japanese || IsJapanese(m_Leaf);
        return true;
    }
    if (tag == kTagEditionDefault) {
        m_Editions.back().m_Default = value == L"1";
        return true;
    }
    CXmlAtom &atom = m_Editions.back().m_Atoms[m_OpenAtoms.back()];
    if (tag == kTagHidden) {
        // Only "1" hides and, below, only "0" disables, so an empty or odd value leaves the atom
        // shown.
        atom.m_Hidden = value == L"1";
    } else if (tag == kTagEnabled) {
        atom.m_Enabled = value != L"0";
    } else {
        switch (ParseClock(value, atom.m_Time)) {
        case TimeResult::kOk:
            atom.m_HasTime = true;
            break;
        case TimeResult::kBad:
            problem = Here(ProblemCode::kBadTime);
            return false;
        case TimeResult::kLate:
            problem = Here(ProblemCode::kTimeTooLate);
            return false;
        }
    }
    return true;
}

// The first Japanese display names the atom, else the first display.
void CMatroskaReader::OnDisplayEnd() {
    if (m_OpenAtoms.empty()) return;
    CXmlAtom &atom = m_Editions.back().m_Atoms[m_OpenAtoms.back()];
    // With displays in English, Japanese and German, the English one is taken first, the Japanese
    // one replaces it, and the German one is turned away.
    if (atom.m_JapaneseTitle || (atom.m_HasTitle && !m_Display.m_Japanese)) return;
    atom.m_Title = m_Display.m_String;
    atom.m_HasTitle = true;
    atom.m_JapaneseTitle = m_Display.m_Japanese;
}

bool CMatroskaReader::Emit(CListBuilder &list, CProblem &problem) const {
    // A Chapters root without an edition is a success that adds nothing.
    if (m_Editions.empty()) return true;
    // The first edition serves unless one is marked as default; of several so marked, the first is
    // taken.
    const CXmlEdition *edition = &m_Editions[0];
    for (const CXmlEdition &candidate : m_Editions) {
        if (candidate.m_Default) {
            edition = &candidate;
            break;
        }
    }
    // A parent stands before its children, so one pass carries hiding down.
    const std::vector<CXmlAtom> &atoms = edition->m_Atoms;
    std::vector<bool> hidden(atoms.size());
    for (size_t i = 0; i < atoms.size(); ++i) {
        const CXmlAtom &atom = atoms[i];
        hidden[i] = atom.m_Hidden || (atom.m_Parent != SIZE_MAX && hidden[atom.m_Parent]);
        // Hiding passes to the children but disabling does not: the enabled child of a disabled
        // atom is still listed. The skip comes before the time check, so an atom left out may lack
        // a time.
        if (hidden[i] || !atom.m_Enabled) continue;
        if (!atom.m_HasTime) {
            problem = AtXml(ProblemCode::kXmlNoTimeStart, atom.m_Line, atom.m_Column);
            return false;
        }
        if (!list.Add(atom.m_Time, atom.m_Title, problem)) return false;
    }
    return true;
}

// Wine's reader reads no UTF-16 in big-endian order; the same text in
// little-endian order, with its mark, says the same to any reader.
std::string LittleEndianXml(const std::string &bytes) {
    if (bytes.size() < 2 || bytes[0] != '\xFE' || bytes[1] != '\xFF') return bytes;
    std::string swapped(bytes);
    // Swaps the mark along with the text: FE FF 00 3C becomes FF FE 3C 00. An odd last byte stays
    // as it is, and the size does not change.
    for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    return swapped;
}

// Claims any text that opens like markup; whether it is a chapter list is settled later by the
// root element.
bool Probe(ListText start) { return StartsWith(start, L"<"); }

// No XML holds a NUL character, and Wine's reader stops the whole process
// on one after a byte-order mark (a failed assertion in its buffering), so
// such a list never reaches it. Line and column count from 1, as the
// reader's do.
bool FindNul(const std::wstring &text, CProblem &problem) {
    const size_t at = text.find(L'\0');
    if (at == std::wstring::npos) return false;
    size_t line, column;
    LineAndColumn(text, at, line, column);
    problem = AtXml(ProblemCode::kXmlMalformed, static_cast<UINT>(line), static_cast<UINT>(column));
    return true;
}

bool Read(const CListInput &source, CListBuilder &list, CProblem &problem) {
    if (FindNul(source.m_Text, problem)) return false;
    // Declared before the reader and the stream, so it is destroyed after them: the reader's
    // Release runs code inside this DLL, which must still be loaded.
    win::unique_module module(::LoadLibraryW(L"xmllite.dll"));
    CreateXmlReaderFunction create =
        module ? reinterpret_cast<CreateXmlReaderFunction>(
                     reinterpret_cast<void *>(::GetProcAddress(module.get(), "CreateXmlReader")))
               : nullptr;
    unique_xml_reader reader;
    void *created = nullptr;
    if (!create || FAILED(create(kIidXmlReader, &created, nullptr)) || !created) {
        problem = MakeProblem(ProblemCode::kXmlReaderMissing);
        return false;
    }
    reader.reset(static_cast<IXmlReader *>(created));
    // The reader gets the bytes rather than the decoded text, and works out the encoding from the
    // mark or the XML declaration.
    const std::string input = LittleEndianXml(source.m_Bytes);
    unique_stream stream(::SHCreateMemStream(reinterpret_cast<const BYTE *>(input.data()),
                                             static_cast<UINT>(input.size())));
    // No DTD is read, so no entity of one is expanded and no external one
    // fetched.
    if (!stream ||
        FAILED(
            reader.get()->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit)) ||
        FAILED(reader.get()->SetInput(stream.get()))) {
        // A reader that refuses the DTD setting is never given the input, as the property is set
        // first.
        problem = MakeProblem(ProblemCode::kXmlReaderMissing);
        return false;
    }
    CMatroskaReader matroska(reader.get(), input.size());
    return matroska.Read(list, problem);
}

}  // namespace

const CListReader kMatroskaListReader = {ChapterListFormat::kMatroska, Probe, Read};
