#include "plugin/TavrelChapter.h"

// Not built yet: the commands do nothing.
bool CTavrelChapter::EnsureLinked() { return false; }
void CTavrelChapter::UpdateCurrentFile() {}
void CTavrelChapter::JumpChapter(JumpDirection) {}
void CTavrelChapter::ToggleEditDialog() {}
void CTavrelChapter::ToggleSelectDialog() {}
