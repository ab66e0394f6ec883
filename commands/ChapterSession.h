// The recording being played and what belongs to it: its chapter file, its
// chapters and the memory of the last chapter jump. The plug-in reads and
// writes chapter files here and nowhere else, so that the chapters in memory
// always belong to the recording they are kept for.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "chapter/ChapterData.h"

class CChapterSession {
public:
    CChapterSession();
    virtual ~CChapterSession() {}
    CChapterSession(const CChapterSession &) = delete;
    CChapterSession &operator=(const CChapterSession &) = delete;

    // "Chapter" beside the plug-in, where the chapter files are; empty: none.
    void SetChapterFolder(const std::wstring &folder) { m_ChapterFolder = folder; }
    const std::wstring &ChapterFolder() const { return m_ChapterFolder; }

    // The driver's file name; empty while nothing is played.
    const std::wstring &Recording() const { return m_Recording; }
    // Its chapter file; empty when there is no recording or no path for it.
    const std::wstring &ChapterFile() const { return m_ChapterFile; }
    // Null when no chapter file was loaded for the recording.
    const CChapterData *Chapters() const { return m_pChapters.get(); }
    // Changes whenever the chapters are replaced.
    unsigned ChaptersGeneration() const { return m_ChaptersGeneration; }

    // The recording the driver now plays (empty: none). Another name than
    // the last drops the chapters and loads the new recording's chapter file
    // when there is one; the same name keeps the chapters in memory, even if
    // the file has changed on disk since.
    void Follow(const std::wstring &recording);
    // No recording, no chapters.
    void Forget();

    // The chapter file of a recording; empty when it cannot be formed.
    std::wstring ChapterFileOf(const std::wstring &recording) const;
    // The chapters chapterFile holds now; an empty list when there is none.
    // Null only when the list cannot be allocated.
    std::unique_ptr<CChapterData> Read(const std::wstring &chapterFile) const;
    // Writes chapters to chapterFile. They become the session's chapters
    // only when chapterFile is the recording's own: a dialog left open on a
    // recording played before writes that recording's file and nothing else.
    // False when the file could not be written; it is then as it was.
    bool Save(const std::wstring &chapterFile, const CChapterData &chapters);

    // Adds the chapter to the recording's chapter file as it is on disk now,
    // where the edit dialog would put it, and saves the file. Nothing is
    // added when a chapter at its time is there already, wherever it lies
    // (added is then false). False when the file cannot be read whole or
    // written: nothing is added then, on disk or here.
    bool AddChapter(const CChapterInfo &chapter, bool &added);

    // The memory of the last jump: the index of the chapter jumped to, and
    // the tick at the end of the last previous-chapter command.
    void RememberJump(int index);
    // The index remembered, while it still names a chapter of the list it
    // was taken from: false once the chapters were replaced since, or when
    // the index lies outside them.
    bool JumpIndex(int &index) const;
    DWORD LastPrevTick() const { return m_LastPrevTick; }
    void SetLastPrevTick(DWORD tick) { m_LastPrevTick = tick; }

private:
    friend class CTavrelChapterProbe;

    bool IsOwnChapterFile(const std::wstring &chapterFile) const;
    void ReplaceChapters(std::unique_ptr<CChapterData> chapters);

    std::wstring m_ChapterFolder;
    std::wstring m_Recording;
    std::wstring m_ChapterFile;
    std::unique_ptr<CChapterData> m_pChapters;
    // Counts the replacements of m_pChapters; a jump remembers the count it
    // was made under.
    unsigned m_ChaptersGeneration;
    int m_CurrentIndex;
    unsigned m_JumpGeneration;
    DWORD m_LastPrevTick;
};
