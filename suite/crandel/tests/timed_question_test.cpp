// The timed question on the virtual clock: the countdown, an answer given at
// a chosen time, the answer No after 60 s, and a question asked inside another.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "suite/common/messages.h"
#include "suite/common/suite_clock.h"
#include "suite/crandel/control/timed_question.h"

namespace crandel {
namespace {

// The form as a recorder; the clock's step is 1 ms (every read advances it).
class Recorded_Form : public TimedQuestionForm {
 public:
  void ShowQuestion(const std::vector<std::string>& memo) override {
    memos.push_back(memo);
    ++shown;
  }
  void SetCaption(const std::string& caption) override { captions.push_back(caption); }
  void CloseQuestion() override { ++closed; }
  std::vector<std::vector<std::string>> memos;
  std::vector<std::string> captions;
  int shown = 0, closed = 0;
};

class Timed_Question_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    TOtazkaDlg.reset();
    TOtazkaDlg.Form = &form;
    // One hook for the whole test: it runs each scheduled action once, on the
    // first message round at or after its time (an action may schedule more).
    morvelan::SetProcessMessagesHook([this] {
      for (size_t k = 0; k < actions_.size(); ++k) {
        if (actions_[k].done || clock.Peek() < actions_[k].ms) continue;
        actions_[k].done = true;
        std::function<void()> action = actions_[k].action;
        action();
      }
    });
  }
  void TearDown() override {
    morvelan::SetProcessMessagesHook(nullptr);
    TOtazkaDlg.reset();
  }
  void at(int64_t ms, std::function<void()> action) { actions_.push_back({ms, std::move(action), false}); }
  struct Scheduled {
    int64_t ms;
    std::function<void()> action;
    bool done;
  };
  std::vector<Scheduled> actions_;
  morvelan::VirtualClock clock{1};
  morvelan::ClockScope scope{clock};
  Recorded_Form form;
};

TEST_F(Timed_Question_Test, NoAnswerIsNoAfterSixtySeconds) {
  EXPECT_FALSE(morvelan::TimeSec() > 1.0);
  EXPECT_FALSE(Proved("Pause Measurement?"));
  EXPECT_EQ(TOtazkaDlg.Answer, QuestionAnswer::No);
  EXPECT_GE(clock.Peek(), 60000);
  EXPECT_LE(clock.Peek(), 60010);
  ASSERT_EQ(form.memos.size(), 1u);
  EXPECT_EQ(form.memos[0], (std::vector<std::string>{"", "Pause Measurement?"}));
  EXPECT_EQ(form.shown, 1);
  EXPECT_EQ(form.closed, 1);
  ASSERT_FALSE(form.captions.empty());
  EXPECT_EQ(form.captions.front(), "      Left 60 s to answer");
  EXPECT_NE(std::find(form.captions.begin(), form.captions.end(), "      Left 30 s to answer"), form.captions.end());
  EXPECT_NE(std::find(form.captions.begin(), form.captions.end(), "      Left  1 s to answer"), form.captions.end());
}

TEST_F(Timed_Question_Test, YesAfterTenSecondsAnswersAtOnce) {
  at(10000, [] { ButtonYesClick(); });
  EXPECT_TRUE(Proved("Stop Measurement?"));
  EXPECT_GE(clock.Peek(), 10000);
  EXPECT_LE(clock.Peek(), 10010);
  EXPECT_EQ(form.closed, 1);
  at(12000, [] { ButtonNoClick(); });
  EXPECT_FALSE(Proved("Stop Measurement?"));
  EXPECT_LE(clock.Peek(), 12020);
}

// The form closed by other means gives no answer: still No after 60 s.
TEST_F(Timed_Question_Test, ClosedFormStillWaitsForItsTime) {
  at(5000, [this] { form.CloseQuestion(); });
  EXPECT_FALSE(Proved("Pause Measurement?"));
  EXPECT_GE(clock.Peek(), 60000);
}

// A question asked while one is open shares its answer: the inner Yes ends both.
TEST_F(Timed_Question_Test, NestedQuestionSharesTheAnswer) {
  bool inner = false;
  at(5000, [&] {
    at(7000, [] { ButtonYesClick(); });
    inner = Proved("Stop Measurement?");
  });
  EXPECT_TRUE(Proved("Pause Measurement?"));
  EXPECT_TRUE(inner);
  EXPECT_LE(clock.Peek(), 7020);
  EXPECT_EQ(form.shown, 2);
  EXPECT_EQ(form.closed, 2);
}

}  // namespace
}  // namespace crandel
