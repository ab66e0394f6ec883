// Whether the exporter may write its output where a file is already: a slip
// in the order of the arguments must not turn a recording or a chapter file
// into a list.
#pragma once

#include <string>

#include "report/Problem.h"

// The output's name for standard output.
const wchar_t kStandardOutputName[] = L"-";

// True when the output at path may be written: nothing is there, or a
// folder (whose write fails with its own reason), or a chapter list that the
// importer reads (perhaps of no chapter), or a file of nothing but blanks;
// with overwrite, any file. Never the chapter file at input, by whatever
// name (another spelling, a short name, a link). False with the problem, its
// m_File the output: kOutputIsInput, kOutputIsRecording, kOutputIsChapterFile,
// kOutputIsOther, or kFileOpen when the file cannot be read to tell.
// Standard output may always be written but where it is that chapter file
// (as "-" >> it opens it).
bool MayWriteOutput(const std::wstring &input, const std::wstring &output, bool overwrite,
                    CProblem &problem);
