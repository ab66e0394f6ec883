// The recording being played and what belongs to it: its chapter file, its
// chapters and the memory of the last chapter jump. The plug-in reads and
// writes chapter files here and nowhere else, so that the chapters in memory
// always belong to the recording they are kept for.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "chapter/ChapterData.h"
#include "chapter/ChapterStore.h"
#include "report/Problem.h"
#include "win/FileStamp.h"

// A chapter file as read: its chapters, shared with whoever else shows the
// same version of it (never null), and why it could not be read whole
// (kNone when it was, or when there is no file).
struct CChapterRead {
    // Shared, never changed once read: the dialogs show the same list while
    // the file holds it.
    std::shared_ptr<CChapterData> m_pChapters;
    CProblem m_Problem;
};

// The chapters of chapterFile, whose stamp was taken just before; null when
// it is not there.
std::shared_ptr<CChapterData> LoadChapterFile(const std::wstring &chapterFile,
                                              const CFileStamp &stamp);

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
    // when there is one; the same name keeps the chapters in memory while
    // the file's stamp is the one they were read with, and reads the file
    // again once another program has written it.
    void Follow(const std::wstring &recording);
    // What Follow(recording) finds, when the recording's chapter file was
    // looked at elsewhere (on the worker) with this stamp, and chapters read
    // from it: the chapters are taken when the recording is another than
    // the last or the stamp is not the one those in memory were read with.
    void Adopt(const std::wstring &recording, std::shared_ptr<CChapterData> chapters,
               const CFileStamp &stamp);
    // The chapter file's stamp when the chapters in memory were read from
    // it or written.
    const CFileStamp &Stamp() const { return m_Stamp; }
    // No recording, no chapters.
    void Forget();

    // The chapter file of a recording; empty when it cannot be formed.
    std::wstring ChapterFileOf(const std::wstring &recording) const;
    // The chapters chapterFile holds now: the session's own list while it
    // is what the recording's file holds, else read from the file (the
    // session's own then follow at the next command).
    CChapterRead Read(const std::wstring &chapterFile);
    // The edit dialog's save: writes edited to chapterFile, with the
    // chapters that another writer put in the file since read was read from
    // it kept (KeepArrived). They become the session's chapters when
    // chapterFile is the recording's own: a dialog left open on a recording
    // played before writes that recording's file and nothing else. The
    // problem is kNone when the file was written; otherwise it is as it was.
    CProblem Save(const std::wstring &chapterFile, const CChapterData &edited,
                  const CChapterData &read);
    // Any write of a chapter file by the plug-in: the change runs on what the
    // file holds at the moment of the write, under its guard; the file's new
    // chapters become the session's when it is the recording's own. The
    // "Chapter" folder is made first when it is missing.
    CChapterUpdate Update(const std::wstring &chapterFile, const ChapterChange &change);
    // The result of an UpdateChapterFile of chapterFile made elsewhere (on
    // the worker): its finished list becomes the session's chapters, taken
    // out of update, when the file is the recording's own. Nothing here
    // grows with the list.
    void TakeUpdate(const std::wstring &chapterFile, CChapterUpdate &update);

    // Adds the chapter to the recording's chapter file as it is on disk now,
    // where the edit dialog would put it, and saves the file. Nothing is
    // added when a chapter at its time is there already, wherever it lies
    // (added is then false). A problem when the file cannot be read whole or
    // written: nothing is added then, on disk or here.
    CProblem AddChapter(const CChapterInfo &chapter, bool &added);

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
    void ReplaceChapters(std::shared_ptr<CChapterData> chapters, const CFileStamp &stamp);

    std::wstring m_ChapterFolder;
    std::wstring m_Recording;
    std::wstring m_ChapterFile;
    // Shared, never changed once read: the dialogs show the same list while
    // the file holds it.
    std::shared_ptr<CChapterData> m_pChapters;
    // The chapter file's stamp when m_pChapters was read from it or written.
    CFileStamp m_Stamp;
    // Counts the replacements of m_pChapters; a jump remembers the count it
    // was made under.
    unsigned m_ChaptersGeneration;
    int m_CurrentIndex;
    unsigned m_JumpGeneration;
    DWORD m_LastPrevTick;
};
