#include "report/Problem.h"

bool IsFolder(const std::wstring &path) {
    if (path.empty()) return false;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

CProblem FileProblemAt(ProblemCode code, const std::wstring &path, DWORD error,
                       ProblemCode folderCode) {
    const bool folder = IsFolder(path);
    CProblem problem = MakeProblem(folder ? folderCode : code);
    problem.m_File = path;
    if (!folder) problem.m_SystemError = error;
    return problem;
}
