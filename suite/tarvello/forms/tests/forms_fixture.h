// Shared set-up of Tarvello's window tests: the application, a fresh
// program state, and every window destroyed after each test.
#pragma once
#include <gtest/gtest.h>

#include "suite/common/messages.h"
#include "suite/tarvello/forms/tarvello_forms.h"
#include "suite/tarvello/tarvello_state.h"
#include "suite/ui/tests/ui_test_app.h"

namespace tarvello_forms_test {

class FormsFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ui_test::App();
    morvelan::tarvello::Tarvello.reset();
    morvelan::ClearMessages();
  }
  void TearDown() override {
    morvelan::tarvello::forms::DestroyTarvelloForms();
    morvelan::tarvello::Tarvello.reset();
    morvelan::ClearMessages();
  }
};

}  // namespace tarvello_forms_test
