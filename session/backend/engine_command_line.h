// Where the processor engine lives and how it is started: the engine folder beside
// the assets folder, the program for a processor model and its command line.
#pragma once

#include "session/backend/processor_model.h"

#include <string>

struct EngineLaunchCommand {
    std::wstring engineFolder;  // also the current directory of the engine
    std::wstring program;
    std::wstring commandLine;
};

// Model 80486: "Oxbrin486.exe" "<base>"; other models:
// "node.exe" --no-warnings "engine.mjs" <model> "<base>", all paths in the engine
// folder (the parent of the base folder joined with "engine"). Paths are quoted as
// they are, nothing escaped.
EngineLaunchCommand engineLaunchCommand(const std::wstring& baseFolder, ProcessorModel model);

// The guest browser's web service: "node.exe" --no-warnings "roamer-service.mjs", both
// in the same engine folder, which is also its current directory.
EngineLaunchCommand webServiceLaunchCommand(const std::wstring& baseFolder);
