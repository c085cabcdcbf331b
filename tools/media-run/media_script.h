// The request scripts of media-run: one request a line, blank lines and lines starting
// with '#' ignored:
//
//   EXPECT KIND [key=value]...
//
// EXPECT is "ok" or "fail" (the result's ok flag). KIND is a request kind's name
// (MountFloppy, ImportFiles, ListFolder, ...). Keys: drive=0|1|2 (A:, B:, C:; any
// other number fails the step with "Invalid drive."), path=P (repeatable),
// dos=C:\PATH, name=NEWNAME, op=NewFolder|Rename|Delete, enabled=0|1, capacity=BYTES,
// dest=C:\FOLDER, folder=NAME, policy=KeepBoth|Merge|Replace|Skip|Cancel,
// makefolder=0|1, message=TEXT (the result's message must contain it),
// restarted=0|1. A value holding spaces goes in double quotes.
#pragma once

#include "media/media_request.h"

#include <optional>
#include <string>
#include <vector>

struct ScriptStep {
    int line = 0;
    std::string text;  // the line as written
    bool expectOk = true;
    MediaRequest request;
    bool invalidDrive = false;  // drive=N named no drive: the request is not sent
    std::optional<std::string> message;
    std::optional<int> restarted;
};

// Throws std::runtime_error naming the line of the first mistake.
std::vector<ScriptStep> parseMediaScript(const std::string& text);

const char* mediaRequestKindName(MediaRequestKind kind);
