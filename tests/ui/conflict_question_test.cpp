// The conflict question across threads: an import's callback asks on a worker thread and
// the test answers as the user-interface thread would; a closed gate, an undeliverable
// question and an exception while asking all answer Cancel, never Keep both.
#include "ui/media/conflict_question.h"
#include "ui/media/media_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Puts a MediaManager between two threads. A worker calls the function from conflictCallback and
// waits, while the test thread calls answerConflict, which asks the ScriptedView and releases the
// worker with a policy. The view plays back prepared answers, and the Mailbox stands for the
// signal that a question is waiting. Each path has to give the worker some policy, since a worker
// left waiting would block the test as well.
class ScriptedView : public MediaManagerView {
public:
    void showMessage(const std::wstring&) override {}
    void showFirstRunHint() override {}
    void setHint(const std::wstring&) override {}
    void refresh() override {}
    void fillList() override {}
    bool windowOpen() const override { return true; }
    void finishClose() override {}
    bool askCloseWithoutSaving(const std::wstring&) override { return false; }
    void closeWithoutSaving() override {}
    void releaseInput() override {}
    void afterRestart() override {}
    // Records the name first, so asked also lists questions that end in an exception. With no
    // answers left it throws, which one test relies on and which exposes an unexpected question in
    // the others.
    ConflictAnswer askConflict(const std::wstring& name) override
    {
        asked.push_back(name);
        if (duringQuestion)
            duringQuestion();
        if (answers.empty())
            throw std::runtime_error("The panel could not open.");
        ConflictAnswer next = answers.front();
        answers.erase(answers.begin());
        return next;
    }
    void previewZip(const std::wstring&, const std::vector<std::wstring>&) override {}

    // Each answer is a choice id and whether it applies to the remaining conflicts; they are used
    // from the front.
    std::vector<ConflictAnswer> answers;
    std::vector<std::wstring> asked;
    std::function<void()> duringQuestion;
};

// The user-interface side: a flag the worker raises instead of a window message.
struct Mailbox {
    // Raised on the worker and read by the test thread, hence atomic.
    std::atomic<int> waiting{0};
    bool deliverable = true;
    // The returned function keeps a pointer to this Mailbox, so the Mailbox must outlive every use
    // of it. As a fixture member it outlives the managers, which are local to the tests.
    std::function<bool()> notify()
    {
        return [this] {
            if (!deliverable)
                return false;
            ++waiting;
            return true;
        };
    }
};

