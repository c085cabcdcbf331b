// The import's name-conflict question between the machine thread, which asks and waits,
// and the user-interface thread, which answers. The asker never waits on a window that is
// gone or a thread that is stopping: a question that cannot be delivered, and every
// question once the gate is closed, is answered Cancel.
#pragma once

#include "diskfs/dos_import.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

struct OpenConflictQuestion {
    uint64_t id = 0;
    std::string name;
};

class ConflictQuestion {
public:
    // notify tells the user-interface thread that a question waits; false when it cannot.
    explicit ConflictQuestion(std::function<bool()> notify);

    // Machine thread: blocks until the question is answered or the gate closes.
    ConflictPolicy ask(const std::string& name);
    // User-interface thread: the question waiting for an answer, once; nothing when none.
    std::optional<OpenConflictQuestion> take();
    // Answers the question of that id; a later or stale answer is ignored.
    void answer(uint64_t id, ConflictPolicy policy);
    // Answers the open question Cancel and every later one at once.
    void close();
    bool closed() const;

private:
    std::function<bool()> notify_;
    mutable std::mutex mutex_;
    std::condition_variable answered_;
    bool closed_ = false;
    uint64_t lastId_ = 0;
    std::optional<OpenConflictQuestion> open_;  // asked, not yet answered
    bool taken_ = false;
    std::optional<ConflictPolicy> answer_;
};
