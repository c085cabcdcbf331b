// One command from the user-interface thread to the machine thread.
#pragma once

#include "media/media_request.h"

#include <cstdint>
#include <future>
#include <memory>

enum class SessionCommandType : int32_t {
    Key = 0,
    Mouse = 1,
    ReleaseMouseButtons = 2,
    Pause = 3,
    Reset = 4,
    SetProcessor = 5,
    Mute = 6,
    SetVolume = 7,
    ReopenAudio = 8,
    Media = 9,
};

// Moved into the queue, never copied. The promise is owned by the command alone: a
// command destroyed unrun leaves its future ready with the broken-promise error.
struct SessionCommand {
    SessionCommandType type = SessionCommandType::Key;
    int32_t value = 0;
    MediaRequest media;
    std::shared_ptr<std::promise<MediaResult>> result;
    int32_t mouseDx = 0;
    int32_t mouseDy = 0;

    SessionCommand() = default;
    SessionCommand(SessionCommand&&) = default;
    SessionCommand& operator=(SessionCommand&&) = default;
    SessionCommand(const SessionCommand&) = delete;
    SessionCommand& operator=(const SessionCommand&) = delete;
};