// Polls with a limit of 10 seconds, so a signal that never comes fails the test instead of hanging
// it.
bool waitFor(const std::function<bool()>& done)
{
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class ConflictQuestionTest : public ::testing::Test {
protected:
    // Runs the import's questions on a worker; the test thread answers each as it arrives.
    std::vector<ConflictPolicy> runImport(MediaManager& manager, const std::vector<std::string>& names)
    {
        auto callback = manager.conflictCallback();
        auto worker = std::async(std::launch::async, [callback, names] {
            std::vector<ConflictPolicy> answers;
            for (const std::string& name : names)
                answers.push_back(callback(name));
            return answers;
        });
        // answerConflict is called about every millisecond, whether or not a question is waiting,
        // so it must do nothing when there is none.
        while (worker.wait_for(1ms) != std::future_status::ready)
            manager.answerConflict();
        return worker.get();
    }

    ScriptedView view;
    Mailbox mailbox;
};

// Ids 101 to 104 are the four real choices; the cancel id 2 and ids outside the table, such as 0
// and 105, give Cancel.
TEST_F(ConflictQuestionTest, ChoicesMapToPoliciesAndEverythingElseCancels)
{
    const std::vector<std::pair<int32_t, ConflictPolicy>> table{
        {101, ConflictPolicy::KeepBoth}, {102, ConflictPolicy::Merge},  {103, ConflictPolicy::Replace},
        {104, ConflictPolicy::Skip},     {2, ConflictPolicy::Cancel},   {0, ConflictPolicy::Cancel},
        {1, ConflictPolicy::Cancel},     {105, ConflictPolicy::Cancel},
    };
    for (const auto& [choice, policy] : table)
        EXPECT_EQ(conflictPolicyForChoice(choice), policy) << choice;
}

TEST_F(ConflictQuestionTest, ApplyToRemainingAnswersTheRestOfOneImportWithoutAPanel)
{
    MediaManager manager(view, {}, mailbox.notify(), false);
    view.answers = {{103, true}, {104, false}};
    // The first answer, 103 with true, covers all three names, so {104, false} stays unused for
    // the next import.
    EXPECT_EQ(runImport(manager, {"KEEN", "README.TXT", "SAVES"}),
              (std::vector<ConflictPolicy>{ConflictPolicy::Replace, ConflictPolicy::Replace, ConflictPolicy::Replace}));
    EXPECT_EQ(view.asked, std::vector<std::wstring>{L"KEEN"});

    // Forgets the remembered Replace; without this the next question would be answered without
    // asking.
    manager.beginImport();
    EXPECT_EQ(runImport(manager, {"KEEN"}), std::vector<ConflictPolicy>{ConflictPolicy::Skip});
    EXPECT_EQ(view.asked.size(), 2u) << "the next import asks again";
}

TEST_F(ConflictQuestionTest, ARememberedCancelCancelsTheRest)
{
    MediaManager manager(view, {}, mailbox.notify(), false);
    // One answer for two names: a second question would find the list empty and throw.
    view.answers = {{2, true}};
    EXPECT_EQ(runImport(manager, {"A", "B"}),
              (std::vector<ConflictPolicy>{ConflictPolicy::Cancel, ConflictPolicy::Cancel}));
}

TEST_F(ConflictQuestionTest, AQuestionThatCannotBeDeliveredIsCancelled)
{
    mailbox.deliverable = false;
    MediaManager manager(view, {}, mailbox.notify(), false);
    // Called on the test thread, where nobody could answer: if it waited after the failed signal,
    // it would never return.
    EXPECT_EQ(manager.conflictCallback()("KEEN"), ConflictPolicy::Cancel);
    EXPECT_TRUE(view.asked.empty());
}

TEST_F(ConflictQuestionTest, AnExceptionWhileAskingAnswersCancelAndIsPassedOn)
{
    MediaManager manager(view, {}, mailbox.notify(), false);
    auto callback = manager.conflictCallback();
    auto worker = std::async(std::launch::async, [callback] { return callback("KEEN"); });
    // The question must have arrived first; with nothing waiting, answerConflict would not ask and
    // so would not throw.
    ASSERT_TRUE(waitFor([&] { return mailbox.waiting.load() == 1; }));
    EXPECT_THROW(manager.answerConflict(), std::runtime_error);
    ASSERT_EQ(worker.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(worker.get(), ConflictPolicy::Cancel);
}

TEST_F(ConflictQuestionTest, AStopDuringTheQuestionCancelsItAndTheLateAnswerIsIgnored)
{
    MediaManager manager(view, {}, mailbox.notify(), false);
    auto callback = manager.conflictCallback();
    auto worker = std::async(std::launch::async, [callback] {
        std::vector<ConflictPolicy> answers{callback("KEEN")};
        // Asked after the stop, so this shows that later questions are cancelled too, not just the
        // one that was open.
        answers.push_back(callback("LATER"));
        return answers;
    });
    ASSERT_TRUE(waitFor([&] { return mailbox.waiting.load() == 1; }));
    // The session stops while the panel is up: the worker must be free before any join.
    view.answers = {{101, false}};
    // Runs inside answerConflict, before the view has answered. Waiting for the worker here shows
    // that closeConflicts alone released it; the KeepBoth of answer 101 comes too late to count.
    view.duringQuestion = [&] {
        manager.closeConflicts();
        ASSERT_EQ(worker.wait_for(10s), std::future_status::ready);
    };
    manager.answerConflict();
    EXPECT_EQ(worker.get(), (std::vector<ConflictPolicy>{ConflictPolicy::Cancel, ConflictPolicy::Cancel}));
}

TEST_F(ConflictQuestionTest, TheManagerGoneAnswersAWaitingQuestionCancel)
{
    std::function<ConflictPolicy(const std::string&)> callback;
    // Declared outside the block on purpose. The destructor of a future from std::async waits for
    // its task, so inside the block it would wait before the manager's destructor could release
    // the worker.
    std::future<ConflictPolicy> worker;
    {
        MediaManager manager(view, {}, mailbox.notify(), false);
        callback = manager.conflictCallback();
        worker = std::async(std::launch::async, [callback] { return callback("KEEN"); });
        ASSERT_TRUE(waitFor([&] { return mailbox.waiting.load() == 1; }));
    }
    ASSERT_EQ(worker.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(worker.get(), ConflictPolicy::Cancel);
    // The callback outlives its manager, so it must not depend on the manager object to find out
    // that the answer is Cancel.
    EXPECT_EQ(callback("AFTER"), ConflictPolicy::Cancel);
}

}  // namespace
